#pragma once

#include <opencv2/core/mat.hpp>

// What a straightening that cut a little wide leaves along a page's edges: a
// sliver of the desk, cloth or the shadow beside the sheet. It is found on the
// reduced page (see PaperEstimate) as what is not paper (darker than
// EdgeSlivers::PaperShare of the paper's estimate, or, on a colour page, of a
// clearly stronger colour than the paper's) and runs unbroken from the very
// edge of the page inwards, no deeper than EdgeSlivers::DepthShare of the page
// across, for at least EdgeSlivers::LeastMm along the edge. Print that the
// edge cuts counts too; print farther in never does.
namespace EdgeSlivers {

// The depth, as a share of the page's width (for the left and right edges)
// or height (top and bottom), within which a sliver lies.
constexpr double DepthShare = 0.03;
// Reduced pixels at least this share of the paper's level are paper.
constexpr double PaperShare = 0.85;
// The least length of a sliver along its edge, in millimetres (see
// PageScale): a shadow that crosses an edge darkens it for a shorter way.
constexpr double LeastMm = 12;

} // namespace EdgeSlivers

// The page (8 bits, one or three channels) with every sliver along its edges
// painted over in its paper's colour, so that the filters take it for paper;
// the page itself, not copied, when it has none.
cv::Mat ClearEdgeSlivers(const cv::Mat& page);

// The slivers of a page as a mask of its size (8 bits, 255 on a sliver).
cv::Mat EdgeSliverMask(const cv::Mat& page);
