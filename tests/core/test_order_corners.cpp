#include "core/OrderCorners.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using Points = std::array<TPoint, 4>;

std::string Show(const Points& p) {
    std::string s;
    for (const TPoint& q : p)
        s.append("(")
            .append(std::to_string(q.x))
            .append(",")
            .append(std::to_string(q.y))
            .append(")");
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

// The sub-pixel order must be the integer one: points a tenth of the integer
// points go to the same places, ties and all.
TEST(OrderCorners, OrdersSubPixelPointsAsTheIntegerVersion) {
    std::mt19937 random(7);
    // Small ranges make ties across and within the pairs common.
    std::uniform_int_distribution<std::int32_t> coordinate(-3, 3);
    for (int trial = 0; trial < 2000; ++trial) {
        Points points;
        std::array<PointF, 4> tenths;
        for (std::size_t k = 0; k < 4; ++k) {
            points[k] = {coordinate(random), coordinate(random)};
            tenths[k] = {points[k].x / 10.0, points[k].y / 10.0};
        }
        const std::string given = Show(points);
        OrderCorners(points);
        OrderCorners(tenths);
        Points back;
        for (std::size_t k = 0; k < 4; ++k)
            back[k] = {std::int32_t(std::lround(tenths[k].x * 10)),
                       std::int32_t(std::lround(tenths[k].y * 10))};
        ASSERT_EQ(Show(back), Show(points)) << "given " << given;
    }
}

TEST(OrderCorners, KeepsTheFractionsOfSubPixelPoints) {
    std::array<PointF, 4> points{{{98.25, 90.5}, {12.75, 95}, {10.5, 10.125}, {100, 12.5}}};
    OrderCorners(points);
    EXPECT_EQ(points,
              (std::array<PointF, 4>{{{10.5, 10.125}, {100, 12.5}, {98.25, 90.5}, {12.75, 95}}}));
}

} // namespace
