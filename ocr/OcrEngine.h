#pragma once

#include "ocr/EngineWords.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

// The OCR engine (Tesseract, with Leptonica) behind a seam of its own. Its
// libraries add to the start of every run of a program that links them, and
// most runs of the command line read no text: it opens them as a module when
// a page is read. The window and the tests link them in (OcrEngineModule).

// One engine started on its models. One thread at a time, as the engine is.
class OcrEngine {
  public:
    enum class Layout { Auto, SingleBlock, OrientationOnly };

    virtual ~OcrEngine() = default;
    virtual void SetLayout(Layout layout) = 0;
    // One of the engine's settings, by its name.
    virtual void SetVariable(const char* name, const char* value) = 0;
    // The picture to read: 8 bits, one channel, at `ppi` pixels per inch. The
    // engine reads the caller's pixels, which must live until Clear.
    virtual void SetPicture(const cv::Mat& picture, int ppi) = 0;
    // The picture's text as the engine reads it, in UTF-8.
    virtual std::string Text() = 0;
    // Reads the picture; false when the engine fails.
    virtual bool Recognise() = 0;
    // The mean confidence (0 to 100) of the words Recognise read.
    virtual int MeanConfidence() = 0;
    // What Recognise read: the words in reading order, each with its glyphs
    // and the ordinal numbers of its block, paragraph and line.
    virtual std::vector<EngineWord> Words() = 0;
    // How far the picture's text is turned clockwise from upright, in
    // degrees, and the orientation model's margin for it; empty where the
    // picture has too few characters to tell.
    struct Orientation {
        int degrees = 0;
        float margin = 0;
    };
    virtual std::optional<Orientation> FindOrientation() = 0;
    // Forgets the picture and what was read on it.
    virtual void Clear() = 0;
};

// What the engine's module hands out.
struct OcrEngines {
    // Starts an engine on the models of `languages` ("chi_sim+eng") from
    // `tessdata`, with its notes to standard error silenced and its other
    // settings its own: the line recogniser, or with `legacy` the older
    // classifier (the orientation model's). Empty when it does not start.
    std::unique_ptr<OcrEngine> (*start)(const std::filesystem::path& tessdata,
                                        const std::string& languages, bool legacy);
    // Leptonica's skew search on the dark pixels (below 128) of an 8-bit
    // picture of one channel: the clockwise turn in degrees that levels its
    // lines, and how sure the search is. Empty when the search fails.
    std::optional<std::pair<float, float>> (*findSkew)(const cv::Mat& picture);
    // Keeps the engine's own threads off on the calling thread.
    void (*singleThreaded)();
};

// The engine: linked in, or else its module (zarquent-ocr.so) opened on the
// first call, from the program's own library folder or the installed one.
// Throws OcrError naming the module when it cannot be loaded.
const OcrEngines& TheOcrEngines();
