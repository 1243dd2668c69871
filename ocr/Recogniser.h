#pragma once

#include "ocr/OcrLanguages.h"
#include "ocr/OcrPage.h"

#include <memory>
#include <string>

#include <opencv2/core/mat.hpp>

class OcrEngine;

// The engine failed to start or to read a page; the message is for the user.
class OcrError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads the text of straightened pages with the OCR engine, on one thread:
// the engine is not shared, so each worker thread makes a Recogniser of its
// own. The engine's own threads are switched off, since pages run in
// parallel already.
class Recogniser {
  public:
    // Starts the engine on the models of `languages` ("chi_sim+eng") from
    // `tessdata`. Checks the models first (RequireOcrLanguages) and throws
    // its errors; throws OcrError when the engine does not start. Takes about
    // half a second for Chinese; a second engine on the Chinese models alone
    // (see Recognise) starts with the first page, in a quarter of a second.
    explicit Recogniser(std::string languages = DefaultOcrLanguages,
                        const std::filesystem::path& tessdata = TessdataFolder());
    ~Recogniser();
    Recogniser(const Recogniser&) = delete;
    Recogniser& operator=(const Recogniser&) = delete;

    // Reads the page: a straightened page after the Bw filter (one channel of
    // 0 and 255; a BGR page of black ink with coloured marks is read by its
    // grey), or any 8-bit grey, BGR or BGRA page, which is made bilevel at
    // mid-grey. `ppi` is the page's pixels per inch (> 0). What lies outside
    // the sheet is not read (RecognitionPicture, IsMarginJunk); a page whose
    // lines slant is read levelled (Level). With models for Chinese or
    // Japanese among others ("chi_sim+eng"), two strips across the page are
    // read first with those models, and a page whose strips are mostly such
    // characters (MostlyCjk) is read with those models alone: they read
    // Latin letters and digits too, and trying the other models on every
    // character would take half as long again. Words come in reading order
    // with boxes in the page's pixels. An empty page has no words. Throws
    // std::invalid_argument for other pictures or a ppi that is not
    // positive, OcrError when the engine fails.
    OcrPage Recognise(const cv::Mat& page, double ppi);

    const std::string& Languages() const { return m_languages; }
    // The folder of the models, which also holds the text layer's font.
    const std::filesystem::path& Tessdata() const { return m_tessdata; }

  private:
    // The engine that reads the page, its models' names in `languages`.
    OcrEngine& EngineFor(const cv::Mat& picture, int ppi, std::string& languages);

    std::string m_languages;
    std::filesystem::path m_tessdata;
    std::string m_cjkLanguages; // empty: every page is read with all models
    std::unique_ptr<OcrEngine> m_engine;
    std::unique_ptr<OcrEngine> m_cjkEngine; // started with the first page
};

// Whether seven in ten or more of the letters in a text are Chinese or
// Japanese characters (digits, punctuation and spaces not counted).
bool MostlyCjk(const std::string& text);
