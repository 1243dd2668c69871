#pragma once

#include <opencv2/core/mat.hpp>

// How far a straightened page is from the flat page it was photographed
// from, both scaled to 620 pixels wide (the flat page's proportions).
struct PageDistortion {
    // The mean length of the dense optical flow (DIS) from the flat page to
    // the result, in pixels: the local distortion.
    double local = 0;
    // The structural similarity of their greys, averaged over three scales
    // (full, half and quarter size).
    double ssim = 0;
};

PageDistortion MeasureDistortion(const cv::Mat& flat, const cv::Mat& result);
