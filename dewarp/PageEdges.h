#pragma once

#include "core/Types.h"

#include <array>
#include <optional>
#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

class SheetPicture;

// A sheet's four edges as curves, in source pixels. Side k runs from corner k
// to corner k + 1 (Quad order, indices modulo 4): the top from top-left to
// top-right, the right side down, the bottom from bottom-right to bottom-left,
// the left side up. Each curve is a polyline that starts at its side's first
// corner and ends at the next.
struct PageEdges {
    QuadF corners;
    std::array<std::vector<cv::Point2d>, 4> sides;
    // For each side, whether its edge was followed; a side that was not is the
    // straight line between its corners.
    std::array<bool, 4> followed{};
    // The size of the picture they were followed in.
    cv::Size picture;
    // The lens's focal length in photo pixels where something beside the
    // corners told it; 0 where the corners alone tell it (FocalLength).
    double focal = 0;

    // The largest distance of an edge from the straight line between its
    // corners, over that line's length.
    double Bend() const;
};

// Follows each side of the outline `quad` (source pixels, Quad order, as the
// sheet finder gives it) along the picture as the paper's edge bends: across
// the side, near where the straight side lies, the step from paper to what
// lies beyond, chosen as one smooth curve along the side. The corners move to
// where the followed edges meet. Takes any decoded picture; empty for an empty
// one, a quad with a side shorter than a few pixels, or corners that are not
// finite. Throws nothing for a picture the image library can read.
// `reduced` is the picture's copy as the sheet finder reduced it
// (SheetSearchPicture), if the caller has it: where it is the copy that the
// following would make, it is taken instead of reducing the picture again.
std::optional<PageEdges> FollowEdges(const cv::Mat& picture, const QuadF& quad,
                                     const SheetPicture* reduced = nullptr);
