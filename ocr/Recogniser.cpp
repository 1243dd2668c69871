#include "ocr/Recogniser.h"

#include "ocr/Deskew.h"
#include "ocr/EngineWords.h"
#include "ocr/MarginJunk.h"
#include "ocr/OcrEngine.h"

#include "core/Utf8.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <utility>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

namespace {

// The engine's boxes of Chinese characters and punctuation reach beyond
// their ink; each word is boxed by the ink within its box.
void BoxInk(std::vector<OcrWord>& words, const cv::Mat& picture) {
    const cv::Rect whole(0, 0, picture.cols, picture.rows);
    for (OcrWord& word : words) {
        const cv::Rect box = word.box & whole;
        if (box.empty())
            continue;
        const cv::Rect ink = cv::boundingRect(picture(box) == 0);
        if (!ink.empty())
            word.box = ink + box.tl();
    }
}

// An engine on the models of `languages`, set up as every page is read.
std::unique_ptr<OcrEngine> StartEngine(const std::string& languages,
                                       const std::filesystem::path& tessdata) {
    std::unique_ptr<OcrEngine> engine = TheOcrEngines().start(tessdata, languages, false);
    if (!engine)
        throw OcrError("the OCR engine could not start with the languages " + languages + " from " +
                       tessdata.string());
    engine->SetLayout(OcrEngine::Layout::Auto);
    // Inverted text is rare on a filtered page, and looking for it doubles
    // the time for every line that reads poorly.
    engine->SetVariable("tessedit_do_invert", "0");
    return engine;
}

void SingleThreaded() {
    TheOcrEngines().singleThreaded();
}

// The models among `languages` for scripts written without spaces, joined
// as the engine takes them; empty when there are none, or nothing else.
std::string CjkLanguages(const std::string& languages) {
    std::string cjk;
    std::size_t count = 0, all = 0;
    for (const std::string& name : ParseOcrLanguages(languages)) {
        ++all;
        if (name.rfind("chi_", 0) == 0 || name.rfind("jpn", 0) == 0) {
            cjk += (cjk.empty() ? "" : "+") + name;
            ++count;
        }
    }
    return count == all ? std::string() : cjk;
}

// Two strips across the middle half of the page's width, where a third and
// two thirds of its inked rows lie above: each from a row without ink to the
// first row without ink a tenth of an inch further down (an inch at most),
// so that each holds a whole line or two.
std::vector<cv::Rect> ProbeStrips(const cv::Mat& picture, int ppi) {
    const cv::Rect middle(picture.cols / 4, 0, std::max(1, picture.cols / 2), picture.rows);
    std::vector<unsigned char> inkedRow(std::size_t(picture.rows), 0);
    std::vector<int> inked;
    for (int y = 0; y < picture.rows; ++y) {
        if (cv::countNonZero(picture(middle).row(y) == 0) > 0) {
            inkedRow[std::size_t(y)] = 1;
            inked.push_back(y);
        }
    }
    std::vector<cv::Rect> strips;
    if (inked.empty())
        return strips;
    const int height = std::max(1, ppi / 10);
    for (const double share : {1.0 / 3, 2.0 / 3}) {
        int top = inked[std::size_t(share * double(inked.size() - 1))];
        while (top > 0 && inkedRow[std::size_t(top)])
            --top;
        int bottom = std::min(picture.rows, top + height);
        const int last = std::min(picture.rows, top + 10 * height);
        while (bottom < last && inkedRow[std::size_t(bottom)])
            ++bottom;
        strips.emplace_back(middle.x, top, middle.width, bottom - top);
    }
    return strips;
}

// The Chinese and Japanese characters of a text, and its other letters.
std::pair<std::size_t, std::size_t> Characters(const std::string& text) {
    std::size_t cjk = 0, other = 0;
    for (const char32_t c : DecodeUtf8(text)) {
        if (IsCjk(c))
            ++cjk;
        else if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c >= 0xC0)
            ++other;
    }
    return {cjk, other};
}

} // namespace

bool MostlyCjk(const std::string& text) {
    const auto [cjk, other] = Characters(text);
    return cjk > 0 && 10 * cjk >= 7 * (cjk + other);
}

Recogniser::Recogniser(std::string languages, const std::filesystem::path& tessdata)
    : m_languages(std::move(languages)), m_tessdata(tessdata),
      m_cjkLanguages(CjkLanguages(m_languages)) {
    RequireOcrLanguages(m_languages, tessdata);
    SingleThreaded();
    m_engine = StartEngine(m_languages, tessdata);
}

Recogniser::~Recogniser() = default;

OcrEngine& Recogniser::EngineFor(const cv::Mat& picture, int ppi, std::string& languages) {
    languages = m_languages;
    if (m_cjkLanguages.empty())
        return *m_engine;
    // The strips are read with the Chinese models alone: with all of them,
    // a line of Chinese now and then comes out as Latin letters.
    if (!m_cjkEngine)
        m_cjkEngine = StartEngine(m_cjkLanguages, m_tessdata);
    OcrEngine& probe = *m_cjkEngine;
    probe.SetLayout(OcrEngine::Layout::SingleBlock);
    // Every strip with text must be mostly Chinese, so that a page of both
    // keeps all its models.
    bool cjk = false, other = false;
    for (const cv::Rect& strip : ProbeStrips(picture, ppi)) {
        // Each strip a picture of its own: the engine's rectangles within a
        // page read it poorly.
        const cv::Mat part = picture(strip);
        probe.SetPicture(part, ppi);
        const std::string text = probe.Text();
        const auto [cjkCount, otherCount] = Characters(text);
        if (MostlyCjk(text))
            cjk = true;
        else if (cjkCount + otherCount >= 5)
            other = true;
    }
    probe.SetLayout(OcrEngine::Layout::Auto);
    probe.Clear();
    if (!cjk || other)
        return *m_engine;
    languages = m_cjkLanguages;
    return probe;
}

OcrPage Recogniser::Recognise(const cv::Mat& page, double ppi) {
    if (!(ppi > 0) || !std::isfinite(ppi))
        throw std::invalid_argument("the pixels per inch of a page must be positive");
    const cv::Mat cleaned = RecognitionPicture(page, ppi);
    OcrPage result;
    if (cleaned.empty())
        return result;
    const LevelPicture level = Level(cleaned);
    const cv::Mat& picture = level.picture;
    SingleThreaded();
    // The engine takes whole numbers, and below 70 it guesses its own.
    const int resolution = int(std::clamp(std::lround(ppi), 70L, 2400L));
    OcrEngine& engine = EngineFor(picture, resolution, result.languages);
    engine.SetPicture(picture, resolution);
    if (!engine.Recognise()) {
        engine.Clear();
        throw OcrError("the OCR engine could not read the page");
    }
    result.words = WithoutDoubtfulWords(JoinEngineWords(
        WithoutShadowWords(WithoutMarginJunk(engine.Words(), picture.size()))));
    engine.Clear();
    BoxInk(result.words, picture);
    for (OcrWord& word : result.words)
        word.box = BoxOnPage(word.box, level, cleaned.size());
    result.text = PageText(result.words);
    if (!result.words.empty())
        result.meanConfidence =
            std::accumulate(result.words.begin(), result.words.end(), 0.0,
                            [](double sum, const OcrWord& word) { return sum + word.confidence; }) /
            double(result.words.size());
    return result;
}
