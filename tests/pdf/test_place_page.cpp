/*
 * Checks PlacePage, which turns a picture's pixel size and page options into a page size and the
 * picture's rectangle on it, all in points, and ParsePaperSize. Each row of the placement table
 * runs as its own named test and must match all six numbers. Two plain tests cover what is
 * refused, and one covers the names that are taken.
 */
#include "pdf/PdfDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

// One row of the table: expected holds the page's width and height, then the picture's x, y, width
// and height.
struct PlacementCase {
    const char* name;
    cv::Size pixels;
    PdfPageOptions options;
    PagePlacement expected;
};

// Lets googletest show a case by its name alone in messages.
void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.name;
}

class PlacePageTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(PlacePageTest, GivesThePageAndThePicturesPlaceInPoints) {
    const PlacementCase& c = GetParam();
    // A True page is the pixels over dpi in inches, at 72 points each: 2480 / 300 × 72 = 595.2. A
    // fixed paper fits the whole picture and centres it on the other axis. For example, 1000 ×
    // 2000 on A4 is 841.890 high, so 420.945 wide, with x = (595.276 − 420.945) / 2 = 87.165.
    const PagePlacement got = PlacePage(c.pixels, c.options);
    // Auto's edges: 1435 / 1000 is 1.46 % above A4's 1.41429 and takes A4. 1436 / 1000 is 1.54 %
    // above and keeps the true size, 1436 / 300 × 72 = 344.64 points wide.
    EXPECT_NEAR(got.pageWidth, c.expected.pageWidth, 1e-3);
    EXPECT_NEAR(got.pageHeight, c.expected.pageHeight, 1e-3);
    EXPECT_NEAR(got.x, c.expected.x, 1e-3);
    EXPECT_NEAR(got.y, c.expected.y, 1e-3);
    EXPECT_NEAR(got.width, c.expected.width, 1e-3);
    EXPECT_NEAR(got.height, c.expected.height, 1e-3);
}

// A4 is 595.276 x 841.890 points (long / short 1.41429), Letter 612 x 792
// (1.29412); Auto takes a paper within 1.5 % of its proportions.
// Expected: page width and height, then the picture's x, y, width, height.
const PlacementCase Placements[] = {
    {"TrueAt300", {2480, 3508}, {PaperSize::True, 300}, {595.2, 841.92, 0, 0, 595.2, 841.92}},
    {"TrueAt150", {300, 150}, {PaperSize::True, 150}, {144, 72, 0, 0, 144, 72}},
    {"A4PortraitCentredAcross",
     {1000, 2000},
     {PaperSize::A4, 300},
     {595.276, 841.890, 87.165, 0, 420.945, 841.890}},
    {"A4TurnedForALandscapePicture",
     {3000, 1000},
     {PaperSize::A4, 300},
     {841.890, 595.276, 0, 157.323, 841.890, 280.630}},
    {"LetterForASquare", {1000, 1000}, {PaperSize::Letter, 300}, {612, 792, 0, 90, 612, 612}},
    {"AutoA4Within",
     {1435, 1000},
     {PaperSize::Auto, 300},
     {841.890, 595.276, 0, 4.296, 841.890, 586.683}},
    {"AutoTrueJustBeyondA4",
     {1436, 1000},
     {PaperSize::Auto, 300},
     {344.64, 240, 0, 0, 344.64, 240}},
    {"AutoLetterWithin", {1000, 1275}, {PaperSize::Auto, 300}, {612, 792, 0, 5.85, 612, 780.3}},
    {"AutoTrueJustBeyondLetter",
     {1000, 1274},
     {PaperSize::Auto, 100},
     {720, 917.28, 0, 0, 720, 917.28}},
};

// The case's name becomes the test's, so each name must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Papers, PlacePageTest, testing::ValuesIn(Placements),
                         [](const testing::TestParamInfo<PlacementCase>& info) {
                             return info.param.name;
                         });

TEST(PlacePage, RefusesAPictureWithoutPixelsAndDpiThatIsNoPositiveNumber) {
    const struct {
        const char* why;
        cv::Size pixels;
        double dpi;
    } cases[] = {
        {"no width", {0, 10}, 300},
        {"negative height", {10, -1}, 300},
        {"zero dpi", {10, 10}, 0},
        {"negative dpi", {10, 10}, -72},
        {"dpi not a number", {10, 10}, std::numeric_limits<double>::quiet_NaN()},
        {"infinite dpi", {10, 10}, std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_THROW(PlacePage(c.pixels, {PaperSize::True, c.dpi}), std::invalid_argument);
    }
}

// PDF readers take pages of up to 200 inches a side: a page of the picture's
// own size beyond that is refused with the limit and the least dots per inch
// in the message; exactly 200 inches, and A4 or Letter at any dpi, are not.
TEST(PlacePage, RefusesAPageLongerThan200InchesAndNamesTheLeastDpi) {
    // 3508 pixels at 17.54 dpi are exactly 200 inches, or 14400 points, and are still placed.
    EXPECT_NEAR(PlacePage({2480, 3508}, {PaperSize::True, 17.54}).pageHeight, 14400, 0.1);
    EXPECT_NO_THROW(PlacePage({2480, 3508}, {PaperSize::A4, 1}));
    EXPECT_NO_THROW(PlacePage({2480, 3508}, {PaperSize::Auto, 1})); // A4's proportions
    for (const PaperSize paper : {PaperSize::True, PaperSize::Auto}) {
        try {
            // 3300 pixels at 1 dpi are 3300 inches. The least dpi is 3300 / 200 = 16.5, given as
            // 17. Under Auto, 3300 / 2460 = 1.342 is near neither paper, so the page is the true
            // size and is refused too.
            PlacePage({2460, 3300}, {paper, 1});
            ADD_FAILURE() << "a page of 3300 inches was placed";
        } catch (const std::invalid_argument& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("200 inches"), std::string::npos) << message;
            EXPECT_NE(message.find("at least 17 dots per inch"), std::string::npos) << message;
        }
    }
}

// Only the whole lower-case names match: capitals, other papers, a trailing space or a prefix all
// give std::nullopt.
TEST(ParsePaperSize, TakesTheFourNamesAndNothingElse) {
    EXPECT_EQ(ParsePaperSize("true"), PaperSize::True);
    EXPECT_EQ(ParsePaperSize("a4"), PaperSize::A4);
    EXPECT_EQ(ParsePaperSize("letter"), PaperSize::Letter);
    EXPECT_EQ(ParsePaperSize("auto"), PaperSize::Auto);
    for (const char* text : {"", "A4", "a5", "letter ", "legal", "tru"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParsePaperSize(text), std::nullopt);
    }
}

} // namespace
