#include "core/OrderCorners.h"

#include <gtest/gtest.h>

namespace {

using Points = std::array<TPoint, 4>;

std::string Show(const Points& p) {
    std::string s;
    for (const TPoint& q : p)
        s += "(" + std::to_string(q.x) + "," + std::to_string(q.y) + ")";
    return s;
}

TEST(OrderCorners, PutsPointsIntoQuadOrderWithTheSortersTies) {
    const struct {
        Points given, expected;
    } cases[] = {
        {{{{10, 10}, {100, 12}, {98, 90}, {12, 95}}}, {{{10, 10}, {100, 12}, {98, 90}, {12, 95}}}},
        {{{{98, 90}, {12, 95}, {10, 10}, {100, 12}}}, {{{10, 10}, {100, 12}, {98, 90}, {12, 95}}}},
        {{{{10, 10}, {10, 90}, {100, 10}, {100, 90}}},
         {{{10, 10}, {100, 10}, {100, 90}, {10, 90}}}},
        // equal y within the left pair: the larger x goes on top
        {{{{10, 50}, {20, 50}, {100, 10}, {90, 90}}}, {{{20, 50}, {100, 10}, {90, 90}, {10, 50}}}},
        // equal x across the pairs: the click order decides
        {{{{50, 10}, {10, 20}, {50, 90}, {90, 80}}}, {{{10, 20}, {50, 10}, {90, 80}, {50, 90}}}},
        {{{{50, 90}, {10, 20}, {50, 10}, {90, 80}}}, {{{50, 10}, {90, 80}, {50, 90}, {10, 20}}}},
        {{{{50, 10}, {50, 20}, {50, 30}, {50, 40}}}, {{{50, 20}, {50, 10}, {50, 40}, {50, 30}}}},
        {{{{0, 0}, {0, 0}, {0, 0}, {0, 0}}}, {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.given));
        Points points = c.given;
        OrderCorners(points);
        EXPECT_EQ(Show(points), Show(c.expected));
    }
}

} // namespace
