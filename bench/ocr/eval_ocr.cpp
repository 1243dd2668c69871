// Measures the recogniser on pages of known text after a photo:
//   eval_ocr [--languages LANGS] [--out FILE] [--keep DIR]
// Each page (English and Chinese prose at two sizes, a ruled table) is
// printed at 300 pixels per inch on A4, photographed at an angle on a desk,
// found with the sheet finder, straightened onto A4 again, made black and
// white and read. For each page it prints the character error rate (the
// Levenshtein distance over characters, white space normalised, over the
// known text's length; for the table cell by cell, so that the order the
// cells are read in does not count), how many of the words found have a box
// with an overlap of 0.5 or more with a known word's, how many known words
// were found so, and the recogniser's processor time on one core. --out
// writes the table to FILE as well, with the command that made it; --keep
// writes each page's photo, straightened page and black-and-white copy, and
// its known and its recognised text, and the words with their boxes.
#include "bench/ocr/KnownPages.h"
#include "core/Corrector.h"
#include "core/Utf8.h"
#include "ocr/GlyphlessFont.h"
#include "ocr/OcrPage.h"
#include "ocr/Recogniser.h"
#include "page/PageFilter.h"
#include "pdf/PdfDocument.h"
#include "sheet/FindSheet.h"
#include "tests/ocr/PrintedText.h"
#include "tests/support/SilentView.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The page as the Bw filter leaves it, a colour page read by its grey.
cv::Mat BlackAndWhite(const cv::Mat& straightened) {
    const FilteredPage filtered = FilterPage(straightened, {PageFilter::Bw, false});
    return filtered.picture;
}

cv::Rect Mapped(const cv::Rect& box, const cv::Matx33d& h) {
    std::vector<cv::Point2f> corners = {
        cv::Point2f(float(box.x), float(box.y)),
        cv::Point2f(float(box.x + box.width), float(box.y)),
        cv::Point2f(float(box.x + box.width), float(box.y + box.height)),
        cv::Point2f(float(box.x), float(box.y + box.height))};
    cv::perspectiveTransform(corners, corners, cv::Mat(h));
    return cv::boundingRect(corners);
}

struct Counts {
    double errors = 0;     // edit operations
    double characters = 0; // of the known text
    int words = 0, wordsOnKnown = 0, known = 0, knownFound = 0;
    double seconds = 0;
    int pages = 0;
    double cornerError = 0; // the sheet finder's largest, in photo pixels
    double pdfErrors = 0;   // in the text pdftotext reads from the page's PDF

    void Add(const Counts& c) {
        errors += c.errors, characters += c.characters, words += c.words;
        wordsOnKnown += c.wordsOnKnown, known += c.known, knownFound += c.knownFound;
        seconds += c.seconds, pages += c.pages;
        cornerError = std::max(cornerError, c.cornerError);
        pdfErrors += c.pdfErrors;
    }
};

// The text that pdftotext reads from a one-page PDF of the page with the
// words as its text layer.
std::string PdfText(const std::string& pdf, const cv::Mat& bw, const std::vector<OcrWord>& words) {
    std::vector<PageWord> layer;
    for (const OcrWord& word : words)
        layer.push_back({word.text, word.box});
    SavePdf(pdf, LosslessImage(bw, bw.channels() == 1), {PaperSize::A4, double(A4Ppi)}, layer,
            GlyphlessFont());
    const std::string command = "pdftotext -enc UTF-8 '" + pdf + "' -";
    std::string text;
    if (FILE* out = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
            text.append(buffer, n);
        pclose(out);
    }
    return text;
}

double Errors(const std::string& known, const std::string& read) {
    return CharacterErrorRate(known, read) * double(DecodeUtf8(NormalisedText(known)).size());
}

double Length(const std::string& known) {
    return double(DecodeUtf8(NormalisedText(known)).size());
}

// The words whose box's centre lies in the cell, joined as a page's text.
std::string CellText(const std::vector<OcrWord>& words, const cv::Rect& cell) {
    std::vector<OcrWord> inside;
    for (const OcrWord& word : words) {
        const cv::Point centre(word.box.x + word.box.width / 2, word.box.y + word.box.height / 2);
        if (cell.contains(centre))
            inside.push_back(word);
    }
    return PageText(inside);
}

std::string Percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", 100 * share);
    return text;
}

