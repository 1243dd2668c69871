#pragma once

#include "sheet/SheetLines.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include <opencv2/core/mat.hpp>

// A sheet's outline as four lines of the reduced picture, in reduced pixels.
// Corner k is where lines[k - 1] and lines[k] meet (indices modulo 4), so
// side k runs along lines[k] from corner k to corner k + 1; the corners go
// round the outline, in either sense.
struct SheetOutline {
    std::array<SheetLine, 4> lines;
    std::array<cv::Point2d, 4> corners;
    // For each side, whether the sheet is brighter than what lies beyond it
    // (paper on a dark desk) or darker (paper on a pale desk, the outer edge of
    // a dark printed frame).
    std::array<bool, 4> brighterInside{true, true, true, true};
    // For each side, the plane of the picture it shows on (see
    // SheetPicture::Planes): 0 grey, else a colour.
    std::array<std::size_t, 4> plane{};
    // How well its four sides show: the mean support of its real sides (0 to
    // 1), and the score that ranks it among the others.
    double support = 0;
    double score = 0;
    // For each side, whether paper lies on both hands of it (a rule printed on
    // the sheet) rather than paper on one and its desk on the other.
    std::array<bool, 4> printed{};
};

// Judges all quads made of two pairs of roughly opposite lines (lines along
// the picture's border count, at most one of them per quad) and returns the
// `most` best ranked, each unlike the others and ranked at least 0.3 of the
// best, of those that are convex, of plausible angles and size,
// and whose real sides each show an edge of one consistent sense along most
// of their length inside the picture, judged on whichever of `planes` shows it
// best (the reduced picture's planes, lightly blurred: grey first). Where a
// hand lies across a side (darker than the paper, which goes on inside), the
// side is judged on its pieces not covered. A side may
// be a chain of lines that bends (ChainLines), judged along its pieces, its
// corners where its end pieces meet the sides beside it. The rank grows with
// the area and the sides' support; a side with paper on both sides (a printed
// rule) counts against its quad. Best first; empty when no quad is
// convincing.
//
// `sure` tells whether an outline is surely a sheet's, whatever might rank
// above it; once the best ranked so far is, only better ones are judged.
using Sureness = std::function<bool(const SheetOutline&)>;
std::vector<SheetOutline> ConvincingOutlines(const std::vector<SheetLine>& lines,
                                             const std::vector<cv::Mat>& planes, std::size_t most,
                                             const Sureness& sure);

// Whether an outline has a side along the border of the picture of `size` or
// a corner beyond it: a sheet cut by the picture's edge, or a door, a window
// or a shelf running out of the picture.
bool LeansOnBorder(const SheetOutline& outline, cv::Size size);
