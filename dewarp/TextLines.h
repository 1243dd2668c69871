#pragma once

#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

// One line of text as points along its middle, left to right, in the pixels
// of the page picture it was found in.
using TextLine = std::vector<cv::Point2d>;

// Finds the lines of text of a page straightened roughly (its lines run
// nearly across, bent by a few of their heights at most): the page's dark
// marks, joined along the line into one blob per line, and each blob's middle
// sampled every few of its heights. `page` is 8-bit grey; marks within a
// small margin of its border are left out (what lies beyond the paper). Rules
// and pictures too tall or too short to be text are no lines. Empty for a
// page without text; throws nothing for an 8-bit picture.
std::vector<TextLine> FindTextLines(const cv::Mat& page);
