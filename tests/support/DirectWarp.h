#pragma once

#include "core/Types.h"

#include <opencv2/core/mat.hpp>

// The rectification made with the image library's calls directly, as an
// independent route for tests and the floor for benchmarks: the four-point
// transform onto (0, 0), (BR.x, 0), BR, (0, BR.y) as 32-bit floats, a bilinear
// warp with black outliers at the source's size, and the top-left region up to
// BR, cut to the picture. The result shares the warped picture's pixels.
cv::Mat WarpDirectly(const cv::Mat& source, const Quad& quad);
