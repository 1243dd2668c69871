/*
 * Finds where two lines, each given by two integer points, meet: each line becomes a slope and
 * intercept, the crossing is solved from those, and the public forms either round it or also
 * require it to lie inside a picture.
 */
#include "detect/LineGeometry.h"

#include "core/Rounding.h"

#include <cmath>

LineForm LineThrough(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    if (x1 == x2)
        return {VerticalSlope, y1 - x1 * VerticalSlope};
    // The differences are taken in 64 bits because subtracting two 32-bit coordinates can overflow
    // 32 bits.
    const double slope =
        static_cast<double>(std::int64_t{y2} - y1) / static_cast<double>(std::int64_t{x2} - x1);
    return {slope, y1 - x1 * slope};
}

// Example: (0,0)-(4,2) gives slope 0.5 and intercept 0, (0,4)-(4,0) gives -1 and 4; X = 4 / 1.5 =
// 2.667 and Y = 4 x 0.5 / 1.5 + 0 = 1.333, which IntersectLines rounds to (3, 1).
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

std::optional<TPoint> IntersectionInside(const CandidateLine& first, const CandidateLine& second,
                                         std::int32_t width, std::int32_t height) {
    const auto p = Intersection(LineThrough(first.x1, first.y1, first.x2, first.y2),
                                LineThrough(second.x1, second.y1, second.x2, second.y2));
    if (!p)
        return std::nullopt;
    // Rounded as Round does, halves to even; written so that a point beyond
    // any 32-bit coordinate fails as well.
    const double x = std::nearbyint(p->x);
    const double y = std::nearbyint(p->y);
    // A NaN coordinate fails every comparison, so it is refused too, and only values inside the
    // picture reach the casts below.
    if (!(x >= 0 && x < width && y >= 0 && y < height))
        return std::nullopt;
    return TPoint{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}
