// The layout of lines of text: which way they run, and which way up they
// are by their ascenders, on real handwriting (tests/data/ocr) and on lines
// drawn in code.
#include "ocr/LineLayout.h"
#include "ocr/OrientationFinder.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

cv::Mat Fixture(const std::string& name) {
    return cv::imread(std::string(ZARQUENT_TEST_DATA) + "/" + name, cv::IMREAD_GRAYSCALE);
}

// Lines of capitals and digits only, as a receipt prints them, at 150
// pixels per inch: nothing rises above or hangs below them.
cv::Mat CapitalLines() {
    cv::Mat page(1754, 1240, CV_8UC1, cv::Scalar(255));
    for (int line = 0; line < 14; ++line) {
        std::string text = "ITEM ";
        text += std::to_string(1000 + 37 * line);
        text += " TOTAL 12.50";
        cv::putText(page, text, {120, 200 + 70 * line}, cv::FONT_HERSHEY_SIMPLEX, 1.3, 0, 3,
                    cv::LINE_AA);
    }
    return page;
}

TEST(LineLayout, LinesAcrossThePageAreNotSidewaysAndTurnedAQuarterTheyAre) {
    for (const char* name : {"ocr/handwriting-dense-bw.png", "ocr/printed-letter-bw.png",
                             "ocr/handwriting-page-bw.png"}) {
        SCOPED_TRACE(name);
        const cv::Mat page = Fixture(name);
        ASSERT_FALSE(page.empty());
        for (int turned = 0; turned < 4; ++turned) {
            SCOPED_TRACE(90 * turned);
            EXPECT_EQ(SidewaysLines(TurnedClockwise(page, turned), 150), turned % 2 == 1);
        }
    }
}

// A receipt's short lines in two columns make both profiles strong; its
// characters still find their neighbours along its lines.
TEST(LineLayout, CharactersOfShortLinesShowThemSidewaysAndUprightNot) {
    const struct {
        const char* name;
        cv::Mat page;
    } cases[] = {
        {"capitals and digits", CapitalLines()},
        {"a printed letter", Fixture("ocr/printed-letter-bw.png")},
        {"a packing list", Fixture("ocr/packing-list-bw.png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.page.empty());
        for (int turned = 0; turned < 4; ++turned) {
            SCOPED_TRACE(90 * turned);
            EXPECT_EQ(SidewaysCharacters(TurnedClockwise(c.page, turned), 150), turned % 2 == 1);
        }
    }
}

TEST(LineLayout, AscendersTellUprightFromUpsideDownButNotOfCapitals) {
    for (const char* name : {"ocr/handwriting-dense-bw.png", "ocr/printed-letter-bw.png"}) {
        SCOPED_TRACE(name);
        const cv::Mat page = Fixture(name);
        ASSERT_FALSE(page.empty());
        const auto upright = AscenderBalance(page, 150);
        const auto upsideDown = AscenderBalance(TurnedClockwise(page, 2), 150);
        ASSERT_TRUE(upright && upsideDown);
        EXPECT_GE(*upright, SureBalance);
        EXPECT_LE(*upsideDown, -SureBalance);
    }
    const auto capitals = AscenderBalance(CapitalLines(), 150);
    ASSERT_TRUE(capitals);
    EXPECT_LT(std::abs(*capitals), SureBalance);
    // A blank page and a single line have no lines to tell by.
    EXPECT_FALSE(AscenderBalance(cv::Mat(1754, 1240, CV_8UC1, cv::Scalar(255)), 150));
}

// Where the orientation model is unsure, the layout turns handwriting lying
// sideways upright, and leaves it as it is upright or upside down.
TEST(LineLayout, HandwritingLyingSidewaysIsTurnedUpright) {
    OrientationFinder finder;
    const cv::Mat page = Fixture("ocr/handwriting-dense-bw.png");
    ASSERT_FALSE(page.empty());
    for (int turned : {1, 3}) {
        SCOPED_TRACE(90 * turned);
        EXPECT_EQ(finder.SidewaysTurns(TurnedClockwise(page, turned), 150), 4 - turned);
    }
    for (int turned : {0, 2}) {
        SCOPED_TRACE(90 * turned);
        EXPECT_FALSE(finder.SidewaysTurns(TurnedClockwise(page, turned), 150));
    }
}

} // namespace
