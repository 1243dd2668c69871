#pragma once

// Pages of known text for measuring the recogniser: printed at 300 pixels per
// inch on A4 (2480 by 3508 pixels), then photographed lying on a desk at an
// angle.

#include "tests/ocr/PrintedText.h"

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

inline constexpr int A4Width = 2480, A4Height = 3508, A4Ppi = 300;

// A table's cell: its text and the rectangle inside its rules.
struct KnownCell {
    std::string text;
    cv::Rect box;
};

struct KnownPage {
    std::string name;     // "english-10pt"
    std::string language; // "English" or "Chinese", what the page is counted under
    cv::Mat picture;      // 8-bit BGR, A4 at 300 pixels per inch
    std::vector<PrintedWord> words;
    std::string text;             // in reading order, lines ending with '\n'
    std::vector<KnownCell> cells; // a table's, in rows
};

// Prose wrapped into the margins, the em `points` high.
KnownPage EnglishPage(int points);
KnownPage ChinesePage(int points);
// A ruled table of goods with Chinese and English names, codes and prices,
// under a heading.
KnownPage TablePage();

struct PagePhoto {
    cv::Mat image;           // 8-bit BGR, as decoded from JPEG at quality 85
    cv::Matx33d pageToPhoto; // page pixels to photo pixels
};

// The page lying on a wooden desk seen from `seed`'s angle (the sheet turned
// a few degrees, the camera up to 25 degrees off its normal), lit by a
// gradient, with sensor noise, compressed to JPEG at quality 85.
PagePhoto PhotographPage(const cv::Mat& page, std::uint32_t seed);
