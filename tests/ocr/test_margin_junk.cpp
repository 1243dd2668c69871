/*
 * Tests the step that prepares a page for recognition and the filter that drops words found near a
 * page's edges. MakePage prints two lines on white, keeps a thresholded clean copy, and then draws
 * chosen kinds of dark clutter around the text. RecognitionPicture must whiten that clutter and
 * leave the text area equal to the clean copy. IsMarginJunk is checked word by word from its text,
 * box, confidence and page size. A shared Recogniser then reads each cluttered page to show that
 * every word box lies inside the text area.
 */
#include "ocr/MarginJunk.h"
#include "ocr/Recogniser.h"

#include "tests/ocr/PrintedText.h"
#include "tests/support/ImageCompare.h"

#include <memory>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

// What a straightened photo shows beyond its sheet, after the Bw filter.
enum Surroundings : unsigned {
    // The values are separate bits, so cases combine them with | and MakePage tests each one with
    // &.
    CutCorner = 1, // the warp's black beyond a corner that the photo cut off
    DeskStrip = 2, // a strip of mottled desk along a side
    PaperEdge = 4, // the paper's edge just inside the page's, as a threshold breaks its shadow
};

struct SheetPage {
    cv::Mat page;      // one channel of 0 and 255
    cv::Mat clean;     // the same without the surroundings
    cv::Rect textArea; // where the words are
    std::string text;
};

// textArea is seeded with the first word's box and then grows as the union of every printed word's
// box, so it bounds the words of both lines.
SheetPage MakePage(unsigned surroundings) {
    const std::vector<std::string> lines = {"Nothing beyond the sheet is text.",
                                            "纸张以外的东西不是文字。"};
    TextPrinter printer;
    cv::Mat colour(600, 1500, CV_8UC3, cv::Scalar::all(255));
    SheetPage sheet;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        for (const PrintedWord& word :
             printer.Print(colour, lines[k], {150, 180 + 120 * int(k)}, 50))
            sheet.textArea = sheet.textArea.empty() ? word.box : sheet.textArea | word.box;
        sheet.text += lines[k] + "\n";
    }
    // Thresholding at 127 leaves only 0 and 255 in clean. page is then a deep copy, so the clutter
    // drawn below never reaches clean.
    cv::cvtColor(colour, sheet.clean, cv::COLOR_BGR2GRAY);
    cv::threshold(sheet.clean, sheet.clean, 127, 255, cv::THRESH_BINARY);
    sheet.page = sheet.clean.clone();
    cv::Mat& page = sheet.page;
    if (surroundings & CutCorner) {
        // A black triangle over the top-right corner, 270 pixels wide along the top and 240 deep
        // down the right side.
        const std::vector<cv::Point> corner = {{1230, 0}, {1500, 0}, {1500, 240}};
        cv::fillConvexPoly(page, corner, cv::Scalar(0));
    }
    if (surroundings & DeskStrip) {
        cv::Mat strip = page(cv::Rect(0, 0, 45, page.rows));
        // The fixed seed gives the same mottle on every run; about 70 in 100 pixels of the
        // 45-pixel left strip turn black.
        cv::RNG rng(7);
        for (int y = 0; y < strip.rows; ++y)
            for (int x = 0; x < strip.cols; ++x)
                strip.at<unsigned char>(y, x) = rng.uniform(0, 100) < 70 ? 0 : 255;
    }
    if (surroundings & PaperEdge) {
        // Dashes 45 pixels long, one every 70 down the right side at cols - 18, and 60 pixels
        // long, one every 90 along the bottom at rows - 10, make a broken edge. The last line is
        // one slightly slanted, unbroken stroke closer to the edge.
        for (int y = 20; y < page.rows - 40; y += 70)
            cv::line(page, {page.cols - 18, y}, {page.cols - 18, y + 45}, cv::Scalar(0), 4);
        for (int x = 60; x < page.cols - 100; x += 90)
            cv::line(page, {x, page.rows - 10}, {x + 60, page.rows - 10}, cv::Scalar(0), 4);
        // Where the threshold saw the whole shadow.
        cv::line(page, {page.cols - 9, 10}, {page.cols - 11, page.rows - 30}, cv::Scalar(0), 3);
    }
    return sheet;
}

