#include "detect/CandidateSearch.h"

#include "detect/ProbePairs.h"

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

// The candidates of two opposite sides' probe lines, walked from first to
// last: columns W div 2 -/+ ProbeSpread for top and bottom lines, rows
// H div 2 -/+ ProbeSpread for left and right ones.
std::vector<CandidateLine> SideLines(const DarkPlane& plane, ProbePairs::Sides sides,
                                     std::int32_t first, std::int32_t last) {
    if (!Searchable(plane))
        return {};
    const bool columns = sides == ProbePairs::Sides::TopBottom;
    const std::int32_t centre = (columns ? plane.Width() : plane.Height()) / 2;
    const auto probeLine = [&](std::int32_t across) {
        return DarkProbes(plane, first, last, [&](std::int32_t along) {
            return columns ? TPoint{across, along} : TPoint{along, across};
        });
    };
    const ProbePairs pairs(plane, sides, first, last);
    return PassingPairs(pairs, probeLine(centre - ProbeSpread), probeLine(centre + ProbeSpread));
}

} // namespace

std::vector<CandidateLine> TopLines(const DarkPlane& plane) {
    return SideLines(plane, ProbePairs::Sides::TopBottom, 0, plane.Height() / 2);
}

std::vector<CandidateLine> BottomLines(const DarkPlane& plane) {
    return SideLines(plane, ProbePairs::Sides::TopBottom, plane.Height() - 1, plane.Height() / 2);
}

std::vector<CandidateLine> LeftLines(const DarkPlane& plane) {
    return SideLines(plane, ProbePairs::Sides::LeftRight, 0, plane.Width() / 2);
}

std::vector<CandidateLine> RightLines(const DarkPlane& plane) {
    return SideLines(plane, ProbePairs::Sides::LeftRight, plane.Width() - 1, plane.Width() / 2);
}

std::vector<CandidateLine> TopLines(const TBitmap& bitmap) {
    return TopLines(DarkPlane(bitmap));
}
std::vector<CandidateLine> BottomLines(const TBitmap& bitmap) {
    return BottomLines(DarkPlane(bitmap));
}
std::vector<CandidateLine> LeftLines(const TBitmap& bitmap) {
    return LeftLines(DarkPlane(bitmap));
}
std::vector<CandidateLine> RightLines(const TBitmap& bitmap) {
    return RightLines(DarkPlane(bitmap));
}
