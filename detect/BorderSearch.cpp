#include "BorderSearch.h"

#include "CandidateSearch.h"
#include "CornerSearch.h"
#include "DarkPlane.h"
#include "Rounding.h"

#include <cmath>

LineForm LineThrough(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    if (x1 == x2)
        return {VerticalSlope, y1 - x1 * VerticalSlope};
    const double slope =
        static_cast<double>(std::int64_t{y2} - y1) / static_cast<double>(std::int64_t{x2} - x1);
    return {slope, y1 - x1 * slope};
}

std::optional<UnroundedPoint> Intersection(const LineForm& first, const LineForm& second) {
    const double k1 = first.slope, b1 = first.intercept;
    const double k2 = second.slope, b2 = second.intercept;
    if (std::abs(k1 - k2) < ParallelTolerance)
        return std::nullopt;
    // Y comes from the unrounded quotient, not from X.
    return UnroundedPoint{(b2 - b1) / (k1 - k2), (b2 - b1) * k1 / (k1 - k2) + b1};
}

std::optional<TPoint> IntersectLines(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                     std::int32_t y2, std::int32_t x3, std::int32_t y3,
                                     std::int32_t x4, std::int32_t y4) {
    const auto p = Intersection(LineThrough(x1, y1, x2, y2), LineThrough(x3, y3, x4, y4));
    if (!p)
        return std::nullopt;
    const std::int32_t x = Round(p->x);
    const std::int32_t y = Round(p->y);
    return TPoint{x, y};
}

std::optional<TPoint> IntersectLines(const CandidateLine& first, const CandidateLine& second) {
    return IntersectLines(first.x1, first.y1, first.x2, first.y2, second.x1, second.y1, second.x2,
                          second.y2);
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

std::optional<Quad> FindBorderCorners(TBitmap& bitmap) {
    bitmap.SetPixelFormat(TPixelFormat::pf1bit);
    if (bitmap.Width() < MinimumSearchSize || bitmap.Height() < MinimumSearchSize) {
        return std::nullopt;
    }
    const DarkPlane plane(bitmap);
    CandidateLists lists;
    // A side without candidates ends the search; the later sides are not
    // searched then.
    lists.top = TopLines(plane);
    if (lists.top.empty())
        return std::nullopt;
    lists.bottom = BottomLines(plane);
    if (lists.bottom.empty())
        return std::nullopt;
    lists.left = LeftLines(plane);
    if (lists.left.empty())
        return std::nullopt;
    lists.right = RightLines(plane);
    if (lists.right.empty())
        return std::nullopt;
    return SearchCorners(plane, lists);
}
