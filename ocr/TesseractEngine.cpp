// The OCR engine behind OcrEngine: Tesseract, and Leptonica's skew search.
// Built into the module zarquent-ocr.so and into the programs that link the
// engine in; nothing else in the program includes their headers.
#include "ocr/OcrEngineModule.h"

#include <memory>

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace {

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

class TesseractEngine final : public OcrEngine {
  public:
    ~TesseractEngine() override { m_api.End(); }

    bool Start(const std::filesystem::path& tessdata, const std::string& languages, bool legacy) {
        // The engine's progress notes would go to standard error, among ours.
        std::vector<std::string> names{"debug_file"};
        std::vector<std::string> values{"/dev/null"};
        return m_api.Init(tessdata.c_str(), languages.c_str(),
                          legacy ? tesseract::OEM_TESSERACT_ONLY : tesseract::OEM_LSTM_ONLY,
                          nullptr, 0, &names, &values, false) == 0;
    }

    void SetVariable(const char* name, const char* value) override {
        m_api.SetVariable(name, value);
    }

    void SetLayout(Layout layout) override {
        switch (layout) {
        case Layout::Auto:
            m_api.SetPageSegMode(tesseract::PSM_AUTO);
            break;
        case Layout::SingleBlock:
            m_api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
            break;
        case Layout::OrientationOnly:
            m_api.SetPageSegMode(tesseract::PSM_OSD_ONLY);
            break;
        }
    }

    void SetPicture(const cv::Mat& picture, int ppi) override {
        m_api.SetImage(picture.data, picture.cols, picture.rows, 1, int(picture.step));
        m_api.SetSourceResolution(ppi);
    }

    std::string Text() override {
        const std::unique_ptr<char[]> read(m_api.GetUTF8Text());
        return read ? read.get() : "";
    }

    bool Recognise() override { return m_api.Recognize(nullptr) == 0; }

    int MeanConfidence() override { return m_api.MeanTextConf(); }

    std::vector<EngineWord> Words() override {
        std::vector<EngineWord> words;
        const std::unique_ptr<tesseract::ResultIterator> iterator(m_api.GetIterator());
        if (!iterator)
            return words;
        int block = -1, paragraph = -1, line = -1;
        using tesseract::RIL_BLOCK, tesseract::RIL_PARA, tesseract::RIL_TEXTLINE,
            tesseract::RIL_WORD, tesseract::RIL_SYMBOL;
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
            tesseract::ResultIterator glyph(*iterator);
            do {
                if (!glyph.Empty(RIL_SYMBOL))
                    word.glyphs.push_back({::Text(glyph, RIL_SYMBOL), Box(glyph, RIL_SYMBOL)});
            } while (!glyph.IsAtFinalElement(RIL_WORD, RIL_SYMBOL) && glyph.Next(RIL_SYMBOL));
            words.push_back(std::move(word));
        } while (iterator->Next(RIL_WORD));
        return words;
    }

    std::optional<Orientation> FindOrientation() override {
        Orientation found;
        const char* script = nullptr;
        float scriptConfidence = 0;
        if (!m_api.DetectOrientationScript(&found.degrees, &found.margin, &script,
                                           &scriptConfidence))
            return std::nullopt;
        return found;
    }

    void Clear() override { m_api.Clear(); }

  private:
    tesseract::TessBaseAPI m_api;
};

std::unique_ptr<OcrEngine> Start(const std::filesystem::path& tessdata,
                                 const std::string& languages, bool legacy) {
    auto engine = std::make_unique<TesseractEngine>();
    if (!engine->Start(tessdata, languages, legacy))
        return nullptr;
    return engine;
}

struct PixDeleter {
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};

std::optional<std::pair<float, float>> FindSkew(const cv::Mat& picture) {
    const std::unique_ptr<PIX, PixDeleter> pix(pixCreate(picture.cols, picture.rows, 1));
    if (!pix)
        return std::nullopt;
    l_uint32* data = pixGetData(pix.get());
    const int words = pixGetWpl(pix.get());
    for (int y = 0; y < picture.rows; ++y) {
        const unsigned char* row = picture.ptr<unsigned char>(y);
        l_uint32* line = data + std::ptrdiff_t(y) * words;
        for (int x = 0; x < picture.cols; ++x)
            if (row[x] < 128)
                SET_DATA_BIT(line, x);
    }
    l_float32 angle = 0, confidence = 0;
    if (pixFindSkew(pix.get(), &angle, &confidence) != 0)
        return std::nullopt;
    return std::pair{angle, confidence};
}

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

} // namespace

extern "C" const OcrEngines* ZarquentOcrEngines() {
    static const OcrEngines engines{Start, FindSkew, SingleThreaded};
    return &engines;
}
