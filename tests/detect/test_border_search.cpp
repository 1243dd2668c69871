/*
 * Tests the border search on 1-bit bitmaps. Two geometry pieces are checked first: line slopes and
 * line intersections, including the nearly parallel cutoff and results too large for 32 bits. Then
 * come the four candidate-line searches that probe from each edge inward, and FindBorderCorners,
 * which combines their lines into a quad or finds nothing. Each fast search is compared with its
 * Literal counterpart run with an unlimited Budget, so the two must agree case by case. The test
 * pictures are white with dark lines drawn and are converted by OneBit.
 */
#include "detect/BorderSearch.h"
#include "detect/CandidateLine.h"
#include "detect/CandidateSearch.h"
#include "detect/LineGeometry.h"
#include "detect/CornerSearch.h"
#include "tests/detect/DetectPrinters.h"
#include "core/Errors.h"
#include "tests/detect/LiteralSearch.h"
#include "tests/detect/SyntheticPictures.h"
#include "detect/TBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#include <opencv2/core.hpp>

namespace {

// The candidate searches reject any other format, as the last test shows.
TBitmap OneBit(const cv::Mat& binary) {
    TBitmap bitmap(binary);
    bitmap.SetPixelFormat(TPixelFormat::pf1bit);
    return bitmap;
}

// Wraps a Literal search, which needs a Budget, so that it is called like the fast ones with a
// fresh unlimited budget.
std::vector<CandidateLine> LiteralLines(
    const TBitmap& bitmap,
    const std::function<std::vector<CandidateLine>(const TBitmap&, Literal::Budget&)>& search) {
    Literal::Budget unlimited;
    return search(bitmap, unlimited);
}

TEST(LineThroughTest, VerticalLinesGetTheVerticalSlopeThroughTheirFirstPoint) {
    // Equal x values give slope 99999. The intercept still passes through the first point: 3 − 2 ×
    // 99999.
    const LineForm vertical = LineThrough(2, 3, 2, 10);
    EXPECT_EQ(vertical.slope, 99999.0);
    EXPECT_EQ(vertical.intercept, 3 - 2 * 99999.0);
    // Points 50 apart in x and 1 in y give a slope of 1/50.
    const LineForm tilted = LineThrough(175, 30, 225, 31);
    EXPECT_EQ(tilted.slope, 1.0 / 50);
    EXPECT_EQ(tilted.intercept, 30 - 175 * (1.0 / 50));
}

struct IntersectCase {
    const char* name;
    CandidateLine first, second;
    std::optional<TPoint> expected;
};

// Slopes 1 and 1.4 differ by 0.4, which gives no point. Slopes 1 and 1.5 differ by exactly 0.5 and
// meet: y = x and y = 5 + 1.5x give x = −10.
TEST(IntersectLinesTest, MeetsUnlessTheSlopesDifferByLessThanAHalf) {
    const IntersectCase cases[] = {
        {"horizontal and vertical", {0, 0, 10, 0}, {5, 0, 5, 10}, TPoint{5, 0}},
        {"slopes 1 and 1.4", {0, 0, 10, 10}, {0, 5, 10, 19}, std::nullopt},
        {"slopes 1 and 1.5, exactly 0.5 apart", {0, 0, 10, 10}, {0, 5, 10, 20}, TPoint{-10, -10}},
        {"two verticals", {3, 0, 3, 9}, {7, 0, 7, 9}, std::nullopt},
        // X = 2.5 and Y = 2.5 round to the even neighbour 2.
        {"halves go to even", {0, 0, 2, 2}, {0, 5, 2, 3}, TPoint{2, 2}},
        // Y from the unrounded X = 1.5: 1.5 * 3 = 4.5 rounds to 4, not 2 * 3.
        {"Y from the unrounded quotient", {0, 0, 1, 3}, {0, 3, 1, 4}, TPoint{2, 4}},
    };
    for (const IntersectCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IntersectLines(c.first, c.second), c.expected);
        // The coordinate overload must agree with the CandidateLine overload in every case.
        EXPECT_EQ(IntersectLines(c.first.x1, c.first.y1, c.first.x2, c.first.y2, c.second.x1,
                                 c.second.y1, c.second.x2, c.second.y2),
                  c.expected);
    }
}

