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
