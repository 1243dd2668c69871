/*
 * Drives a Corrector whose view is a RecordingView, which logs every drawing call with its kind,
 * pen, size, text or image. Each test compares the logged kinds and fields with the sequence the
 * commands should draw. Pictures are gradients written to a temporary folder and loaded by path.
 * The state is read back through the source path, current image, pick counter and the four point
 * slots. Zoom values are passed as text, so their parse errors and rounding are tested along with
 * the drawing.
 */
#include "core/Corrector.h"
#include "core/Outcome.h"
#include "core/Errors.h"
#include "core/Messages.h"

#include "tests/support/ImageCompare.h"
#include "tests/support/RecordingView.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <clocale>

namespace {

using Kind = RecordingView::Kind;

// A picture whose pixels all differ, so that any misplaced pixel shows.
cv::Mat Gradient(int width, int height) {
    // The channels come from x*3, y*5 and x+y, each cut to uchar.
    cv::Mat image(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(x * 3), uchar(y * 5), uchar(x + y));
    return image;
}

class CorrectorTest : public testing::Test {
  protected:
    // Fixes the numeric locale to "C", so zoom texts such as "1e-300" are read with a dot as the
    // decimal point on any machine.
    void SetUp() override { std::setlocale(LC_NUMERIC, "C"); }

    std::string Picture(int width, int height, const std::string& name = "source.png") {
        const std::string path = dir.File(name);
        EXPECT_TRUE(cv::imwrite(path, Gradient(width, height)));
        return path;
    }

