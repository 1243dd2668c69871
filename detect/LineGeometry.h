#pragma once

#include "core/Types.h"
#include "detect/CandidateLine.h"

#include <cstdint>
#include <optional>

// Straight lines of the border search, held as slope and intercept in
// bitmap pixels.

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

// Where two lines meet, before rounding: X = (b2 - b1) / (k1 - k2) and
// Y = (b2 - b1) * k1 / (k1 - k2) + b1, from the unrounded quotient. Empty when
// the slopes differ by less than ParallelTolerance. IntersectLines rounds it.
struct UnroundedPoint {
    double x = 0;
    double y = 0;
};
std::optional<UnroundedPoint> Intersection(const LineForm& first, const LineForm& second);

// The intersection of two lines as IntersectLines computes it, when there is
// one and it lies inside a width by height picture. A point too far out for
// 32 bits counts as outside.
std::optional<TPoint> IntersectionInside(const CandidateLine& first, const CandidateLine& second,
                                         std::int32_t width, std::int32_t height);