TEST(RecognitionPicture, WhitensWhatLiesBeyondTheSheetAndKeepsTheText) {
    const SheetPage sheet = MakePage(CutCorner | DeskStrip | PaperEdge);
    // No black pixel may remain outside the text area, and inside it the picture must match the
    // clean page exactly, so the whitening may not alter any text pixel.
    const cv::Mat picture = RecognitionPicture(sheet.page, 300);
    ASSERT_EQ(picture.type(), CV_8UC1);
    ASSERT_EQ(picture.size(), sheet.page.size());
    cv::Mat outside = picture.clone();
    outside(sheet.textArea).setTo(255);
    EXPECT_EQ(cv::countNonZero(outside == 0), 0);
    EXPECT_TRUE(SameImage(picture(sheet.textArea), sheet.clean(sheet.textArea)));
}

TEST(RecognitionPicture, ReadsColourByItsGrey) {
    // Dark red (BGR 0,0,120) must come out black and pale yellow white, so exactly the 60 by 30
    // red block, 1800 pixels, is black. The BGRA copy must give the same picture, so the alpha
    // channel plays no part.
    cv::Mat colour(200, 300, CV_8UC3, cv::Scalar::all(255));
    cv::rectangle(colour, {100, 80, 60, 30}, cv::Scalar(0, 0, 120), cv::FILLED);     // dark red
    cv::rectangle(colour, {180, 80, 60, 30}, cv::Scalar(180, 255, 255), cv::FILLED); // pale yellow
    const cv::Mat picture = RecognitionPicture(colour, 300);
    EXPECT_EQ(picture.at<unsigned char>(95, 130), 0);
    EXPECT_EQ(picture.at<unsigned char>(95, 210), 255);
    EXPECT_EQ(cv::countNonZero(picture == 0), 60 * 30);
    cv::Mat alpha;
    cv::cvtColor(colour, alpha, cv::COLOR_BGR2BGRA);
    EXPECT_TRUE(SameImage(RecognitionPicture(alpha, 300), picture));
}

TEST(IsMarginJunk, StrokesNearTheEdgeAreJunkAndWordsAreNot) {
    // Both margins are 5 % deep: 100 of 2000 and 150 of 3000. The cases show that thin rule-like
    // strokes in a margin are junk while the same stroke in the body is kept. Words and a page
    // number in a margin are kept. A word with confidence 20 is junk at the edge but kept in the
    // body.
    const cv::Size page(2000, 3000); // margins 100 and 150 pixels deep
    const struct {
        const char* text;
        cv::Rect box;
        float confidence;
        bool junk;
    } cases[] = {
        {"|", {20, 800, 8, 60}, 90, true},
        {"_", {600, 2900, 60, 6}, 90, true},
        {"—‖", {1950, 40, 40, 20}, 90, true},
        {"丨", {1960, 1200, 10, 300}, 95, true},
        {"l", {30, 1000, 6, 120}, 90, true},
        {"|", {900, 1500, 8, 60}, 90, false},  // in the text, a table's rule maybe
        {"1", {990, 2880, 20, 45}, 92, false}, // a page number
        {"Page", {900, 2880, 120, 45}, 92, false},
        {"扫描", {30, 1500, 100, 50}, 90, false},
        {"xq", {30, 1500, 50, 30}, 20, true}, // the engine unsure of it at the edge
        {"xq", {800, 1500, 50, 30}, 20, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsMarginJunk(c.text, c.box, c.confidence, page), c.junk)
            << c.text << " " << c.box;
}

class JunkOutsideTheSheet : public testing::Test {
  protected:
    // One Recogniser is built before the first test and released after the last; the static
    // pointer carries it between tests.
    static void SetUpTestSuite() { s_recogniser = std::make_unique<Recogniser>(); }
    static void TearDownTestSuite() { s_recogniser.reset(); }
    static std::unique_ptr<Recogniser> s_recogniser;
};
std::unique_ptr<Recogniser> JunkOutsideTheSheet::s_recogniser;

TEST_F(JunkOutsideTheSheet, IsNotRecognised) {
    const struct {
        const char* name;
        unsigned surroundings;
    } cases[] = {
        {"a cut corner", CutCorner},
        {"a strip of desk", DeskStrip},
        {"the paper's edge", PaperEdge},
        {"all of them", CutCorner | DeskStrip | PaperEdge},
    };
    // Both checks must hold for each case. The text is compared after NormalisedText on both
    // sides. For each word, box & textArea equals box only when the box lies wholly inside the
    // text area.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SheetPage sheet = MakePage(c.surroundings);
        const OcrPage page = s_recogniser->Recognise(sheet.page, 300);
        EXPECT_EQ(NormalisedText(page.text), NormalisedText(sheet.text)) << page.text;
        for (const OcrWord& word : page.words)
            EXPECT_EQ(word.box & sheet.textArea, word.box) << word.text;
    }
}

} // namespace