TEST(IntersectLinesTest, BeyondThirtyTwoBitsThrowsAndTheCornerTestSeesItOutside) {
    // Slopes 0 and 0.5 meet at X = -4e9.
    const CandidateLine flat{0, 0, 1, 0};
    // Slope 0.5 and intercept 2e9 meet y = 0 at x = −4e9, which lies outside the 32-bit range.
    const CandidateLine far{0, 2000000000, 2, 2000000001};
    EXPECT_THROW(IntersectLines(flat, far), InvalidOpError);
    constexpr std::int32_t huge = std::numeric_limits<std::int32_t>::max();
    // Even with the widest bounds, the overflowing intersection counts as outside instead of
    // throwing.
    EXPECT_EQ(IntersectionInside(flat, far, huge, huge), std::nullopt);
    // A point is inside only while x stays below the width bound: x = 5 passes with 6 and fails
    // with 5.
    EXPECT_EQ(IntersectionInside(CandidateLine{0, 0, 10, 0}, CandidateLine{5, 0, 5, 10}, 6, 1),
              (TPoint{5, 0}));
    EXPECT_EQ(IntersectionInside(CandidateLine{0, 0, 10, 0}, CandidateLine{5, 0, 5, 10}, 5, 1),
              std::nullopt);
}

struct BoundsCase {
    int size;     // H for a horizontal line, W for a vertical one
    int position; // its row or column
    bool vertical;
    bool inFirst;  // among the top (left) lines
    bool inSecond; // among the bottom (right) lines
};

// Top and left searches cover positions 0 to size / 2, and bottom and right cover size / 2 to the
// end. So for size 100 or 101, position 50 is in both and 51 is only in the second.
TEST(CandidateSearchTest, ProbesFromEachEdgeToTheMiddleBothIncluded) {
    const BoundsCase cases[] = {
        {100, 0, false, true, false},   {100, 50, false, true, true},
        {100, 51, false, false, true},  {100, 99, false, false, true},
        {101, 50, false, true, true},   {101, 51, false, false, true},
        {101, 100, false, false, true}, {100, 0, true, true, false},
        {100, 50, true, true, true},    {100, 51, true, false, true},
        {101, 100, true, false, true},  {101, 51, true, false, true},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.vertical ? "W = " : "H = ") << c.size << ", line at " << c.position);
        // The other side is 120 long, so the expected candidate runs 25 either side of its middle,
        // from 35 to 85.
        const int other = 120;
        cv::Mat picture =
            WhitePicture(c.vertical ? cv::Size(c.size, other) : cv::Size(other, c.size));
        if (c.vertical) {
            Fill(picture, {c.position, 0, 1, other}, 0);
        } else {
            Fill(picture, {0, c.position, other, 1}, 0);
        }
        const TBitmap bitmap = OneBit(picture);
        const int p = c.position;
        const CandidateLine line = c.vertical ? CandidateLine{p, other / 2 - 25, p, other / 2 + 25}
                                              : CandidateLine{other / 2 - 25, p, other / 2 + 25, p};
        using Lines = std::vector<CandidateLine>;
        const Lines none, just{line};
        const Lines first = c.vertical ? LeftLines(bitmap) : TopLines(bitmap);
        const Lines second = c.vertical ? RightLines(bitmap) : BottomLines(bitmap);
        EXPECT_EQ(first, c.inFirst ? just : none);
        EXPECT_EQ(second, c.inSecond ? just : none);
        // The literal searches must return the same lists, in the same order.
        EXPECT_EQ(first, LiteralLines(bitmap, c.vertical ? Literal::LeftLines : Literal::TopLines));
        EXPECT_EQ(second,
                  LiteralLines(bitmap, c.vertical ? Literal::RightLines : Literal::BottomLines));
    }
}

// The outline of a white 400 x 300 picture, two pixels wide, outer edge on
// rows 30 and 271 and columns 40 and 361.
cv::Mat Outline400x300() {
    cv::Mat picture = WhitePicture({400, 300});
    DrawOutline(picture, {cv::Point{41, 31}, {360, 31}, {360, 270}, {41, 270}}, 1);
    DrawOutline(picture, {cv::Point{40, 30}, {361, 30}, {361, 271}, {40, 271}}, 1);
    return picture;
}

