/*
 * Tests the pick geometry helpers case by case. It checks that canvas clicks convert to source
 * points exactly as Corrector::PickPoint stores them, and that source points scale back to canvas
 * by the zoom. It also checks the nearest-handle search within a reach, the largest fitting zoom
 * percentage, and placing a box beside the pointer. Each table row runs under SCOPED_TRACE so a
 * failure names its case.
 */
#include "ui/PickGeometry.h"

#include "core/Corrector.h"
#include "tests/support/RecordingView.h"
#include "tests/support/TempDir.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

TEST(PickGeometry, SourceOfCanvasConvertsAsPickPointDoes) {
    // PickPoint itself is the reference: what it stores for the first click.
    const struct {
        std::int32_t x, y;
        const char* zoom;
    } cases[] = {
        {31, 47, "100"}, {31, 47, "200"},   {31, 47, "50"},       {5, 7, "300"},
        {-9, 4, "200"},  {123, 77, "12.5"}, {10, 10, " 80 "},     {2, 3, "-50"},
        {1, 1, "abc"},   {1, 1, "0"},       {2147483647, 1, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zoom) + " at " + std::to_string(c.x) + ", " +
                     std::to_string(c.y));
        RecordingView view;
        TempDir work;
        Corrector corrector(view, work.Path());
        std::optional<TPoint> stored;
        // Zoom strings such as "abc", "0" or "-50" may make PickPoint throw; stored then stays
        // empty, so SourceOfCanvas must return nullopt for the same input.
        try {
            corrector.PickPoint(c.x, c.y, c.zoom);
            stored = corrector.PickedPoints()[0];
        } catch (const std::exception&) {
        }
        EXPECT_EQ(SourceOfCanvas(c.x, c.y, c.zoom), stored);
    }
}

TEST(PickGeometry, CanvasOfSourceScalesByTheZoom) {
    EXPECT_EQ(CanvasOfSource({31, 47}, 100), QPointF(31, 47));
    EXPECT_EQ(CanvasOfSource({31, 47}, 200), QPointF(62, 94));
    // 31 × 0.5 = 15.5, so the canvas point keeps its fraction rather than rounding.
    EXPECT_EQ(CanvasOfSource({31, 47}, 50), QPointF(15.5, 23.5));
}

TEST(PickGeometry, HandleNearTakesTheNearestWithinReach) {
    const std::vector<QPointF> handles{{10, 10}, {30, 10}, {16, 10}};
    const struct {
        const char* what;
        QPointF at;
        std::optional<std::size_t> handle;
    } cases[] = {
        {"on a handle", {30, 10}, 1},
        {"at the reach", {38, 10}, 1},
        {"beyond the reach", {38.5, 10}, std::nullopt},
        {"between two, nearer the later", {14, 10}, 2},
        {"half way between two: the earlier", {13, 10}, 0},
        {"diagonally within", {35, 15}, 1},
    };
    // With reach 8, (38, 10) lies exactly 8 from (30, 10) and counts, while 38.5 lies 8.5 away and
    // does not. (13, 10) is 3 from both (10, 10) and (16, 10), so the tie goes to the lower index.
    // (35, 15) is about 7.07 away.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HandleNear(handles, c.at, 8), c.handle);
    }
    EXPECT_EQ(HandleNear({}, {0, 0}, 8), std::nullopt);
}

TEST(PickGeometry, FitPercentageIsTheLargestThatFitsAsTheZoomRounds) {
    const struct {
        QSize picture, area;
        int percent;
    } cases[] = {
        {{800, 600}, {400, 300}, 50}, {{1000, 300}, {400, 300}, 40}, {{120, 80}, {400, 300}, 333},
        {{801, 100}, {400, 300}, 50}, {{50000, 100}, {400, 300}, 1}, {{400, 300}, {400, 300}, 100},
        {{3, 2}, {999, 402}, 20125},  {{0, 0}, {400, 300}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.picture.width()) + " x " +
                     std::to_string(c.picture.height()));
        const int percent = FitPercentage(c.picture, c.area);
        EXPECT_EQ(percent, c.percent);
        // Sides round the way the scaled picture does. For 120 × 80 in 400 × 300, 333% gives 399.6
        // → 400 wide, while 334% gives 400.8 → 401 and overflows.
        const auto side = [](int length, int p) { return std::nearbyint(length * (p / 100.0)); };
        // A result of 1 is the floor used even when nothing fits, and an empty picture fits at any
        // zoom, so neither bound applies.
        if (percent > 1 && !c.picture.isEmpty()) {
            EXPECT_LE(side(c.picture.width(), percent), c.area.width());
            EXPECT_LE(side(c.picture.height(), percent), c.area.height());
            EXPECT_TRUE(side(c.picture.width(), percent + 1) > c.area.width() ||
                        side(c.picture.height(), percent + 1) > c.area.height());
        }
    }
}

TEST(PickGeometry, PlaceBesideGoesAwayFromTheNearerEdgesAndStaysInside) {
    const QSize box(100, 80), area(400, 300);
    const struct {
        const char* what;
        QPoint pointer;
        QPoint topLeft;
    } cases[] = {
        {"top left: right and below", {50, 40}, {60, 50}},
        {"bottom right: left and above", {350, 260}, {240, 170}},
        {"top right: left and below", {390, 10}, {280, 20}},
        {"bottom left: right and above", {5, 290}, {15, 200}},
        {"no room beyond the pointer: kept inside", {190, 140}, {200, 150}},
        {"near the middle's right: left, kept inside", {210, 230}, {100, 140}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The gap is 10. A pointer at (350, 260) in the lower right half puts the box left and
        // above, at 350 − 10 − 100 = 240 and 260 − 10 − 80 = 170.
        const QRect placed = PlaceBeside(c.pointer, box, area, 10);
        EXPECT_EQ(placed, QRect(c.topLeft, box));
        EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(placed));
    }
}
