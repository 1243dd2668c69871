#include "detect/BorderSearch.h"
#include "detect/CandidateLine.h"
#include "detect/CandidateSearch.h"
#include "detect/DetectBorder.h"
#include "tests/detect/DetectPrinters.h"
#include "tests/detect/LiteralSearch.h"
#include "tests/detect/SyntheticPictures.h"
#include "detect/TBitmap.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// The literal search may spend this many coverage measurements on one
// picture; the pictures are made small enough to stay well within it.
constexpr std::uint64_t LiteralCalls = 400000;

struct Picture {
    std::string name;
    cv::Mat binary; // 0 and 255
};

class PictureMaker {
  public:
    explicit PictureMaker(std::uint32_t seed, int smallestSide = 51, int largestSide = 140)
        : m_random(seed), m_smallestSide(smallestSide), m_largestSide(largestSide) {}

    int Between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }
    double Real(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(m_random);
    }
    std::mt19937& Random() { return m_random; }

    cv::Size AnySize() {
        return {Between(m_smallestSide, m_largestSide), Between(m_smallestSide, m_largestSide)};
    }

    Corners Frame(cv::Size size) {
        const double margin = Real(0, std::min(size.width, size.height) / 5.0);
        return TiltedFrame(size, margin, Real(-0.12, 0.12), Real(0, 6), m_random);
    }

    Picture Make(int kind) {
        const cv::Size size = AnySize();
        cv::Mat picture = WhitePicture(size);
        const Corners frame = Frame(size);
        switch (kind) {
        case 0: // thin frame, tilted and in perspective
            DrawOutline(picture, frame, Between(1, 2));
            return {"thin frame", picture};
        case 1: // thick frame
            DrawOutline(picture, frame, Between(3, 5));
            return {"thick frame", picture};
        case 2: // a ruled table
            DrawOutline(picture, frame, Between(1, 3));
            DrawRules(picture, frame, Between(2, 4), Between(2, 4), 1);
            return {"ruled grid", picture};
        case 3: // speckle over a frame, or alone
            if (Between(0, 1))
                DrawOutline(picture, frame, Between(1, 3));
            AddSpeckle(picture, Real(0.02, 0.6), m_random);
            return {"noise", picture};
        case 4: // text-like clutter in and around a frame
            DrawOutline(picture, frame, Between(1, 2));
            AddText(picture, {0, 0, size.width, size.height}, Between(2, 8), Real(0.2, 0.5),
                    m_random);
            return {"text clutter", picture};
        case 5: { // a frame on the edges: row 0, the last column, or all of them
            const int right = size.width - 1, bottom = size.height - 1;
            const Corners edges{cv::Point{Between(0, 3), 0},
                                {right, Between(0, 3)},
                                {right - Between(0, 3), bottom},
                                {0, bottom - Between(0, 3)}};
            DrawOutline(picture, edges, Between(1, 3));
            return {"frame on the edges", picture};
        }
        case 6: { // a frame with a corner or a stretch cut away
            DrawOutline(picture, frame, Between(1, 3));
            const cv::Point corner = frame[static_cast<std::size_t>(Between(0, 3))];
            const int r = Between(2, 20);
            Fill(picture, {corner.x - r, corner.y - r, 2 * r, 2 * r}, 255);
            return {"broken corner", picture};
        }
        case 7: { // solid dark patches, which make long candidate lists
            DrawOutline(picture, frame, Between(1, 2));
            for (int k = Between(1, 3); k > 0; --k) {
                Fill(picture,
                     {Between(0, size.width), Between(0, size.height), Between(2, 30),
                      Between(2, 30)},
                     0);
            }
            return {"dark patches", picture};
        }
        default: { // a table that stops short of one corner
            DrawOutline(picture, frame, 1);
            DrawRules(picture, frame, 3, 3, 1);
            Fill(
                picture,
                {0, size.height / 2 + Between(5, 20), size.width / 2 - Between(5, 20), size.height},
                255);
            return {"grid short of the bottom left", picture};
        }
        }
    }

  private:
    std::mt19937 m_random;
    int m_smallestSide;
    int m_largestSide;
};

