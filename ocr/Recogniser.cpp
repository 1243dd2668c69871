#include "ocr/Recogniser.h"

#include "ocr/Deskew.h"
#include "ocr/EngineWords.h"
#include "ocr/MarginJunk.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

#include <omp.h>
#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace {

// The engine's OpenMP threads would compete with the pages that run in
// parallel, several for each core. OMP_THREAD_LIMIT cannot do it from
// inside the program, since the OpenMP runtime reads the environment when it
// is loaded; allowing no active parallel region has the same effect. The
// setting holds for the process in older OpenMP runtimes and for the calling
// thread in newer ones, so every thread that recognises makes it.
void SingleThreaded() {
    if (omp_get_max_active_levels() != 0)
        omp_set_max_active_levels(0);
}

std::string Text(tesseract::ResultIterator& iterator, tesseract::PageIteratorLevel level) {
    const std::unique_ptr<char[]> text(iterator.GetUTF8Text(level));
    return text ? std::string(text.get()) : std::string();
}

cv::Rect Box(const tesseract::ResultIterator& iterator, tesseract::PageIteratorLevel level) {
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!iterator.BoundingBox(level, &left, &top, &right, &bottom))
        return {};
    return {left, top, right - left, bottom - top};
}

// The engine's words in reading order, each with its glyphs and the ordinal
// numbers of its block, paragraph and line.
std::vector<EngineWord> EngineWords(tesseract::TessBaseAPI& engine, cv::Size page) {
    std::vector<EngineWord> words;
    const std::unique_ptr<tesseract::ResultIterator> iterator(engine.GetIterator());
    if (!iterator)
        return words;
    int block = -1, paragraph = -1, line = -1;
    using tesseract::RIL_BLOCK, tesseract::RIL_PARA, tesseract::RIL_TEXTLINE, tesseract::RIL_WORD,
        tesseract::RIL_SYMBOL;
    do {
        if (iterator->IsAtBeginningOf(RIL_BLOCK))
            ++block;
        if (iterator->IsAtBeginningOf(RIL_PARA))
            ++paragraph;
        if (iterator->IsAtBeginningOf(RIL_TEXTLINE))
            ++line;
        if (iterator->Empty(RIL_WORD))
            continue;
        EngineWord word;
        word.box = Box(*iterator, RIL_WORD);
        word.confidence = iterator->Confidence(RIL_WORD);
        word.block = std::max(block, 0);
        word.paragraph = std::max(paragraph, 0);
        word.line = std::max(line, 0);
        if (IsMarginJunk(Text(*iterator, RIL_WORD), word.box, word.confidence, page))
            continue;
        tesseract::ResultIterator glyph(*iterator);
        do {
            if (!glyph.Empty(RIL_SYMBOL))
                word.glyphs.push_back({Text(glyph, RIL_SYMBOL), Box(glyph, RIL_SYMBOL)});
        } while (!glyph.IsAtFinalElement(RIL_WORD, RIL_SYMBOL) && glyph.Next(RIL_SYMBOL));
        words.push_back(std::move(word));
    } while (iterator->Next(RIL_WORD));
    return words;
}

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

} // namespace

Recogniser::Recogniser(std::string languages, const std::filesystem::path& tessdata)
    : m_languages(std::move(languages)) {
    RequireOcrLanguages(m_languages, tessdata);
    SingleThreaded();
    m_engine = std::make_unique<tesseract::TessBaseAPI>();
    // The engine's progress notes would go to standard error, among ours.
    std::vector<std::string> names{"debug_file"};
    std::vector<std::string> values{"/dev/null"};
    if (m_engine->Init(tessdata.c_str(), m_languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0,
                       &names, &values, false) != 0)
        throw OcrError("the OCR engine could not start with the languages " + m_languages +
                       " from " + tessdata.string());
    m_engine->SetPageSegMode(tesseract::PSM_AUTO);
    // Inverted text is rare on a filtered page, and looking for it doubles
    // the time for every line that reads poorly.
    m_engine->SetVariable("tessedit_do_invert", "0");
}

Recogniser::~Recogniser() {
    if (m_engine)
        m_engine->End();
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
    m_engine->SetImage(picture.data, picture.cols, picture.rows, 1, int(picture.step));
    // The engine takes whole numbers, and below 70 it guesses its own.
    m_engine->SetSourceResolution(int(std::clamp(std::lround(ppi), 70L, 2400L)));
    if (m_engine->Recognize(nullptr) != 0) {
        m_engine->Clear();
        throw OcrError("the OCR engine could not read the page");
    }
    result.words = JoinEngineWords(WithoutShadowWords(EngineWords(*m_engine, picture.size())));
    m_engine->Clear();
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
