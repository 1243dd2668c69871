#pragma once

#include <opencv2/core/mat.hpp>

// Puts the edges of strokes where their ink covers half of a pixel: of the ink
// (8 bits, ink non-zero) found by a threshold that must be sensitive enough
// for faint strokes, keeps only the pixels darker than the middle between the
// darkest and the lightest grey within `radius` of them, wherever these differ
// by `contrast` or more. Strokes keep the width they were printed with,
// whether black or faint; the middle of a stroke wider than 2 * radius, where
// the grey is even, is left as it is. `grey` is the page the ink was found on
// (8 bits, one channel, the size of `ink`); where its paper is cut off at 255,
// `paper` is the level it stands for (more than 255), and a lightest grey of
// 255 counts as that.
void TrimInkEdges(cv::Mat& ink, const cv::Mat& grey, int radius, int contrast, int paper);
