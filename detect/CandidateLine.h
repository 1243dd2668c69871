#pragma once

#include "core/Types.h"

#include <cstdint>

// The constants of the search for a dark rectangular border in a one-bit
// bitmap, and the candidate line it works with. Coordinates are pixels of the
// bitmap, which has the size of the source picture.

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
// Light samples in a row that a segment may show; one more ends its measure.
inline constexpr int LightRunLimit = 10;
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
