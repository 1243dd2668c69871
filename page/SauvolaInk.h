#pragma once

#include <opencv2/core/mat.hpp>

// The ink of a grey page (8 bits, one channel) by Sauvola's local threshold:
// a pixel is ink where it is darker than m * (1 + k * (s / range - 1)), m and s
// the mean and the standard deviation of the grey in the square of side
// 2 * radius + 1 around it (cut off at the page's edges). On even paper s is
// small and the threshold falls to (1 - k) of the paper, below its noise; near
// ink s grows and the threshold rises towards m, so that faint strokes count
// where their contrast stands out of their surroundings. The sums come from
// integral images made band by band. Returns 8 bits, 255 for ink, 0 for paper.
cv::Mat SauvolaInk(const cv::Mat& grey, int radius, double k, double range);