TEST(BorderSearchTest, OutlineGivesItsOuterCorners) {
    const TBitmap bitmap = OneBit(Outline400x300());
    using Lines = std::vector<CandidateLine>;
    // Probes at columns 175 and 225 (200 ± 25) meet dark rows 30 and 31, and every pairing of them
    // passes. Row 30 at the first probe comes first.
    EXPECT_EQ(
        TopLines(bitmap),
        (Lines{{175, 30, 225, 30}, {175, 30, 225, 31}, {175, 31, 225, 30}, {175, 31, 225, 31}}));
    // Each search lists its outermost line first: row 271, column 40 and column 361. The vertical
    // probes sit on rows 125 and 175.
    EXPECT_EQ(BottomLines(bitmap).front(), (CandidateLine{175, 271, 225, 271}));
    EXPECT_EQ(LeftLines(bitmap).front(), (CandidateLine{40, 125, 40, 175}));
    EXPECT_EQ(RightLines(bitmap).front(), (CandidateLine{361, 125, 361, 175}));

    const Quad expected{{TPoint{40, 30}, {361, 30}, {361, 271}, {40, 271}}};
    TBitmap fast(Outline400x300());
    // The fast search takes an 8-bit bitmap and leaves it converted to 1-bit, as the next check
    // shows.
    EXPECT_EQ(FindBorderCorners(fast), expected);
    EXPECT_EQ(fast.PixelFormat(), TPixelFormat::pf1bit);
    TBitmap literal(Outline400x300());
    Literal::Budget unlimited;
    EXPECT_EQ(Literal::FindBorderCorners(literal, unlimited), expected);
}

TEST(BorderSearchTest, CornersOnTheFirstPointsOfTheirLines) {
    // A frame along the edges of a 51 x 51 picture: the top-left corner is the
    // first point of the top line, a segment of one sample.
    cv::Mat picture = WhitePicture({51, 51});
    // At 51 × 51 the frame lies on the picture's edges, and each corner lands on the first point
    // of its lines.
    DrawOutline(picture, {cv::Point{0, 0}, {50, 0}, {50, 50}, {0, 50}}, 1);
    const Quad expected{{TPoint{0, 0}, {50, 0}, {50, 50}, {0, 50}}};
    TBitmap fast(picture);
    EXPECT_EQ(FindBorderCorners(fast), expected);
    TBitmap literal(picture);
    Literal::Budget unlimited;
    EXPECT_EQ(Literal::FindBorderCorners(literal, unlimited), expected);
}

TEST(BorderSearchTest, NoBorderInBlankBrokenOrTooSmallPictures) {
    cv::Mat broken = Outline400x300();
    // Clearing columns 30–59 and rows 200–289 breaks the left edge and the bottom edge near their
    // shared corner.
    Fill(broken, {30, 200, 30, 90}, 255); // the bottom-left corner cut away
    cv::Mat tooNarrow = WhitePicture({50, 300});
    DrawOutline(tooNarrow, {cv::Point{0, 0}, {49, 0}, {49, 299}, {0, 299}}, 3);
    // Transposing the 50-wide picture gives the 50-high case with the same frame.
    const cv::Mat tooLow = tooNarrow.t();
    for (const auto& [name, picture] : {std::pair{"white", WhitePicture({400, 300})},
                                        {"broken corner", broken},
                                        {"50 wide", tooNarrow},
                                        {"50 high", tooLow}}) {
        SCOPED_TRACE(name);
        TBitmap fast(picture);
        EXPECT_EQ(FindBorderCorners(fast), std::nullopt);
        TBitmap literal(picture);
        Literal::Budget unlimited;
        EXPECT_EQ(Literal::FindBorderCorners(literal, unlimited), std::nullopt);
    }
}

TEST(BorderSearchTest, CandidateSearchesWantAOneBitBitmap) {
    const TBitmap grey(WhitePicture({60, 60}));
    // An 8-bit bitmap is rejected with invalid_argument before any probing.
    EXPECT_THROW(TopLines(grey), std::invalid_argument);
}

} // namespace
