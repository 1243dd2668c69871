// The orientation search on real pages (tests/data/ocr, black-and-white
// copies of straightened phone photos) and on printed Chinese, each turned
// by every quarter.
#include "ocr/OrientationFinder.h"

#include "tests/ocr/PrintedText.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// One engine for the whole suite, as each worker keeps one.
class FindOrientation : public testing::Test {
  protected:
    // The finder is built once before the first test and destroyed after the last; every TEST_F
    // reaches it through s_finder.
    static void SetUpTestSuite() { s_finder = std::make_unique<OrientationFinder>(); }
    static void TearDownTestSuite() { s_finder.reset(); }
    static std::unique_ptr<OrientationFinder> s_finder;
};
std::unique_ptr<OrientationFinder> FindOrientation::s_finder;

cv::Mat Fixture(const std::string& name) {
    return cv::imread(std::string(ZARQUENT_TEST_DATA) + "/" + name, cv::IMREAD_GRAYSCALE);
}

// Lines of Chinese prose, 12 points at 150 pixels per inch, black on white.
cv::Mat ChinesePage() {
    TextPrinter printer;
    cv::Mat colour(1754, 1240, CV_8UC3, cv::Scalar::all(255));
    const char* lines[] = {"文档扫描后生成可以搜索的页面，每个词都放在图片上对应的位置。",
                           "拍照时纸张常常横放在桌上，文字就从下往上或从上往下排列。",
                           "程序先找出文字的方向，再把页面转正，然后保存和识别。",
                           "没有文字的照片和图画保持原样，不会被随意转动。"};
    // Four repeats of four lines give 16 lines with an em of 25 pixels, spaced 60 apart from y 150
    // down to y 1050.
    for (int repeat = 0; repeat < 4; ++repeat)
        for (int k = 0; k < 4; ++k)
            printer.Print(colour, lines[k], {100, 150 + 60 * (4 * repeat + k)}, 25);
    cv::Mat grey, page;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    // Thresholding makes the drawn page bilevel like the black-and-white fixtures.
    cv::threshold(grey, page, 127, 255, cv::THRESH_BINARY);
    return page;
}

// A page turned clockwise by `turned` quarters needs (4 - turned) % 4 further clockwise quarters
// to stand upright. For example, turned 1 needs 3, and turned 0 needs 0 rather than 4. Every
// answer must also reach SureOrientation.
TEST_F(FindOrientation, PrintTurnedByAnyQuarterIsTurnedBackUpright) {
    const struct {
        const char* name;
        cv::Mat page;
    } cases[] = {
        {"a printed letter", Fixture("ocr/printed-letter-bw.png")},
        {"a packing list with ruled tables", Fixture("ocr/packing-list-bw.png")},
        {"Chinese prose", ChinesePage()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.page.empty());
        for (int turned = 0; turned < 4; ++turned) {
            SCOPED_TRACE(90 * turned);
            const TextOrientation found = s_finder->Find(TurnedClockwise(c.page, turned), 150);
            EXPECT_EQ(found.quarterTurns, (4 - turned) % 4);
            EXPECT_GE(found.confidence, SureOrientation);
        }
    }
}

TEST_F(FindOrientation, HandwritingIsTurnedRightOrLeftAsItIs) {
    // The model knows print; of handwriting it is often unsure, and then the
    // page must stay as it is rather than be turned the wrong way.
    for (const char* name : {"ocr/handwriting-dense-bw.png", "ocr/handwriting-page-bw.png"}) {
        SCOPED_TRACE(name);
        const cv::Mat page = Fixture(name);
        ASSERT_FALSE(page.empty());
        for (int turned = 0; turned < 4; ++turned) {
            SCOPED_TRACE(90 * turned);
            // Either no turn or the correct turn passes; any other non-zero turn fails.
            const int turns = s_finder->Find(TurnedClockwise(page, turned), 150).quarterTurns;
            EXPECT_TRUE(turns == 0 || turns == (4 - turned) % 4) << turns;
        }
    }
}

// Whatever the starting quarter, a picture without text must get 0 quarter turns.
TEST_F(FindOrientation, PicturesWithoutTextStayAsTheyAre) {
    const struct {
        const char* name;
        cv::Mat picture;
    } cases[] = {
        {"blank paper", cv::Mat(1754, 1240, CV_8UC1, cv::Scalar(255))},
        {"a cameraman", Fixture("sheet/cameraman-no-sheet.png")},
        {"a coffee cup", Fixture("sheet/nothing/coffee-cup-no-sheet.jpg")},
        {"a house front", Fixture("sheet/nothing/house-front-no-sheet.jpg")},
        {"a sudoku in a newspaper", Fixture("sheet/sudoku-newspaper.png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.picture.empty());
        for (int turned = 0; turned < 4; ++turned) {
            SCOPED_TRACE(90 * turned);
            EXPECT_EQ(s_finder->Find(TurnedClockwise(c.picture, turned), 150).quarterTurns, 0);
        }
    }
}

// A ppi of zero or below must throw invalid_argument rather than return an orientation.
TEST_F(FindOrientation, RefusesAPpiThatIsNotPositive) {
    const cv::Mat page(100, 100, CV_8UC1, cv::Scalar(255));
    EXPECT_THROW(s_finder->Find(page, 0), std::invalid_argument);
    EXPECT_THROW(s_finder->Find(page, -300), std::invalid_argument);
}

// The picture is 3 wide and 2 high, with only its top-left pixel set. One clockwise quarter gives
// a 2 by 3 picture with the mark at x 1, y 0, the top right. Two quarters put it at (2,1) and
// three at (0,2). Four acts as zero, and -1 acts as three.
TEST(TurnedClockwise, MovesTheTopLeftCornerRoundTheCornersClockwise) {
    cv::Mat picture(2, 3, CV_8UC1, cv::Scalar(0));
    picture.at<unsigned char>(0, 0) = 255;
    const struct {
        int quarters;
        cv::Size size;
        cv::Point marked;
    } cases[] = {{0, {3, 2}, {0, 0}}, {1, {2, 3}, {1, 0}}, {2, {3, 2}, {2, 1}},
                 {3, {2, 3}, {0, 2}}, {4, {3, 2}, {0, 0}}, {-1, {2, 3}, {0, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quarters);
        const cv::Mat turned = TurnedClockwise(picture, c.quarters);
        ASSERT_EQ(turned.size(), c.size);
        EXPECT_EQ(turned.at<unsigned char>(c.marked), 255);
        // Exactly one set pixel shows that turning moves pixels without blending them.
        EXPECT_EQ(cv::countNonZero(turned), 1);
    }
}

} // namespace