std::string Row(const std::string& name, const Counts& c) {
    char text[256];
    std::snprintf(text, sizeof text, "%-14s %6.0f %8s %8s %7d %9s %9s %8.2f %8.1f\n", name.c_str(),
                  c.characters, Percent(c.errors / std::max(1.0, c.characters)).c_str(),
                  Percent(c.pdfErrors / std::max(1.0, c.characters)).c_str(), c.words,
                  Percent(double(c.wordsOnKnown) / std::max(1, c.words)).c_str(),
                  Percent(double(c.knownFound) / std::max(1, c.known)).c_str(),
                  c.seconds / std::max(1, c.pages), c.cornerError);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    std::string languages = DefaultOcrLanguages, out, keep, seed = "1";
    std::string command = "eval_ocr";
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        command += " " + arg;
        if ((arg == "--languages" || arg == "--out" || arg == "--keep" || arg == "--seed") &&
            k + 1 < argc) {
            const std::string value = argv[++k];
            command += " " + value;
            (arg == "--languages" ? languages
             : arg == "--out"     ? out
             : arg == "--seed"    ? seed
                                  : keep) = value;
        } else {
            std::fprintf(
                stderr,
                "usage: eval_ocr [--languages LANGS] [--seed N] [--out FILE] [--keep DIR]\n");
            return 2;
        }
    }
    // One core: the engine runs single-threaded, the image library too.
    cv::setNumThreads(1);
    const double startStart = ThreadSeconds();
    Recogniser recogniser(languages);
    const double startSeconds = ThreadSeconds() - startStart;

    const std::vector<KnownPage> pages = {EnglishPage(10), EnglishPage(14), ChinesePage(10),
                                          ChinesePage(14), TablePage()};
    const TempDir work;
    SilentView view;
    Corrector corrector(view, work.Path(), {false, false});
    std::map<std::string, Counts> byLanguage;
    std::string table = "page            chars      CER  PDF CER   words  on known     found   "
                        "s/page   corner  read with\n";
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const KnownPage& page = pages[k];
        const PagePhoto photo = PhotographPage(page.picture, std::uint32_t(std::stoul(seed) + k));
        const std::string path = work.File("photo.png");
        cv::imwrite(path, photo.image);
        const std::optional<QuadF> quad = FindSheet(photo.image);
        Counts counts;
        if (!quad) {
            table += page.name + ": no sheet found\n";
            continue;
        }
        // How far the finder's corners are from the paper's.
        {
            const std::vector<cv::Point2f> sheet = {{-0.5f, -0.5f},
                                                    {A4Width - 0.5f, -0.5f},
                                                    {A4Width - 0.5f, A4Height - 0.5f},
                                                    {-0.5f, A4Height - 0.5f}};
            std::vector<cv::Point2f> truth;
            cv::perspectiveTransform(sheet, truth, cv::Mat(photo.pageToPhoto));
            for (std::size_t c = 0; c < 4; ++c)
                counts.cornerError =
                    std::max(counts.cornerError, std::hypot(quad->corners[c].x - truth[c].x,
                                                            quad->corners[c].y - truth[c].y));
        }
        corrector.RectifyOnto(path, *quad, {SizeMode::Kind::Explicit, A4Width, A4Height});
        const cv::Mat straightened = corrector.CurrentImage();
        const cv::Mat bw = BlackAndWhite(straightened);
        if (!keep.empty()) {
            cv::imwrite(keep + "/" + page.name + "-photo.jpg", photo.image);
            cv::imwrite(keep + "/" + page.name + "-straight.jpg", straightened);
            cv::imwrite(keep + "/" + page.name + "-bw.png", bw);
        }

        const double before = ThreadSeconds();
        const OcrPage read = recogniser.Recognise(bw, A4Ppi);
        counts.seconds = ThreadSeconds() - before;
        if (!keep.empty()) {
            std::ofstream(keep + "/" + page.name + "-known.txt") << page.text;
            std::ofstream(keep + "/" + page.name + "-read.txt") << read.text;
        }
        counts.pages = 1;

        // The known words where the straightened page shows them.
        std::vector<cv::Point2f> from, to = {{0, 0},
                                             {float(A4Width), 0},
                                             {float(A4Width), float(A4Height)},
                                             {0, float(A4Height)}};
        for (const PointF& corner : quad->corners)
            from.emplace_back(float(corner.x), float(corner.y));
        const cv::Matx33d pageToStraight =
            cv::Matx33d(cv::getPerspectiveTransform(from, to)) * photo.pageToPhoto;
        std::vector<cv::Rect> known;
        for (const PrintedWord& word : page.words)
            known.push_back(Mapped(word.box, pageToStraight));
        std::vector<bool> found(known.size(), false);
        std::ofstream boxes;
        if (!keep.empty())
            boxes.open(keep + "/" + page.name + "-words.txt");
        for (const OcrWord& word : read.words) {
            double best = 0;
            std::size_t nearest = 0;
            for (std::size_t j = 0; j < known.size(); ++j) {
                const double overlap = BoxIoU(word.box, known[j]);
                if (overlap >= 0.5)
                    found[j] = true;
                if (overlap > best)
                    best = overlap, nearest = j;
            }
            counts.wordsOnKnown += best >= 0.5;
            if (boxes.is_open())
                boxes << word.text << ' ' << word.box << " overlap " << best << " with "
                      << (known.empty() ? "" : page.words[nearest].text) << ' '
                      << (known.empty() ? cv::Rect() : known[nearest]) << '\n';
        }
        counts.words = int(read.words.size());
        counts.known = int(known.size());
        counts.knownFound = int(std::count(found.begin(), found.end(), true));

        if (page.cells.empty()) {
            counts.errors = Errors(page.text, read.text);
            counts.characters = Length(page.text);
        } else {
            for (const KnownCell& cell : page.cells) {
                const std::string text = CellText(read.words, Mapped(cell.box, pageToStraight));
                counts.errors += Errors(cell.text, text);
                counts.characters += Length(cell.text);
            }
        }
        const std::string pdfText = PdfText(work.File("page.pdf"), bw, read.words);
        if (!keep.empty())
            std::ofstream(keep + "/" + page.name + "-pdftotext.txt") << pdfText;
        counts.pdfErrors = Errors(page.text, pdfText);
        std::string row = Row(page.name, counts);
        row.insert(row.size() - 1, "  " + read.languages);
        table += row;
        byLanguage[page.language].Add(counts);
        std::fprintf(stderr, "%s read\n", page.name.c_str());
    }
    table += "\n";
    for (const auto& [language, counts] : byLanguage)
        table += Row(language, counts);
    char start[512];
    std::snprintf(start, sizeof start,
                  "\nlanguages %s; starting the engine took %.2f s; s/page is the recogniser's "
                  "processor time on one core; corner is the sheet finder's largest error in photo "
                  "pixels; PDF CER is that of what pdftotext reads from the page's PDF with its "
                  "text layer, against the whole known text, also for the table\n",
                  languages.c_str(), startSeconds);
    table += start;
    std::fputs(table.c_str(), stdout);
    if (!out.empty())
        std::ofstream(out) << "$ " << command << "\n\n" << table;
    return 0;
}
