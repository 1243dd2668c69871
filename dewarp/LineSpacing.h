#pragma once

#include "dewarp/PageEdges.h"

#include <vector>

#include <opencv2/core/mat.hpp>

// How unevenly lines lie within their runs: the lines' heights down a page
// (any order), the gaps between neighbours taken in runs where each gap is
// within an eighth of the one before (a paragraph, a table's rows), and the
// mean over the gaps of their squared difference from their run's mean, over
// that mean squared. Gaps far wider than the typical one (between
// paragraphs) start a new run. Infinite where fewer than eight gaps fall in
// runs of four or more.
double SpacingUnevenness(std::vector<double> heights);

// The focal length, photo pixels, under which the page's lines of text,
// flattened by its edges (CoonsMap with that lens), lie most evenly spaced
// (SpacingUnevenness): the depth a page bent down its length has over the
// plane of its corners grows with the lens, and a wrong depth crowds its
// lines where the paper turns away from the camera. `reduced` is the photo
// reduced to 8-bit grey, `scale` the source pixels per reduced pixel, `size`
// the page's size. 0 where the lines are too few to tell.
double FocalFromLineSpacing(const cv::Mat& reduced, double scale, PageEdges edges, cv::Size size);
