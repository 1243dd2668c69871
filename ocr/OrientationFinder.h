#pragma once

#include "ocr/OcrLanguages.h"

#include <filesystem>
#include <memory>
#include <optional>

#include <opencv2/core/mat.hpp>

class OcrEngine;

// Which way the text of a page runs, as quarter turns: a page photographed
// lying sideways on the desk, or upside down, is straightened with its text
// running up, down or upside down, and is read as nothing useful that way.

// What the orientation search found on a page.
struct TextOrientation {
    // The quarter turns clockwise (0 to 3) that bring the text upright; 0
    // when the page is upright, holds no text or the search is not sure.
    int quarterTurns = 0;
    // How sure the search is of the best of the four ways against the next
    // (the engine's margin; 0 without text). QuarterTurns is left at 0 below
    // SureOrientation.
    double confidence = 0;
    // Turned by the layout of the lines (SidewaysTurns) where the engine was
    // not sure.
    bool byLayout = false;
};

// The margin from which the orientation found is taken. Real printed pages
// (a letter, a packing list, a card's back) gave 5 to 29 in every quarter,
// and a page of dense handwriting 4 to 6 when turned; pictures without text
// (photographs, patterns, a sudoku) less than 2, and a card's front with a
// few lines of print up to 2.3, sometimes for a wrong way.
inline constexpr double SureOrientation = 4.0;

// The orientation model's name, as the engine and RequireOcrLanguages take
// it: a model of the engine's older classifier.
inline constexpr const char* OrientationModel = "osd";

// Finds the orientation of pages with the OCR engine's orientation model
// (osd.traineddata, Debian's tesseract-ocr-osd), which classifies the page's
// characters in each of the four orientations, for Latin, Han and other
// scripts alike. One thread only, as the Recogniser: each worker makes its own.
class OrientationFinder {
  public:
    // Checks the orientation model first (RequireOcrLanguages, whose errors
    // it throws, naming the package) and starts the engine on it; throws
    // OcrError when the engine does not start.
    explicit OrientationFinder(const std::filesystem::path& tessdata = TessdataFolder());
    ~OrientationFinder();
    OrientationFinder(const OrientationFinder&) = delete;
    OrientationFinder& operator=(const OrientationFinder&) = delete;

    // The orientation of a straightened page after the Bw filter (one channel
    // of 0 and 255), or of any 8-bit grey, BGR or BGRA page, made bilevel at
    // mid-grey; `ppi` is its pixels per inch (> 0). What lies beyond the
    // sheet is not looked at (RecognitionPicture). Where the model is not
    // sure, a page whose lines clearly run up or down it (SidewaysLines) is
    // turned the way its lines' ascenders clearly say (AscenderBalance) or,
    // where they do not, the way the English model reads it surer by
    // SureReading; one whose characters alone show it sideways
    // (SidewaysCharacters: a receipt's short lines) only by the model. A
    // page is never turned upside down that way.
    // Throws
    // std::invalid_argument for other pictures or a ppi that is not positive.
    TextOrientation Find(const cv::Mat& page, double ppi);

    // The quarter turns clockwise (1 or 3) that bring upright a page whose
    // lines run up or down it, as Find takes them where the model is unsure;
    // empty where the lines run across, or where neither way is sure.
    // `picture`: bilevel, ink 0, at most 300 pixels per inch.
    std::optional<int> SidewaysTurns(const cv::Mat& picture, double ppi);
    // The mean confidence (0 to 100) of the English model reading a band
    // across the middle of a bilevel page (8 bits, ink 0) at `ppi`; empty
    // without the model or without words.
    std::optional<double> ReadingConfidence(const cv::Mat& page, double ppi);

  private:
    std::filesystem::path m_tessdata;
    std::unique_ptr<OcrEngine> m_engine;
    // Started on the first page whose way the layout is asked for.
    std::unique_ptr<OcrEngine> m_reader;
    bool m_readerTried = false;
};

// How much surer the English model must read a page one way of lying
// sideways than the other (mean confidences, 0 to 100) for a turn by
// layout.
inline constexpr double SureReading = 12.0;

// The picture turned by quarter turns clockwise (any whole number; 4 is a
// whole turn); the picture itself, not a copy, for a whole number of turns.
cv::Mat TurnedClockwise(const cv::Mat& picture, int quarterTurns);
