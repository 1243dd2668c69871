// How a bent sheet's outline moves with its corners and sides.
#include "ui/OutlineCurves.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

namespace {

// A sheet 100 x 60 whose top bows up by 4 at its middle; the other sides
// straight, each a polyline from its corner to the next.
PageEdges Bowed() {
    PageEdges edges;
    edges.corners = {{{{0, 0}, {100, 0}, {100, 60}, {0, 60}}}};
    edges.sides[0] = {{0, 0}, {25, -3}, {50, -4}, {75, -3}, {100, 0}};
    edges.sides[1] = {{100, 0}, {100, 30}, {100, 60}};
    edges.sides[2] = {{100, 60}, {0, 60}};
    edges.sides[3] = {{0, 60}, {0, 30}, {0, 0}};
    edges.followed = {true, true, true, true};
    edges.picture = {200, 100};
    return edges;
}

} // namespace

TEST(OutlineCurves, HalfwayGoesByLengthNotByPoints) {
    EXPECT_LT(cv::norm(Halfway({{0, 0}, {10, 0}, {10, 30}}) - cv::Point2d(10, 10)), 1e-9);
    EXPECT_EQ(Halfway({{4, 5}}), cv::Point2d(4, 5));
    EXPECT_LT(cv::norm(Halfway(Bowed().sides[0]) - cv::Point2d(50, -4)), 1e-9);
}

TEST(OutlineCurves, ASideMovesWholeAndItsNeighboursBendToItsCorners) {
    const PageEdges before = Bowed();
    const cv::Point2d by(1, -6);
    const PageEdges after = MoveSide(before, 0, by);
    for (std::size_t i = 0; i < before.sides[0].size(); ++i)
        EXPECT_EQ(after.sides[0][i], before.sides[0][i] + by);
    EXPECT_EQ(after.corners.corners[0], (PointF{1, -6}));
    EXPECT_EQ(after.corners.corners[1], (PointF{101, -6}));
    EXPECT_EQ(after.corners.corners[2], before.corners.corners[2]);
    // The right side runs down from the moved corner, the left up to it.
    EXPECT_EQ(after.sides[1], (std::vector<cv::Point2d>{{101, -6}, {100.5, 27}, {100, 60}}));
    EXPECT_EQ(after.sides[3], (std::vector<cv::Point2d>{{0, 60}, {0.5, 27}, {1, -6}}));
    EXPECT_EQ(after.sides[2], before.sides[2]);
}

TEST(OutlineCurves, ACornerMovesAloneAndEachOfItsSidesBendsByItsShare) {
    const PageEdges after = MoveCorner(Bowed(), 2, {4, 8});
    EXPECT_EQ(after.corners.corners[2], (PointF{104, 68}));
    EXPECT_EQ(after.sides[1], (std::vector<cv::Point2d>{{100, 0}, {102, 34}, {104, 68}}));
    EXPECT_EQ(after.sides[2], (std::vector<cv::Point2d>{{104, 68}, {0, 60}}));
    EXPECT_EQ(after.sides[0], Bowed().sides[0]);
    EXPECT_EQ(after.sides[3], Bowed().sides[3]);
}
