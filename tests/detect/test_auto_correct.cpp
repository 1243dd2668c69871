/*
 * Tests automatic border correction end to end, then DetectBorder on its own. Each fixture test
 * writes a synthetic picture to one temporary folder, loads it into a Corrector with two picks,
 * and runs AutoCorrect. A found border must give the same image and the same view calls as
 * RectifyQuad with the known corners. A missing border, a too-small picture, an empty corrector or
 * an unreadable file must give a single Info message and leave the image, source path and picks as
 * they were. The DetectBorder tests cover several pixel formats, 16-bit scaling before the
 * adaptive threshold, and separate errors for an undecodable source and an unwritable work folder.
 */
#include "detect/AutoCorrect.h"
#include "core/Corrector.h"
#include "detect/DetectBorder.h"
#include "tests/detect/DetectPrinters.h"
#include "tests/support/ImageCompare.h"
#include "core/Messages.h"
#include "tests/support/RecordingView.h"
#include "tests/detect/SyntheticPictures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Corners run top-left, top-right, bottom-right, bottom-left. They sit on the outer edge of the
// two-pixel outline, which is the edge the detector is expected to report.
const Quad OutlineCorners{{TPoint{40, 30}, {361, 30}, {361, 271}, {40, 271}}};

// A colour 400 x 300 picture: a dark outline two pixels wide with its outer
// edge on rows 30 and 271 and columns 40 and 361, and a red patch inside.
cv::Mat FramedColourPicture() {
    cv::Mat picture(300, 400, CV_8UC3, cv::Scalar(250, 250, 250));
    // Two one-pixel rectangles, the second inset by one, make the outline two pixels thick: rows
    // 30–31 and 270–271, columns 40–41 and 360–361.
    cv::rectangle(picture, cv::Point{40, 30}, cv::Point{361, 271}, cv::Scalar(10, 10, 10), 1);
    cv::rectangle(picture, cv::Point{41, 31}, cv::Point{360, 270}, cv::Scalar(10, 10, 10), 1);
    // The patch covers columns 60–139 and rows 50–109. It lies wholly inside the outline, so
    // detection has to ignore it.
    cv::rectangle(picture, cv::Rect{60, 50, 80, 60}, cv::Scalar(30, 40, 200), cv::FILLED);
    return picture;
}

class AutoCorrectTest : public testing::Test {
  protected:
    // Pictures go to m_pictures rather than m_work, so the work folder holds only what the
    // corrector writes. EXPECT is used because googletest allows ASSERT only in functions
    // returning void.
    std::string Write(const std::string& name, const cv::Mat& picture) {
        const std::string path = m_pictures.File(name);
        EXPECT_TRUE(cv::imwrite(path, picture));
        return path;
    }
    // Loads the picture and makes two picks, then forgets what the view saw.
    void LoadAndPick(const std::string& path) {
        m_corrector.LoadSource(path);
        m_corrector.PickPoint(5, 6, "100");
        m_corrector.PickPoint(7, 8, "100");
        // Clearing here leaves m_view holding only the calls made by AutoCorrect.
        m_view.calls.clear();
    }
    void ExpectOnlyInfo(const std::string& text) {
        ASSERT_EQ(m_view.Kinds(), std::vector{RecordingView::Kind::Info});
        EXPECT_EQ(m_view.calls[0].text, text);
    }
    void ExpectPicksKept() {
        // After the two picks in LoadAndPick the index is 1. Each test checks that AutoCorrect
        // leaves it there.
        EXPECT_EQ(m_corrector.PickIndex(), 1);
        EXPECT_EQ(m_corrector.PickedPoints()[0], (TPoint{5, 6}));
        EXPECT_EQ(m_corrector.PickedPoints()[1], (TPoint{7, 8}));
    }

    TempDir m_pictures;
    TempDir m_work;
    RecordingView m_view;
    // Members initialise in declaration order, so m_view and m_work already exist when the
    // Corrector takes them.
    Corrector m_corrector{m_view, m_work.Path()};
};

TEST_F(AutoCorrectTest, StraightensAFramedPictureLikeTheManualCorrection) {
    const std::string path = Write("framed.png", FramedColourPicture());
    LoadAndPick(path);
    AutoCorrect(m_corrector);

    TempDir otherWork;
    RecordingView otherView;
    // A second corrector with its own view and work folder keeps the two runs' recorded calls and
    // files apart.
    Corrector manual(otherView, otherWork.Path());
    manual.RectifyQuad(path, OutlineCorners);
    ASSERT_FALSE(manual.CurrentImage().empty());
    EXPECT_TRUE(SameImage(m_corrector.CurrentImage(), manual.CurrentImage()));
    // AutoCorrect must report to the view with exactly the same sequence of call kinds as the
    // manual rectification.
    EXPECT_EQ(m_view.Kinds(), otherView.Kinds());
    EXPECT_EQ(m_corrector.SourcePath(), path);
    ExpectPicksKept();
}

