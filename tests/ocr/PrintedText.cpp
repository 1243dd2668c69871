/*
 * Builds material for the OCR tests. TextPrinter draws lines with a FreeType font and records the
 * ink box of each word, splitting Chinese runs from other text. NormalisedText and
 * CharacterErrorRate score recognised text against a reference, and BoxIoU scores how well boxes
 * match. LetterPhoto uses TextPrinter to make a synthetic photo of a printed letter. The printer
 * holds only the loaded font between calls.
 */
#include "tests/ocr/PrintedText.h"

#include "ocr/OcrPage.h"

#include "core/Utf8.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include <opencv2/freetype.hpp>
#include <opencv2/imgproc.hpp>

namespace {

const char* const FontFile = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// The runs of the words between spaces: Chinese characters apart from the
// rest.
std::vector<std::string> Runs(const std::string& word) {
    // A new run starts at each switch between Chinese and other code points, e.g. "PDF文档" gives
    // "PDF" and "文档"; an empty word gives no runs.
    std::vector<std::string> runs;
    bool lastCjk = false;
    for (const char32_t c : DecodeUtf8(word)) {
        const bool cjk = IsCjk(c);
        if (runs.empty() || cjk != lastCjk)
            runs.emplace_back();
        AppendUtf8(runs.back(), c);
        lastCjk = cjk;
    }
    return runs;
}

bool IsSpace(char32_t c) {
    // Only the six ASCII white-space characters count; any other space character is kept as text.
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f' || c == U'\v';
}

} // namespace

TextPrinter::TextPrinter() : m_font(cv::freetype::createFreeType2()) {
    // The font file is checked before loading, so a missing font raises a clear error instead of
    // failing inside FreeType.
    if (!std::filesystem::is_regular_file(FontFile))
        throw std::runtime_error(std::string("the font ") + FontFile + " is not installed");
    // Face 0 of the font collection file.
    m_font->loadFontData(FontFile, 0);
}

TextPrinter::~TextPrinter() = default;

int TextPrinter::Advance(const std::string& text, int pixels) {
    int baseline = 0;
    // Thickness -1 draws filled glyphs; the baseline is required by the call but not used.
    return m_font->getTextSize(text, pixels, -1, &baseline).width;
}

std::vector<PrintedWord> TextPrinter::Print(cv::Mat& picture, const std::string& line,
                                            cv::Point origin, int pixels) {
    std::vector<PrintedWord> words;
    int x = origin.x;
    std::size_t start = 0;
    // The `<=` also handles the text after the last space. For "ab c", "ab" ends at 2, then "c"
    // ends at npos clamped to 4, and start becomes 5, which ends the loop.
    while (start <= line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        for (const std::string& run : Runs(line.substr(start, end - start))) {
            // The run's ink, from a picture of its own.
            const int advance = Advance(run, pixels);
            // A private white canvas two ems high and one em wider on each side, so ink reaching
            // past the advance still fits.
            cv::Mat alone(pixels * 2, advance + pixels * 2, CV_8UC3, cv::Scalar::all(255));
            m_font->putText(alone, run, {pixels, pixels / 2}, pixels, cv::Scalar::all(0), -1,
                            cv::LINE_AA, false);
            cv::Mat grey, ink;
            cv::cvtColor(alone, grey, cv::COLOR_BGR2GRAY);
            // Pixels darker than 128 become ink, and their bounding rectangle is the run's box.
            cv::threshold(grey, ink, 127, 255, cv::THRESH_BINARY_INV);
            cv::Rect box = cv::boundingRect(ink);
            // The run was drawn at (pixels, pixels / 2) on the canvas but at (x, origin.y) on the
            // picture, so the box shifts by the difference.
            box.x += x - pixels;
            box.y += origin.y - pixels / 2;
            m_font->putText(picture, run, {x, origin.y}, pixels, cv::Scalar::all(0), -1,
                            cv::LINE_AA, false);
            words.push_back({run, box});
            // Runs of one word follow each other with no gap; the third-em gap comes only after
            // each space-separated word, including empty ones from double spaces.
            x += advance;
        }
        x += pixels / 3;
        start = end + 1;
    }
    return words;
}

std::string NormalisedText(const std::string& text) {
    std::u32string spaced;
    // First pass: each run of white space becomes one space, and leading white space is dropped.
    for (const char32_t c : DecodeUtf8(text)) {
        if (IsSpace(c)) {
            if (!spaced.empty() && spaced.back() != U' ')
                spaced.push_back(U' ');
        } else {
            spaced.push_back(c);
        }
    }
    std::string out;
    for (std::size_t k = 0; k < spaced.size(); ++k) {
        // Second pass: drops the one possible trailing space and any space next to a Chinese
        // character, so "文 档 ab " becomes "文档ab". spaced[k - 1] is safe because the first pass
        // never puts a space first.
        if (spaced[k] == U' ' &&
            (k + 1 == spaced.size() || IsCjk(spaced[k + 1]) || IsCjk(spaced[k - 1])))
            continue;
        AppendUtf8(out, spaced[k]);
    }
    return out;
}

double CharacterErrorRate(const std::string& reference, const std::string& recognised) {
    const std::u32string a = DecodeUtf8(NormalisedText(reference));
    const std::u32string b = DecodeUtf8(NormalisedText(recognised));
    if (a.empty())
        return b.empty() ? 0.0 : 1.0;
    // Levenshtein distance over a single row: diagonal holds the previous row's value at j - 1.
    // For "abc" against "abd" the distance is 1, giving a rate of 1/3. A longer recognised text
    // can push the rate above 1.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return double(row[b.size()]) / double(a.size());
}

double BoxIoU(const cv::Rect& a, const cv::Rect& b) {
    // The & operator intersects the rectangles; the union is both areas minus the overlap.
    const double overlap = (a & b).area();
    const double total = double(a.area()) + double(b.area()) - overlap;
    return total > 0 ? overlap / total : 0.0;
}

cv::Mat LetterPhoto() {
    // A 1700 by 2200 dark desk with a slightly skewed light sheet. Fifteen lines cycle through the
    // five texts, each 120 pixels apart, with a 50-pixel em starting at (200, 200).
    cv::Mat photo(2200, 1700, CV_8UC3, cv::Scalar(60, 65, 70));
    const std::vector<cv::Point> corners{{100, 80}, {1600, 104}, {1584, 2120}, {120, 2100}};
    cv::fillConvexPoly(photo, corners, cv::Scalar(225, 230, 232), cv::LINE_AA);
    const char* lines[] = {"Dear customer, thank you for your order.",
                           "Payment is due within thirty days.", "Invoice number 2048 of May",
                           "Quality goods delivered by road.", "Please keep this letter safe."};
    TextPrinter printer;
    for (int k = 0; k < 15; ++k)
        printer.Print(photo, lines[k % 5], {200, 200 + 120 * k}, 50);
    return photo;
}
