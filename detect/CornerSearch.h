#pragma once

#include "BorderSearch.h"
#include "DarkPlane.h"

#include <optional>
#include <vector>

struct CandidateLists {
    std::vector<CandidateLine> top;
    std::vector<CandidateLine> left;
    std::vector<CandidateLine> right;
    std::vector<CandidateLine> bottom;
};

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

// The first combination, top line slowest and bottom line fastest, whose four
// corner tests pass, as its Quad. Each test depends on one pair of lines
// only, so each is made at most once.
std::optional<Quad> SearchCorners(const DarkPlane& plane, const CandidateLists& lists);
