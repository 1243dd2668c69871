#include "tests/detect/LiteralProbe.h"
#include "detect/CandidateLine.h"
#include "detect/DarkPlane.h"
#include "detect/ProbePairs.h"
#include "tests/detect/SyntheticPictures.h"
#include "detect/TBitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

TBitmap OneBit(const cv::Mat& binary) {
    TBitmap bitmap(binary);
    bitmap.SetPixelFormat(TPixelFormat::pf1bit);
    return bitmap;
}

// Where a walk samples, and how far across the walk a dark pixel still makes
// the sample dark.
struct WalkCase {
    const char* name;
    cv::Point first, second;
    bool alongX;   // walked along x (one sample per column), else along y
    int tolerance; // 1 for shallow and steep segments, 0 for vertical ones
    std::vector<cv::Point> samples;
};

TEST(SegmentCoverageTest, SamplesWhereTheWalkingRuleSays) {
    const WalkCase cases[] = {
        // Slope 0.5: 0.5 rounds to 0 and 1.5 to 2.
        {"shallow slope 0.5",
         {10, 10},
         {14, 12},
         true,
         1,
         {{10, 10}, {11, 10}, {12, 11}, {13, 12}, {14, 12}}},
        {"shallow given backwards",
         {14, 12},
         {10, 10},
         true,
         1,
         {{10, 10}, {11, 10}, {12, 11}, {13, 12}, {14, 12}}},
        {"diagonal is steep",
         {10, 10},
         {13, 13},
         false,
         1,
         {{10, 10}, {11, 11}, {12, 12}, {13, 13}}},
        {"steep slope 2",
         {10, 10},
         {12, 14},
         false,
         1,
         {{10, 10}, {10, 11}, {11, 12}, {12, 13}, {12, 14}}},
        {"vertical",
         {10, 14},
         {10, 10},
         false,
         0,
         {{10, 10}, {10, 11}, {10, 12}, {10, 13}, {10, 14}}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const double one = 100.0 / static_cast<double>(c.samples.size() - 1);
        // A single dark pixel moves across each sample: it counts exactly
        // within the tolerance of the sampled position.
        for (const cv::Point sample : c.samples) {
            for (int offset = -2; offset <= 2; ++offset) {
                cv::Mat picture = WhitePicture({30, 30});
                const cv::Point dark =
                    c.alongX ? sample + cv::Point(0, offset) : sample + cv::Point(offset, 0);
                picture.at<std::uint8_t>(dark) = 0;
                SCOPED_TRACE(testing::Message() << "dark pixel " << dark);
                const double expected = std::abs(offset) <= c.tolerance ? one : 0.0;
                EXPECT_EQ(
                    SegmentCoverage(OneBit(picture), c.first.x, c.first.y, c.second.x, c.second.y),
                    expected);
            }
        }
    }
}

struct GapCase {
    const char* name;
    int gapStart; // first light sample of the gap, counted from the walk's start
    int gapLength;
    double expected;
};

TEST(SegmentCoverageTest, ElevenLightSamplesInARowAreMeasuredTwelveGiveZero) {
    const GapCase cases[] = {
        {"11 in the middle", 20, 11, 80}, {"12 in the middle", 20, 12, 0},
        {"11 at the start", 0, 11, 80},   {"12 at the start", 0, 12, 0},
        {"12 at the end", 39, 12, 0},     {"none", 0, 0, 102},
    };
    for (const GapCase& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat picture = WhitePicture({11, 60});
        Fill(picture, {5, 0, 1, 51}, 0);
        Fill(picture, {5, c.gapStart, 1, c.gapLength}, 255);
        const TBitmap bitmap = OneBit(picture);
        EXPECT_EQ(SegmentCoverage(bitmap, 5, 0, 5, 50), c.expected);
        EXPECT_EQ(DarkPlane(bitmap).Passes(5, 50, 5, 0), c.expected > CoverageThreshold);
    }
}

TEST(SegmentCoverageTest, SpanFiftyPassesWithFortySixDarkSamplesNotFortyFive) {
    struct Case {
        int lightSamples;
        double expected;
    };
    for (const Case c : {Case{0, 102}, Case{5, 92}, Case{6, 90}}) {
        SCOPED_TRACE(testing::Message() << c.lightSamples << " light samples");
        cv::Mat picture = WhitePicture({80, 40});
        Fill(picture, {10, 20, 51, 1}, 0);
        for (int k = 0; k < c.lightSamples; ++k)
            picture.at<std::uint8_t>(20, 12 + 8 * k) = 255;
        const TBitmap bitmap = OneBit(picture);
        EXPECT_EQ(SegmentCoverage(bitmap, 10, 20, 60, 20), c.expected);
        EXPECT_EQ(DarkPlane(bitmap).Passes(10, 20, 60, 20), c.expected > CoverageThreshold);
    }
}

TEST(SegmentCoverageTest, EqualPointsGiveAllOrNothing) {
    cv::Mat picture = WhitePicture({8, 8});
    picture.at<std::uint8_t>(3, 4) = 0;
    const TBitmap bitmap = OneBit(picture);
    EXPECT_EQ(SegmentCoverage(bitmap, 4, 3, 4, 3), 100.0);
    EXPECT_EQ(SegmentCoverage(bitmap, 5, 3, 5, 3), 0.0);
    const DarkPlane plane(bitmap);
    EXPECT_TRUE(plane.Passes(4, 3, 4, 3));
    EXPECT_FALSE(plane.Passes(5, 3, 5, 3));
}

TEST(SegmentCoverageTest, NeighboursOutsideTheBitmapReadLight) {
    struct Case {
        const char* name;
        cv::Rect dark;
        cv::Point first, second;
        double expected;
    };
    const Case cases[] = {
        {"row 0 itself", {10, 0, 51, 1}, {10, 0}, {60, 0}, 102},
        {"below row 0", {10, 1, 51, 1}, {10, 0}, {60, 0}, 102},
        {"above the last row", {10, 38, 51, 1}, {10, 39}, {60, 39}, 102},
        {"nothing near row 0", {10, 2, 51, 1}, {10, 0}, {60, 0}, 0},
        {"right of column 0", {1, 0, 1, 40}, {0, 0}, {0, 39}, 0},
        // Samples on column 0 (y 0 to 5) see column 1 light and column -1
        // outside; those on column 1 (y 6 to 10) see the dark column 2.
        {"left of column 0", {2, 0, 1, 11}, {0, 0}, {1, 10}, 50},
        // 78.5 rounds to 78: samples on column 79 for y 0 to 4, 78 after.
        {"right of the last column", {77, 0, 1, 11}, {79, 0}, {78, 10}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat picture = WhitePicture({80, 40});
        Fill(picture, c.dark, 0);
        const TBitmap bitmap = OneBit(picture);
        EXPECT_EQ(SegmentCoverage(bitmap, c.first.x, c.first.y, c.second.x, c.second.y),
                  c.expected);
    }
}

// The fast decision against the measure itself, on random segments of
// pictures with lines, blobs and speckle, edges and corners included.
TEST(SegmentCoverageTest, FastDecisionEqualsTheMeasure) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> sizeOf(1, 90);
    int passed = 0, checked = 0;
    for (int picture = 0; picture < 120; ++picture) {
        const cv::Size size(sizeOf(random), sizeOf(random));
        std::uniform_int_distribution<int> xOf(0, size.width - 1), yOf(0, size.height - 1);
        cv::Mat image = WhitePicture(size);
        for (int k = 0; k < 4; ++k) {
            cv::line(image, {xOf(random), yOf(random)}, {xOf(random), yOf(random)}, cv::Scalar(0),
                     1 + k % 3, cv::LINE_8);
        }
        AddSpeckle(image, std::uniform_real_distribution<double>(0, 0.3)(random), random);
        const TBitmap bitmap = OneBit(image);
        // Reading the bitmap itself, dilated copies from the start, and the
        // switch from one to the other on the way.
        const DarkPlane planes[] = {DarkPlane(bitmap, INT64_MAX), DarkPlane(bitmap, 0),
                                    DarkPlane(bitmap)};
        for (int k = 0; k < 300; ++k) {
            const int x1 = xOf(random), y1 = yOf(random);
            // Mostly segments along a line, so that many pass.
            const bool along = k % 2 == 0;
            const int x2 =
                along ? std::clamp(x1 + (xOf(random) - x1) / 3, 0, size.width - 1) : xOf(random);
            const int y2 =
                along ? std::clamp(y1 + (yOf(random) - y1) / 3, 0, size.height - 1) : yOf(random);
            const bool expected = SegmentCoverage(bitmap, x1, y1, x2, y2) > CoverageThreshold;
            for (const DarkPlane& plane : planes) {
                ASSERT_EQ(plane.Passes(x1, y1, x2, y2), expected)
                    << size << " (" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")";
            }
            passed += expected;
            ++checked;
        }
    }
    // Both outcomes must be well represented for the comparison to mean much.
    EXPECT_GT(passed, checked / 20);
    EXPECT_LT(passed, checked - checked / 20);
}

// Long segments between the probe lines, as the candidate searches make
// them, drawn and then thinned so that their coverage lies near the
// threshold: the counted test against the measure. Spans divisible by four
// put samples exactly on halves.
TEST(SegmentCoverageTest, CountedProbePairsEqualTheMeasure) {
    std::mt19937 random(5150);
    int passed = 0, checked = 0;
    for (int picture = 0; picture < 60; ++picture) {
        const bool columns = picture % 2 == 0; // top and bottom, else left and right
        std::uniform_int_distribution<int> across(51, 90), along(130, 400);
        const cv::Size size = columns ? cv::Size(across(random), along(random))
                                      : cv::Size(along(random), across(random));
        const int length = columns ? size.height : size.width;
        const int centre = (columns ? size.width : size.height) / 2;
        const int first = centre - ProbeSpread, second = centre + ProbeSpread;
        const auto point = [&](int line, int at) {
            return columns ? cv::Point(line, at) : cv::Point(at, line);
        };
        std::uniform_int_distribution<int> position(0, length - 1);
        cv::Mat image = WhitePicture(size);
        std::vector<std::pair<cv::Point, cv::Point>> segments;
        for (int k = 0; k < 6; ++k) {
            // Spans of 64 or more, every other one a multiple of four.
            int i = std::uniform_int_distribution<int>(0, length - 65)(random);
            int j = std::uniform_int_distribution<int>(i + 64, length - 1)(random);
            if (k % 2 == 0)
                j -= (j - i) % 4;
            if (k % 3 == 0)
                std::swap(i, j);
            segments.push_back({point(first, i), point(second, j)});
            cv::line(image, point(first, i), point(second, j), cv::Scalar(0), 1 + k % 2,
                     cv::LINE_8);
        }
        // Thin the lines: drop dark pixels at a rate around what passing allows.
        std::bernoulli_distribution drop(std::uniform_real_distribution<double>(0.0, 0.3)(random));
        for (int y = 0; y < image.rows; ++y) {
            for (int x = 0; x < image.cols; ++x) {
                if (image.at<std::uint8_t>(y, x) == 0 && drop(random))
                    image.at<std::uint8_t>(y, x) = 255;
            }
        }
        const TBitmap bitmap = OneBit(image);
        // Counting from the first pair, on a plain and on a dilated plane.
        const DarkPlane plain(bitmap, INT64_MAX), dilated(bitmap, 0);
        const auto sides = columns ? ProbePairs::Sides::TopBottom : ProbePairs::Sides::LeftRight;
        const ProbePairs counted[] = {ProbePairs(plain, sides, 0, length - 1, 0),
                                      ProbePairs(dilated, sides, 0, length - 1, 0)};
        // The drawn segments, then any other pairs of probe pixels.
        for (int k = 0; k < 200; ++k) {
            const auto [a, b] =
                k < static_cast<int>(segments.size())
                    ? segments[static_cast<std::size_t>(k)]
                    : std::pair{point(first, position(random)), point(second, position(random))};
            const bool expected = SegmentCoverage(bitmap, a.x, a.y, b.x, b.y) > CoverageThreshold;
            for (const ProbePairs& pairs : counted) {
                ASSERT_EQ(pairs.Passes({a.x, a.y}, {b.x, b.y}), expected)
                    << size << " " << a << " to " << b;
            }
            passed += expected;
            ++checked;
        }
    }
    EXPECT_GT(passed, 100);
    EXPECT_LT(passed, checked / 2);
}

} // namespace
