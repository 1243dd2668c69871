// The sheet finder on a few real photographs (see tests/data/sheet/README.md):
// a printed puzzle whose frame is the outline, and pictures without a sheet.
#include "sheet/FindSheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

cv::Mat Fixture(const std::string& name) {
    const std::string path = std::string(ZARQUENT_TEST_DATA) + "/sheet/" + name;
    cv::Mat picture = cv::imread(path, cv::IMREAD_UNCHANGED);
    if (picture.empty())
        ADD_FAILURE() << "cannot read " << path;
    return picture;
}

std::vector<cv::Point2f> Points(const QuadF& quad) {
    std::vector<cv::Point2f> points;
    for (const PointF& p : quad.corners)
        points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    return points;
}

TEST(FindSheetOnPhotos, FramesThePuzzleOfANewspaperPage) {
    // The puzzle's grid, read off the picture by eye: its thick outer rule.
    const std::vector<cv::Point2f> grid{{72, 84}, {497, 73}, {521, 520}, {38, 513}};
    const std::optional<QuadF> quad = FindSheet(Fixture("sudoku-newspaper.png"));
    ASSERT_TRUE(quad.has_value());
    const std::vector<cv::Point2f> found = Points(*quad);
    // The outline holds the whole grid (its printed box may add the heading
    // and the instructions beside it) and not much of the page around it.
    for (const cv::Point2f& corner : grid)
        EXPECT_GE(cv::pointPolygonTest(found, corner, true), -4.0) << corner;
    EXPECT_LE(cv::contourArea(found), 1.35 * cv::contourArea(grid));
    // Quad order: top-left, top-right, bottom-right, bottom-left.
    EXPECT_LT(found[0].x, found[1].x);
    EXPECT_LT(found[1].y, found[2].y);
    EXPECT_GT(found[2].x, found[3].x);
}

TEST(FindSheetOnPhotos, FindsNothingWhereThereIsNoSheet) {
    for (const char* name : {"cameraman-no-sheet.png", "baboon-face-no-sheet.jpg",
                             "chessboard-pattern-no-outline.png"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(FindSheet(Fixture(name)).has_value());
    }
}

} // namespace
