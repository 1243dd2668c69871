#pragma once

#include <opencv2/core/mat.hpp>

// Measures of a filtered page against the truth of its clean page.

// A pixel of a filtered page (8 bits, one or three channels) is ink where any
// of its channels is below the middle: black ink and coloured marks alike.
cv::Mat InkOf(const cv::Mat& filtered);

// The measures of document binarisation contests (DIBCO): the F-measure in
// per cent, and the distance reciprocal distortion (DRD) of Lu, Kot and Shi,
// with its 5 x 5 weights of reciprocal distance and the count of non-uniform
// 8 x 8 blocks of the truth (NUBN). Masks are 8 bits, ink non-zero.
struct Binarisation {
    double fMeasure = 0;
    double drd = 0;
};
Binarisation MeasureBinarisation(const cv::Mat& ink, const cv::Mat& truth);

// The share (0 to 1) of the pixels of `where` at which `mask` is set.
double ShareOf(const cv::Mat& mask, const cv::Mat& where);

// The pixels of an 8-bit BGR picture whose channel `channel` (0 blue, 2 red)
// exceeds both others by at least `margin`.
cv::Mat OfColour(const cv::Mat& picture, int channel, int margin);

// The mean and standard deviation of the grey of a filtered page over the
// pixels of `where`.
struct Level {
    double mean = 0;
    double spread = 0;
};
Level PaperLevel(const cv::Mat& filtered, const cv::Mat& where);
