#include "CandidateSearch.h"

#include "ProbePairs.h"

#include <cstdint>

namespace {

// Probe positions first..last (both included, stepping towards last) of one
// probe line that are dark; `at` maps a position to its pixel.
template <typename At>
std::vector<TPoint> DarkProbes(const DarkPlane& plane, std::int32_t first, std::int32_t last,
                               At at) {
    std::vector<TPoint> dark;
    const std::int32_t step = first <= last ? 1 : -1;
    for (std::int32_t k = first;; k += step) {
        const TPoint p = at(k);
        if (plane.Dark(p.x, p.y))
            dark.push_back(p);
        if (k == last)
            break;
    }
    return dark;
}

// Every passing pair of one dark pixel of each probe line, in the order of the
// probe walks: by the first pixel, then by the second.
std::vector<CandidateLine> PassingPairs(const ProbePairs& pairs, const std::vector<TPoint>& firsts,
                                        const std::vector<TPoint>& seconds) {
    std::vector<CandidateLine> lines;
    for (const TPoint a : firsts) {
        for (const TPoint b : seconds) {
            if (pairs.Passes(a, b))
                lines.push_back({a.x, a.y, b.x, b.y});
        }
    }
    return lines;
}

bool Searchable(const DarkPlane& plane) {
    return plane.Width() >= MinimumSearchSize && plane.Height() >= MinimumSearchSize;
}

// Top and bottom lines: probe columns either side of the vertical centre line.
std::vector<CandidateLine> HorizontalLines(const DarkPlane& plane, std::int32_t first,
                                           std::int32_t last) {
    if (!Searchable(plane))
        return {};
    const std::int32_t left = plane.Width() / 2 - ProbeSpread;
    const std::int32_t right = plane.Width() / 2 + ProbeSpread;
    const ProbePairs pairs(plane, ProbePairs::Sides::TopBottom, first, last);
    return PassingPairs(pairs,
                        DarkProbes(plane, first, last,
                                   [&](std::int32_t y) {
                                       return TPoint{left, y};
                                   }),
                        DarkProbes(plane, first, last, [&](std::int32_t y) {
                            return TPoint{right, y};
                        }));
}

// Left and right lines: probe rows either side of the horizontal centre line.
std::vector<CandidateLine> VerticalLines(const DarkPlane& plane, std::int32_t first,
                                         std::int32_t last) {
    if (!Searchable(plane))
        return {};
    const std::int32_t upper = plane.Height() / 2 - ProbeSpread;
    const std::int32_t lower = plane.Height() / 2 + ProbeSpread;
    const ProbePairs pairs(plane, ProbePairs::Sides::LeftRight, first, last);
    return PassingPairs(pairs,
                        DarkProbes(plane, first, last,
                                   [&](std::int32_t x) {
                                       return TPoint{x, upper};
                                   }),
                        DarkProbes(plane, first, last, [&](std::int32_t x) {
                            return TPoint{x, lower};
                        }));
}

} // namespace

std::vector<CandidateLine> TopLines(const DarkPlane& plane) {
    return HorizontalLines(plane, 0, plane.Height() / 2);
}

std::vector<CandidateLine> BottomLines(const DarkPlane& plane) {
    return HorizontalLines(plane, plane.Height() - 1, plane.Height() / 2);
}

std::vector<CandidateLine> LeftLines(const DarkPlane& plane) {
    return VerticalLines(plane, 0, plane.Width() / 2);
}

std::vector<CandidateLine> RightLines(const DarkPlane& plane) {
    return VerticalLines(plane, plane.Width() - 1, plane.Width() / 2);
}
