#pragma once

#include <QImage>

#include <opencv2/core/mat.hpp>

// A copy of a Qt picture as an 8-bit blue-green-red Mat, for SameImage and
// pixel checks; any fourth byte is dropped.
cv::Mat SurfaceMat(const QImage& image);

// A blue-green-red pixel, for comparing single pixels.
cv::Vec3b Bgr(const QColor& colour);
