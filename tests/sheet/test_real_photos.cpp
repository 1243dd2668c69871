// The sheet finder on a few real photographs (see tests/data/sheet/README.md):
// phone photos of documents with their corners marked by hand, a printed
// puzzle whose frame is the outline, and pictures without a sheet.
#include "sheet/FindSheet.h"
#include "tests/sheet/PhotoCases.h"
#include "tests/sheet/PhotoSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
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
    std::vector<std::string> names{"cameraman-no-sheet.png", "baboon-face-no-sheet.jpg",
                                   "chessboard-pattern-no-outline.png"};
    // Things, buildings, rooms and textures, each with four lines that look
    // like a sheet's sides.
    const std::filesystem::path nothing = std::string(ZARQUENT_TEST_DATA) + "/sheet/nothing";
    for (const auto& entry : std::filesystem::directory_iterator(nothing))
        names.push_back("nothing/" + entry.path().filename().string());
    ASSERT_GE(names.size(), 15u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::optional<QuadF> found = FindSheet(Fixture(name));
        EXPECT_FALSE(found.has_value());
    }
}

// What each phone photo shows, and how far its corners may lie from the marked
// ones, in percent of the picture's diagonal: the marks are good to about 0.1%
// on sharp corners, and a wavy sheet's corners from lines through its sides
// may differ from them by 2%.
struct PhoneCase {
    const char* file;
    const char* shows;
    double tolerance;
};

constexpr PhoneCase PhoneCases[] = {
    {"bre_page01.jpg", "a wavy sheet with lifted corners on grained wood", 2.0},
    {"bre_page02.jpg",
     "grey paper on a pink board, alike in brightness, a drawn box inside, a lifted side's shadow",
     2.0},
    {"bre_test5.jpg", "a sheet on dark patterned cloth, a dog-eared corner, a bowed side", 1.0},
    {"tony_a4-on-white-background.jpg",
     "white on white, the desk's edge against the floor running on from a side", 1.0},
    {"tony_holding-with-a-hand.jpg", "a card held in a hand over a keyboard and cables", 1.0},
    {"tony_inner-lines-dark-background.jpg", "a card with a dark stripe along one side", 1.0},
    {"tony_inner-table-on-dark-background.jpg", "a form whose table rules run near its edges", 0.5},
    {"tony_low-contrast.jpg", "a curled white receipt with a torn edge on a white desk", 1.5},
};

TEST(FindSheetOnPhotos, FindsThePapersEdgeInPhonePhotos) {
    const std::string folder = std::string(ZARQUENT_TEST_DATA) + "/sheet/photos";
    const std::vector<PhotoCase> marked = ReadPhotoCases(folder);
    ASSERT_EQ(marked.size(), std::size(PhoneCases));
    for (const PhoneCase& want : PhoneCases) {
        SCOPED_TRACE(std::string(want.file) + ": " + want.shows);
        const auto row = std::find_if(marked.begin(), marked.end(),
                                      [&](const PhotoCase& c) { return c.file == want.file; });
        ASSERT_NE(row, marked.end());
        ASSERT_TRUE(row->outline.has_value());
        const cv::Mat picture = cv::imread(folder + "/" + want.file, cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(picture.empty());
        const std::optional<QuadF> found = FindSheet(picture);
        ASSERT_TRUE(found.has_value());
        EXPECT_GE(QuadOverlap(*found, *row->outline), 0.95);
        const double diagonal = std::hypot(picture.cols, picture.rows);
        EXPECT_LE(100 * LargestCornerError(*found, *row->outline) / diagonal, want.tolerance);
    }
}

} // namespace