TEST_F(AutoCorrectTest, NoBorderTellsTheUserAndChangesNothing) {
    cv::Mat broken = FramedColourPicture();
    // Blanking columns 20–79 and rows 200–289 removes the bottom-left corner at (40, 271). It also
    // removes the left edge below row 200 and the bottom edge left of column 80.
    broken(cv::Rect{20, 200, 60, 90}).setTo(cv::Scalar(250, 250, 250));
    const std::string path = Write("broken.png", broken);
    LoadAndPick(path);
    const cv::Mat before = m_corrector.CurrentImage().clone();

    AutoCorrect(m_corrector);
    ExpectOnlyInfo("没有找到边框");
    EXPECT_TRUE(SameImage(m_corrector.CurrentImage(), before));
    EXPECT_EQ(m_corrector.SourcePath(), path);
    ExpectPicksKept();
    // No 1.png may appear in the work folder when the search fails.
    EXPECT_FALSE(std::filesystem::exists(m_work.Path() / "1.png"));
    // The work file holds the thresholded picture.
    const cv::Mat written = cv::imread((m_work.Path() / "temp.bmp").string(), cv::IMREAD_UNCHANGED);
    EXPECT_TRUE(SameImage(written, BinaryPicture(broken, path)));
}

// The picture is exactly 50 rows high with a frame on its edges. The frame is still rejected.
TEST_F(AutoCorrectTest, PicturesBelowFiftyOnePixelsHaveNoBorder) {
    cv::Mat small(50, 300, CV_8UC3, cv::Scalar(250, 250, 250));
    cv::rectangle(small, cv::Rect{0, 0, 300, 50}, cv::Scalar(0, 0, 0), 2);
    LoadAndPick(Write("small.png", small));
    AutoCorrect(m_corrector);
    ExpectOnlyInfo("没有找到边框");
}

TEST_F(AutoCorrectTest, NothingLoadedOrUndecodableIsSaidAndChangesNothing) {
    // No LoadSource has happened yet, so there is nothing to correct.
    AutoCorrect(m_corrector);
    ExpectOnlyInfo(Messages::NothingToCorrect);

    const std::string missing = m_pictures.File("missing.png");
    // The file is never written, yet the picks are still recorded and must survive the failed
    // correction.
    LoadAndPick(missing);
    AutoCorrect(m_corrector);
    ExpectOnlyInfo(Messages::SourceUnreadable);
    EXPECT_TRUE(m_corrector.CurrentImage().empty());
    ExpectPicksKept();
    // No work file exists, so the failure happened before thresholding wrote temp.bmp.
    EXPECT_FALSE(std::filesystem::exists(m_work.Path() / "temp.bmp"));
}

TEST(DetectBorderTest, EverySourceKindGivesTheSameCorners) {
    const cv::Mat colour = FramedColourPicture();
    cv::Mat grey, bgra, grey16, colour16;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(colour, bgra, cv::COLOR_BGR2BGRA);
    // Column 0 lies outside the outline, which starts at column 40. Making it fully transparent
    // must not move the corners.
    bgra.col(0).setTo(cv::Scalar(0, 0, 0, 0)); // alpha and colour of a transparent column
    // A factor of 257 maps 0–255 exactly onto 0–65535, since 255 × 257 = 65535.
    grey.convertTo(grey16, CV_16U, 257);
    colour.convertTo(colour16, CV_16U, 257);
    TempDir folder;
    for (const auto& [name, picture] : {std::pair{"colour.png", colour},
                                        {"grey.png", grey},
                                        {"alpha.png", bgra},
                                        {"grey16.png", grey16},
                                        {"colour16.png", colour16},
                                        {"colour.bmp", colour}}) {
        SCOPED_TRACE(name);
        const std::string path = folder.File(name);
        ASSERT_TRUE(cv::imwrite(path, picture));
        // This checks that the file reads back with the type it was written with, so each case
        // really feeds its own format to DetectBorder.
        ASSERT_EQ(cv::imread(path, cv::IMREAD_UNCHANGED).type(), picture.type());
        EXPECT_EQ(DetectBorder(path, folder.Path()), OutlineCorners);
    }
}

TEST(DetectBorderTest, SixteenBitSourcesAreScaledBeforeTheThreshold) {
    cv::Mat grey16(60, 60, CV_16U);
    // randu excludes its upper bound, so values span 0–65535.
    cv::randu(grey16, 0, 65536);
    cv::Mat expected;
    // The expected result scales by 1/257 first, then applies a mean adaptive threshold with block
    // 7 and constant 5. BinaryPicture must match it, so it has to scale 16-bit input the same way
    // before thresholding.
    grey16.convertTo(expected, CV_8U, 1.0 / 257);
    cv::adaptiveThreshold(expected, expected, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 7,
                          5);
    EXPECT_TRUE(SameImage(BinaryPicture(grey16, "noise"), expected));
}

TEST(DetectBorderTest, UndecodableSourcesAndLostWorkFilesAreErrorsOfTheirOwn) {
    TempDir folder;
    const std::string missing = folder.File("missing.png");
    EXPECT_THROW(DetectBorder(missing, folder.Path()), UndecodableSourceError);
    const std::string text = folder.File("text.png");
    { std::ofstream(text) << "not a picture"; }
    EXPECT_THROW(DetectBorder(text, folder.Path()), UndecodableSourceError);

    const std::string path = folder.File("framed.png");
    ASSERT_TRUE(cv::imwrite(path, FramedColourPicture()));
    try {
        // The work folder does not exist, so writing temp.bmp must fail even though the source
        // decodes. The handler order puts UndecodableSourceError first, so that error is told
        // apart from a general runtime_error.
        DetectBorder(path, folder.Path() / "no such folder");
        FAIL() << "no error";
    } catch (const UndecodableSourceError&) {
        FAIL() << "the source was readable";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("temp.bmp"), std::string::npos) << error.what();
    }
}

} // namespace
