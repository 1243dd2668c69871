#pragma once

#include "TBitmap.h"
#include "Types.h"

#include <cstdint>
#include <optional>
#include <vector>

// The search for a dark rectangular border in a one-bit bitmap. Coordinates
// are pixels of the bitmap, which has the size of the source picture.

// Distance of each probe line from the centre line of its side; the two probe
// lines of a side are 2 x ProbeSpread pixels apart.
inline constexpr std::int32_t ProbeSpread = 25;
// A segment passes when its coverage is strictly greater than this.
inline constexpr double CoverageThreshold = 90;
// Lines whose slopes differ by less than this have no intersection.
inline constexpr double ParallelTolerance = 0.5;
// The slope given to a vertical line.
inline constexpr double VerticalSlope = 99999.0;
// The adaptive threshold that makes the binary picture: light value, side of
// the square neighbourhood, and what is subtracted from its mean.
inline constexpr double ThresholdMaximum = 255.0;
inline constexpr int ThresholdBlockSize = 7;
inline constexpr double ThresholdConstant = 5.0;
// Smaller pictures would put a probe line outside the bitmap; they have no
// border.
inline constexpr std::int32_t MinimumSearchSize = 2 * ProbeSpread + 1;

// A candidate border line through two dark probe pixels. Top and bottom lines
// run from the left probe column to the right one, left and right lines from
// the upper probe row to the lower one. Corners are measured to the first point.
struct CandidateLine {
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;

    TPoint First() const { return {x1, y1}; }
    friend bool operator==(const CandidateLine&, const CandidateLine&) = default;
};

// A line as y = slope * x + intercept.
struct LineForm {
    double slope = 0;
    double intercept = 0;
};

// The line through two points. A vertical one gets VerticalSlope and passes
// through the first point.
LineForm LineThrough(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

// Where the line through (x1, y1), (x2, y2) meets the line through (x3, y3),
// (x4, y4): X = (b2 - b1) / (k1 - k2) and Y = (b2 - b1) * k1 / (k1 - k2) + b1,
// each rounded halves to even. Empty when the slopes differ by less than
// ParallelTolerance. Throws InvalidOpError when X or Y does not fit 32 bits.
std::optional<TPoint> IntersectLines(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                     std::int32_t y2, std::int32_t x3, std::int32_t y3,
                                     std::int32_t x4, std::int32_t y4);
std::optional<TPoint> IntersectLines(const CandidateLine& first, const CandidateLine& second);

// The candidates of each side of a one-bit bitmap (std::invalid_argument for
// another format): every pair of dark probe pixels, one on each probe line of
// the side, joined by a segment whose coverage exceeds CoverageThreshold.
// Each list runs from the picture's edge inwards, ordered by the first point
// and then by the second, outermost first. Top and bottom search rows 0 up to
// H div 2 and H - 1 down to H div 2 on the probe columns W div 2 -/+
// ProbeSpread; left and right columns 0 up to W div 2 and W - 1 down to
// W div 2 on the probe rows H div 2 -/+ ProbeSpread. Empty for pictures
// narrower or lower than MinimumSearchSize.
std::vector<CandidateLine> TopLines(const TBitmap& bitmap);
std::vector<CandidateLine> BottomLines(const TBitmap& bitmap);
std::vector<CandidateLine> LeftLines(const TBitmap& bitmap);
std::vector<CandidateLine> RightLines(const TBitmap& bitmap);

// Converts the bitmap to pf1bit and looks for the border: the first
// combination of one top, left, right and bottom candidate, in list order with
// the top line varying slowest and the bottom line fastest, whose four
// corners (the pairwise intersections) lie inside the picture and are joined
// to the first points of both of their lines by passing segments. The corners
// come in Quad order; empty when no combination passes.
std::optional<Quad> FindBorderCorners(TBitmap& bitmap);