    TempDir dir;
    RecordingView view;
    Corrector corrector{view};
};

TEST_F(CorrectorTest, StartsEmpty) {
    // A new Corrector has no path and no picture, its pick counter is -1, all four slots hold
    // (0,0), and it has drawn nothing.
    EXPECT_EQ(corrector.SourcePath(), "");
    EXPECT_TRUE(corrector.CurrentImage().empty());
    EXPECT_EQ(corrector.PickIndex(), -1);
    for (const TPoint& p : corrector.PickedPoints())
        EXPECT_EQ(p, (TPoint{0, 0}));
    EXPECT_TRUE(view.calls.empty());
}

TEST_F(CorrectorTest, LoadShowsThePictureAtItsOwnSize) {
    const std::string path = Picture(30, 20);
    // A pick made before loading, so the load can be seen resetting the counter while keeping the
    // slot.
    corrector.PickPoint(1, 1, "100");
    corrector.LoadSource(path);
    EXPECT_EQ(corrector.SourcePath(), path);
    EXPECT_EQ(corrector.PickIndex(), -1);
    EXPECT_TRUE(SameImage(corrector.CurrentImage(), Gradient(30, 20)));
    // The Mark is the earlier pick. The load then clears with a pen that is not white and shows
    // the picture at 30 by 20.
    ASSERT_EQ(view.Kinds(), (std::vector<Kind>{Kind::Mark, Kind::Clear, Kind::Show}));
    EXPECT_FALSE(view.calls[1].whitePen);
    EXPECT_EQ(view.calls[2].a, 30);
    EXPECT_EQ(view.calls[2].b, 20);
    // The slots keep their points; only the counter starts again.
    EXPECT_EQ(corrector.PickedPoints()[0], (TPoint{1, 1}));
}

TEST_F(CorrectorTest, LoadOfAnUndecodableFileClearsAndDrawsNothing) {
    const std::string good = Picture(10, 10);
    corrector.LoadSource(good);
    const std::string bad = dir.File("not a picture.png");
    // Text under a .png name cannot be decoded, yet LoadSource still records the path and then
    // only clears the view.
    std::FILE* f = std::fopen(bad.c_str(), "w");
    std::fputs("text", f);
    std::fclose(f);
    view.calls.clear();
    corrector.LoadSource(bad);
    EXPECT_EQ(corrector.SourcePath(), bad);
    EXPECT_TRUE(corrector.CurrentImage().empty());
    EXPECT_EQ(view.Kinds(), (std::vector<Kind>{Kind::Clear}));
}

TEST_F(CorrectorTest, PicksAreScaledBackToSourcePixelsAndRoundedHalfToEven) {
    // The stored point is display × 100 / zoom, rounded half to even. At 200, (5,3) becomes
    // (2.5,1.5) → (2,2) and (7,1) becomes (3.5,0.5) → (4,0). At 300, (10,11) becomes (3.33,3.67) →
    // (3,4). A negative zoom flips the signs.
    const struct {
        const char* zoom;
        std::int32_t x, y;
        TPoint stored;
    } cases[] = {
        {"100", 7, 9, {7, 9}}, {"50", 7, 9, {14, 18}},   {"200", 5, 3, {2, 2}},
        {"200", 7, 1, {4, 0}}, {"-100", 3, 4, {-3, -4}}, {"300", 10, 11, {3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zoom) + " at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        // A fresh view and corrector for each case, so every pick lands in slot 0 with no earlier
        // calls logged.
        RecordingView fresh;
        Corrector one(fresh);
        one.PickPoint(c.x, c.y, c.zoom);
        EXPECT_EQ(one.PickedPoints()[0], c.stored);
        ASSERT_EQ(fresh.Kinds(), (std::vector<Kind>{Kind::Mark}));
        EXPECT_EQ(fresh.calls[0].a, c.x); // the mark stands at the display point
        EXPECT_EQ(fresh.calls[0].b, c.y);
    }
}

TEST_F(CorrectorTest, ClicksPastTheFourthAreCountedButIgnoredUntilTheNextLoad) {
    const std::string path = Picture(20, 20);
    corrector.LoadSource(path);
    view.calls.clear();
    for (int k = 0; k < 6; ++k)
        corrector.PickPoint(k, 10 * k, "100");
    EXPECT_EQ(corrector.PickIndex(), 5);
    EXPECT_EQ(view.Kinds(), std::vector<Kind>(4, Kind::Mark));
    EXPECT_EQ(corrector.PickedPoints()[3], (TPoint{3, 30}));
    // Reloading resets the counter, so the next pick goes to slot 0 again.
    corrector.LoadSource(path);
    EXPECT_EQ(corrector.PickIndex(), -1);
    corrector.PickPoint(9, 9, "100");
    EXPECT_EQ(corrector.PickedPoints()[0], (TPoint{9, 9}));
}

TEST_F(CorrectorTest, ZoomErrorsKeepWhatTheCommandDidBefore) {
    corrector.PickPoint(4, 4, "100");
    // Text that is not a number, a zero, and 1e-300 each throw a different error type.
    EXPECT_THROW(corrector.PickPoint(8, 8, "abc"), ConvertError);
    EXPECT_THROW(corrector.PickPoint(8, 8, "0"), ZeroDivideError);
    EXPECT_THROW(corrector.PickPoint(8, 8, "1e-300"), InvalidOpError);
    // The counter still advances once for each failing call, from 0 to 3. Slot 1 stays (0,0), and
    // only the first pick drew a mark.
    EXPECT_EQ(corrector.PickIndex(), 3);
    EXPECT_EQ(corrector.PickedPoints()[1], (TPoint{0, 0}));
    EXPECT_EQ(view.Kinds(), (std::vector<Kind>{Kind::Mark}));

    view.calls.clear();
    try {
        corrector.ZoomView("x");
        ADD_FAILURE() << "accepted";
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "'x' is not a valid floating point value");
    }
    EXPECT_EQ(view.Kinds(), (std::vector<Kind>{Kind::Clear})); // cleared before the error
}

TEST_F(CorrectorTest, ZoomDrawsTheLoadedPictureScaledAndRounded) {
    corrector.LoadSource(Picture(641, 479));
    // The size is 641×479 × zoom / 100, rounded half to even: 50 gives 320.5 → 320 and 239.5 →
    // 240, while -10 gives -64.1 → -64 and -47.9 → -48.
    const struct {
        const char* zoom;
        std::int32_t width, height;
    } cases[] = {
        {"50", 320, 240}, {"100", 641, 479}, {"0", 0, 0}, {"-10", -64, -48}, {"200", 1282, 958}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        view.calls.clear();
        corrector.ZoomView(c.zoom);
        ASSERT_EQ(view.Kinds(), (std::vector<Kind>{Kind::Clear, Kind::Show}));
        // Zooming clears with the white pen, unlike a load.
        EXPECT_TRUE(view.calls[0].whitePen);
        EXPECT_EQ(view.calls[1].a, c.width);
        EXPECT_EQ(view.calls[1].b, c.height);
    }
}

TEST_F(CorrectorTest, ZoomShowsTheSourceEvenAfterACorrection) {
    const std::string path = Picture(40, 30);
    corrector.LoadSource(path);
    // These four corners span 20 by 10 pixels, which gives the size of the corrected image.
    for (TPoint p : {TPoint{0, 0}, TPoint{20, 0}, TPoint{20, 10}, TPoint{0, 10}})
        corrector.PickPoint(p.x, p.y, "100");
    corrector.ManualCorrect();
    ASSERT_EQ(corrector.CurrentImage().size(), cv::Size(20, 10));
    view.calls.clear();
    corrector.ZoomView("100");
    ASSERT_EQ(view.Kinds(), (std::vector<Kind>{Kind::Clear, Kind::Show}));
    // Zoom redraws the 40 by 30 source, while CurrentImage keeps the corrected result.
    EXPECT_TRUE(SameImage(view.calls[1].image, Gradient(40, 30)));
    EXPECT_EQ(corrector.CurrentImage().size(), cv::Size(20, 10));
}

TEST_F(CorrectorTest, ZoomWithoutAPictureClearsAndStillReadsTheZoom) {
    corrector.ZoomView("100");
    // With no picture loaded, zoom only clears, yet it still parses its text, so "?" throws.
    EXPECT_EQ(view.Kinds(), (std::vector<Kind>{Kind::Clear}));
    EXPECT_THROW(corrector.ZoomView("?"), ConvertError);
}

TEST_F(CorrectorTest, ThePenCarriesFromOneDrawingToTheNext) {
    const std::string path = Picture(10, 10);
    const auto frameOfLastLoad = [&] {
        corrector.LoadSource(path);
        // calls[size - 2] is the Clear of the load. Its pen is whatever the last drawing left:
        // black at width 1 at first, red at 2 after a mark, and white at 2 after a zoom or a
        // correction.
        return view.calls[view.calls.size() - 2].pen;
    };
    EXPECT_EQ(frameOfLastLoad(), (ViewPen{ViewPen::Black, 1}));
    corrector.PickPoint(1, 1, "100");
    EXPECT_EQ(frameOfLastLoad(), (ViewPen{ViewPen::Red, 2}));
    corrector.ZoomView("100");
    EXPECT_EQ(frameOfLastLoad(), (ViewPen{ViewPen::White, 2}));
    for (TPoint p : {TPoint{1, 1}, TPoint{8, 1}, TPoint{8, 8}, TPoint{1, 8}})
        corrector.PickPoint(p.x, p.y, "100");
    ASSERT_EQ(corrector.ManualCorrect(), Outcome::Done);
    EXPECT_EQ(frameOfLastLoad(), (ViewPen{ViewPen::White, 2}));
}

TEST_F(CorrectorTest, ManualCorrectUsesAllFourSlotsAsTheyStand) {
    const std::string path = Picture(60, 40);
    corrector.LoadSource(path);
    for (TPoint p : {TPoint{50, 30}, TPoint{5, 30}, TPoint{50, 4}, TPoint{5, 4}})
        corrector.PickPoint(p.x, p.y, "100");
    corrector.LoadSource(path);
    // Two new clicks replace slots 0 and 1; slots 2 and 3 keep the old points.
    corrector.PickPoint(10, 2, "100");
    corrector.PickPoint(52, 36, "100");
    corrector.ManualCorrect();
    // After ManualCorrect, the slots are reordered to this sequence, the counter keeps the 1 left
    // by the two picks, and the result measures 52 by 36.
    const std::array<TPoint, 4> expected{TPoint{10, 2}, TPoint{50, 4}, TPoint{52, 36},
                                         TPoint{5, 4}};
    EXPECT_EQ(corrector.PickedPoints(), expected);
    EXPECT_EQ(corrector.PickIndex(), 1);
    EXPECT_EQ(corrector.CurrentImage().size(), cv::Size(52, 36));
}

TEST_F(CorrectorTest, CommandsWithNothingToWorkOnSaySoAndChangeNothing) {
    corrector.PickPoint(30, 3, "100");
    corrector.PickPoint(3, 30, "100");
    corrector.ManualCorrect();
    corrector.SaveCurrent(dir.File("out.png"));
    // No picture was loaded, so the calls are the two marks and then one message each from the
    // correct and save commands.
    ASSERT_EQ(view.calls.size(), 4u);
    EXPECT_EQ(view.calls[2].text, Messages::NothingToCorrect);
    EXPECT_EQ(view.calls[3].text, Messages::NothingToSave);
    // Slot 0 keeps its place, so a failed correction does not reorder the points.
    EXPECT_EQ(corrector.PickedPoints()[0], (TPoint{30, 3})); // not reordered
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.png")));
}

} // namespace
