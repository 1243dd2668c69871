#pragma once

#include <opencv2/core/mat.hpp>

// Small pages drawn in code for the filters' tests, with masks of what was
// drawn where (8 bits, 255 on the mark).
struct TestPage {
    cv::Mat picture; // 8-bit BGR
    cv::Mat text;    // black print
    cv::Mat line;    // a faint line at 60 % grey (153)
    cv::Mat stamp;   // a red stamp; empty without one
    cv::Mat paper;   // paper at least two pixels from any mark
};

// A page of 600 x 850 (A4 at 72 dots per inch) with lines of print and a
// faint line, and with `redStamp` a red ring with a word in it, as printed:
// white paper, no noise.
TestPage PrintedPage(bool redStamp);

// The printed page as a phone photographs it: the paper tinted warm, its light
// falling off towards the bottom right corner to 55 %, a soft shadow across
// the print, the slight blur of a lens, a little noise.
cv::Mat Photographed(const cv::Mat& printed);
