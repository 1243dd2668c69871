#pragma once

#include "core/Corrector.h"
#include "core/Types.h"
#include "sheet/SheetPicture.h"

#include <optional>

#include <opencv2/core/mat.hpp>

// Finds the outer outline of a flat rectangular subject (a sheet of paper, a
// form, a framed table) in a decoded picture: the paper's edge against its
// background or, where the sheet fills the picture, the outer edge of its
// printed frame. Takes any picture as decoded (grey, colour, with alpha; 8 or
// 16 bits per channel). Returns the four corners in Quad order in the
// picture's own pixels, with sub-pixel precision; a corner cut off by the
// picture's edge lies outside the picture. Empty when no convincing outline
// exists. Throws nothing for any picture; an empty one has no outline.
std::optional<QuadF> FindSheet(const cv::Mat& picture);

// The outline FindSheet finds, with how sure the finder is of it: 0 to 1, from
// how much its inside looks like paper, how well its sides show and how much of
// the picture it covers. Outlines below about 0.4 are not given at all.
struct FoundSheet {
    QuadF outline;
    double confidence = 0;
};

// FindSheet with its confidence; the same contract.
std::optional<FoundSheet> LocateSheet(const cv::Mat& picture);

// The search runs on a copy whose longer side is about this long: enough for
// a sheet's sides to be long straight lines, small enough to be quick.
inline constexpr int SheetSearchLongSide = 1000;

// The picture reduced for the search, made once so that the work after the
// search on the same photo (following its edges) can take it too; empty for
// a picture that holds no sheet for the finder (empty, not two-dimensional,
// more than four channels).
std::optional<SheetPicture> SheetSearchPicture(const cv::Mat& picture);

// LocateSheet on the picture reduced by SheetSearchPicture; the same result.
std::optional<FoundSheet> LocateSheet(const SheetPicture& sheet);

// An outline found with less confidence than this is worth a second look.
inline constexpr double DoubtfulConfidence = 0.7;

// FindSheet as the Corrector's outline finder.
Corrector::OutlineFinder SheetFinder();
