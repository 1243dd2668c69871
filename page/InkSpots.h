#pragma once

#include <opencv2/core/mat.hpp>

// Removes from an ink mask (8 bits, one channel, ink non-zero) every piece of
// ink of fewer than `least` pixels, the pieces 8-connected; the rest of the
// ink is left as it is.
void RemoveInkSpots(cv::Mat& ink, int least);
