#pragma once

#include <string>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

// A straightened page often shows a little of what lies beyond its sheet: the
// black that the warp puts beyond a cut corner, a strip of desk along a side,
// the paper's own edge. Read as text these become strokes such as "|" and
// "_", so the recogniser reads a copy without them and drops the strokes that
// are left near the edge.

// The page as the recogniser reads it: one 8-bit channel, 0 for ink (where
// the page's grey is below 128) and 255 for paper, with the ink whitened that
// touches the page's edge, that forms long thin lines along it within the
// margin (MarginBand) or their dashes within its outer half, and specks in
// the margin smaller than a full stop. Takes 8-bit pictures of 1, 3 (BGR) or 4 (BGRA)
// channels; throws std::invalid_argument for any other.
cv::Mat RecognitionPicture(const cv::Mat& page, double ppi);

// The depth of the margin along the left and right sides (width) and along
// the top and bottom (height): 5 % of the page's width and height.
cv::Size MarginBand(cv::Size page);
// Whether a box reaches into the margin.
bool ReachesMargin(const cv::Rect& box, cv::Size page);

// Whether a word (its UTF-8 text, its box in page pixels and confidence from
// 0 to 100) is what is left of the sheet's surroundings: it reaches into the
// margin and is made only of strokes and punctuation (| _ — ‖ 丨 and the
// like), or of letters that look like strokes (l, I, 1) boxed six times as
// long as wide, or the engine is less than 30 % sure of it.
bool IsMarginJunk(const std::string& text, const cv::Rect& box, float confidence, cv::Size page);