// Both searches on the same bitmap: the same candidate lists in the same
// order, and the same corners or the same failure.
struct Outcome {
    bool compared = false;
    bool found = false;
};

Outcome Compare(const Picture& picture) {
    SCOPED_TRACE(testing::Message() << picture.name << " " << picture.binary.size());
    TBitmap fast(picture.binary);
    const std::optional<Quad> fastResult = FindBorderCorners(fast);

    TBitmap literal(picture.binary);
    Literal::Budget budget(LiteralCalls);
    std::optional<Quad> literalResult;
    try {
        literalResult = Literal::FindBorderCorners(literal, budget);
    } catch (const Literal::Budget::Exhausted&) {
        ADD_FAILURE() << "the literal search ran out of its budget; make the picture simpler";
        return {};
    }
    EXPECT_EQ(fastResult, literalResult);
    EXPECT_EQ(TopLines(literal), Literal::TopLines(literal, budget));
    EXPECT_EQ(LeftLines(literal), Literal::LeftLines(literal, budget));
    EXPECT_EQ(RightLines(literal), Literal::RightLines(literal, budget));
    EXPECT_EQ(BottomLines(literal), Literal::BottomLines(literal, budget));
    return {true, literalResult.has_value()};
}

TEST(DifferentialTest, FastSearchEqualsTheLiteralOneOnGeneratedPictures) {
    constexpr int Kinds = 9;
    constexpr int PerKind = 100;
    PictureMaker maker(7041);
    std::vector<int> found(Kinds), compared(Kinds);
    for (int round = 0; round < PerKind; ++round) {
        for (int kind = 0; kind < Kinds; ++kind) {
            const Outcome outcome = Compare(maker.Make(kind));
            compared[static_cast<std::size_t>(kind)] += outcome.compared;
            found[static_cast<std::size_t>(kind)] += outcome.found;
            if (testing::Test::HasFailure())
                return;
        }
    }
    // The pictures must give both outcomes often for the comparison to mean much.
    int totalFound = 0, total = 0;
    for (int kind = 0; kind < Kinds; ++kind) {
        totalFound += found[static_cast<std::size_t>(kind)];
        total += compared[static_cast<std::size_t>(kind)];
    }
    EXPECT_GT(totalFound, total / 4);
    EXPECT_LT(totalFound, total - total / 4);
}

TEST(DifferentialTest, FourHundredByThreeHundredOutlineAndItsTiltedVariants) {
    PictureMaker maker(99);
    for (int k = 0; k < 12; ++k) {
        cv::Mat picture = WhitePicture({400, 300});
        const Corners frame = k == 0 ? Corners{cv::Point{40, 30}, {361, 30}, {361, 271}, {40, 271}}
                                     : TiltedFrame({400, 300}, 35, maker.Real(-0.2, 0.2),
                                                   maker.Real(0, 15), maker.Random());
        DrawOutline(picture, frame, 2);
        Compare({"400 x 300 outline", picture});
    }
}

// Sides of a few hundred pixels make probe segments long enough for the
// candidate search to count dark samples run by run instead of walking them.
TEST(DifferentialTest, FastSearchEqualsTheLiteralOneOnLargerPictures) {
    PictureMaker maker(5309, 300, 480);
    for (int round = 0; round < 6; ++round) {
        for (int kind : {0, 2, 3, 4, 7, 8}) {
            Compare(maker.Make(kind));
            if (testing::Test::HasFailure())
                return;
        }
    }
}

TEST(DifferentialTest, ThroughTheThresholdOfPhotoLikePictures) {
    PictureMaker maker(3);
    int found = 0;
    for (int k = 0; k < 24; ++k) {
        const cv::Size size(maker.Between(60, 160), maker.Between(60, 160));
        const cv::Mat grey =
            SheetOnTexture(size, maker.Frame(size), maker.Between(1, 3), maker.Random());
        found += Compare({"photo-like", BinaryPicture(grey, "generated")}).found;
    }
    EXPECT_GT(found, 0);
}

} // namespace
