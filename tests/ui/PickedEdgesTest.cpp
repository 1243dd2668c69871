// The curved outline's edges over the picks: which shaped edges belong to
// which picks, when the outline is straight, and how a drag's slots reach the
// sides in corner order.
#include "ui/PickedEdges.h"

#include "dewarp/PageEdges.h"

#include <gtest/gtest.h>

#include <string>

#include <opencv2/core.hpp>

namespace {

// A square sheet from (10, 10) to (90, 90) whose top bows `bow` pixels down
// at its middle; every side followed.
PageEdges Square(double bow) {
    PageEdges edges;
    const cv::Point2d tl(10, 10), tr(90, 10), br(90, 90), bl(10, 90);
    edges.corners = QuadF{{PointF{10, 10}, PointF{90, 10}, PointF{90, 90}, PointF{10, 90}}};
    edges.sides = {std::vector<cv::Point2d>{tl, cv::Point2d(50, 10 + bow), tr},
                   std::vector<cv::Point2d>{tr, cv::Point2d(90, 50), br},
                   std::vector<cv::Point2d>{br, cv::Point2d(50, 90), bl},
                   std::vector<cv::Point2d>{bl, cv::Point2d(10, 50), tl}};
    edges.followed = {true, true, true, true};
    edges.picture = cv::Size(100, 100);
    return edges;
}

PickedEdges::Picks PicksOf(std::string source, int turns = 0, int shift = 0) {
    return {std::move(source),
            turns,
            {TPoint{10 + shift, 10}, TPoint{90, 10}, TPoint{90, 90}, TPoint{10, 90}}};
}

} // namespace

TEST(PickedEdges, ShapedEdgesBelongToTheirPictureTurnAndPicks) {
    PickedEdges edges;
    edges.KeepShaped(PicksOf("a.jpg"), Square(8));
    ASSERT_TRUE(edges.Shaped(PicksOf("a.jpg")));
    EXPECT_EQ(edges.Shaped(PicksOf("a.jpg"))->sides, Square(8).sides);
    EXPECT_FALSE(edges.Shaped(PicksOf("b.jpg")));
    EXPECT_FALSE(edges.Shaped(PicksOf("a.jpg", 1)));
    EXPECT_FALSE(edges.Shaped(PicksOf("a.jpg", 0, 1)));
    EXPECT_FALSE(edges.Shaped(std::nullopt));

    // Shaped again, the same picks take the latest edges.
    edges.KeepShaped(PicksOf("a.jpg"), Square(4));
    EXPECT_EQ(edges.Shaped(PicksOf("a.jpg"))->sides, Square(4).sides);
    edges.KeepShaped(std::nullopt, Square(2));
    EXPECT_EQ(edges.Shaped(PicksOf("a.jpg"))->sides, Square(4).sides);
}

TEST(PickedEdges, ForgetsTheOldestShapedEdgesOnly) {
    PickedEdges edges;
    for (int k = 0; k < 200; ++k)
        edges.KeepShaped(PicksOf("a.jpg", 0, k), Square(8));
    EXPECT_FALSE(edges.Shaped(PicksOf("a.jpg", 0, 0)));
    EXPECT_TRUE(edges.Shaped(PicksOf("a.jpg", 0, 199)));
    EXPECT_TRUE(edges.Shaped(PicksOf("a.jpg", 0, 190)));
}

TEST(PickedEdges, OutlineCurvesOnlyForABentSheetWhereCurvesApply) {
    const cv::Mat picture(100, 100, CV_8UC3, cv::Scalar::all(0));
    PickedEdges edges;
    edges.KeepShaped(PicksOf("bent.jpg"), Square(8));
    edges.KeepShaped(PicksOf("flat.jpg"), Square(0.1));

    ASSERT_TRUE(edges.Refresh(PicksOf("bent.jpg"), true, picture));
    EXPECT_EQ(edges.Outline()->sides, Square(8).sides);
    EXPECT_FALSE(edges.Refresh(PicksOf("bent.jpg"), false, picture));
    EXPECT_FALSE(edges.Outline());
    EXPECT_FALSE(edges.Refresh(PicksOf("bent.jpg"), true, cv::Mat()));
    EXPECT_FALSE(edges.Refresh(std::nullopt, true, picture));
    EXPECT_FALSE(edges.Refresh(PicksOf("flat.jpg"), true, picture));
    // A plain dark picture has no edge to follow: straight sides.
    EXPECT_FALSE(edges.Refresh(PicksOf("plain.jpg"), true, picture));
}

TEST(PickedEdges, ADragReachesTheSidesInCornerOrderWhateverTheSlots) {
    const cv::Mat picture(100, 100, CV_8UC3, cv::Scalar::all(0));
    PickedEdges edges;
    // Picked bottom-right, top-left, bottom-left, top-right.
    const std::array<TPoint, 4> slots{TPoint{90, 90}, TPoint{10, 10}, TPoint{10, 90},
                                      TPoint{90, 10}};
    EXPECT_EQ(SlotsInCornerOrder(slots), (std::array<std::size_t, 4>{1, 3, 0, 2}));
    edges.KeepShaped(PicksOf("bent.jpg"), Square(8));
    ASSERT_TRUE(edges.Refresh(PicksOf("bent.jpg"), true, picture));

    EXPECT_EQ(edges.Dragged(slots, 1, {})->sides, Square(8).sides);

    // The top-left corner, slot 1, moved 5 pixels right.
    const std::optional<PageEdges> corner = edges.Dragged(slots, 1, {{1, PointF{15, 10}}});
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->sides[0].front(), cv::Point2d(15, 10));
    EXPECT_EQ(corner->sides[3].back(), cv::Point2d(15, 10));
    EXPECT_EQ(corner->sides[1], Square(8).sides[1]);

    // The bottom (side 2 in corner order, from slot 0 to slot 2) moved down.
    const std::optional<PageEdges> side =
        edges.Dragged(slots, 4 + 2, {{0, PointF{90, 96}}, {2, PointF{10, 96}}});
    ASSERT_TRUE(side);
    EXPECT_EQ(side->sides[2][1], cv::Point2d(50, 96));
    EXPECT_EQ(side->sides[0], Square(8).sides[0]);
}
