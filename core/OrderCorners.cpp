#include "core/OrderCorners.h"

#include "core/sortint.h"

#include <utility>

void OrderCorners(std::array<TPoint, 4>& points) {
    const std::array<TPoint, 4> copy = points;

    std::array<std::int32_t, 4> s{};
    {
        sortint sorter(4);
        for (const TPoint& p : copy)
            sorter.add(p.x);
        sorter.Beginsort(true);
        for (std::int32_t& k : s)
            k = sorter.Getsortindex();
    }

    const auto upperLower = [&](std::int32_t a, std::int32_t b) {
        return copy[a].y < copy[b].y ? std::pair{copy[a], copy[b]} : std::pair{copy[b], copy[a]};
    };
    const auto [topLeft, bottomLeft] = upperLower(s[0], s[1]);
    const auto [topRight, bottomRight] = upperLower(s[2], s[3]);
    points = {topLeft, topRight, bottomRight, bottomLeft};
}

void OrderCorners(std::array<PointF, 4>& points) {
    // The integer version decides by comparing coordinates and nothing else,
    // so points whose coordinates are replaced by their ranks (how many are
    // smaller) come out in the same places.
    const auto rank = [&](std::size_t k, double PointF::*axis) {
        std::int32_t smaller = 0;
        for (const PointF& p : points)
            smaller += p.*axis < points[k].*axis;
        return smaller;
    };
    std::array<TPoint, 4> ranks;
    for (std::size_t k = 0; k < 4; ++k)
        ranks[k] = {rank(k, &PointF::x), rank(k, &PointF::y)};
    std::array<TPoint, 4> ordered = ranks;
    OrderCorners(ordered);

    // Points of equal ranks are equal points, so any of them will do.
    const std::array<PointF, 4> copy = points;
    for (std::size_t slot = 0; slot < 4; ++slot) {
        for (std::size_t k = 0; k < 4; ++k) {
            if (ranks[k] == ordered[slot]) {
                points[slot] = copy[k];
                break;
            }
        }
    }
}
