/*
 * Checks Corrector::RectifyQuad against WarpDirectly for grey, colour, alpha and 16-bit sources,
 * and checks that the work file 1.png holds the same result. The result's size follows the quad's
 * bottom-right corner, cut to the picture, and pixels taken from outside the picture are black. On
 * success the view gets a Clear with a white pen and then a Show with the size. On failure it gets
 * a single Info message and the current image stays.
 */
#include "core/Messages.h"

#include "tests/support/DirectWarp.h"
#include "tests/support/ImageCompare.h"
#include "tests/core/CorrectorFixture.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

using Kind = RecordingView::Kind;

// The seed comes from the size, so the same size gives the same pixels in every run; values lie in
// 0 to 255 whatever the depth.
cv::Mat Pattern(int width, int height, int type) {
    cv::Mat image(height, width, type);
    cv::RNG rng(width * 31 + height);
    rng.fill(image, cv::RNG::UNIFORM, 0, 256);
    return image;
}

class RectifyTest : public CorrectorFixture {};

TEST_F(RectifyTest, UprightQuadAtTheOriginKeepsThePixels) {
    const cv::Mat source = Pattern(50, 40, CV_8UC3);
    // Corners from (0, 0) to (30, 25) give the 30 by 25 top-left part of the source, unchanged.
    corrector.RectifyQuad(Write(source), Quad{{{{0, 0}, {30, 0}, {30, 25}, {0, 25}}}});
    EXPECT_TRUE(SameImage(corrector.CurrentImage(), source(cv::Rect(0, 0, 30, 25))));
    ASSERT_EQ(view.Kinds(), (std::vector<Kind>{Kind::Clear, Kind::Show}));
    EXPECT_TRUE(view.calls[0].whitePen);
    // Show gets the width in a and the height in b.
    EXPECT_EQ(view.calls[1].a, 30);
    EXPECT_EQ(view.calls[1].b, 25);
}

TEST_F(RectifyTest, MatchesTheLibraryCalledDirectlyForEveryKindOfSource) {
    const struct {
        const char* name;
        int type;
        Quad quad;
    } cases[] = {
        {"grey", CV_8UC1, {{{{3, 4}, {70, 1}, {66, 50}, {5, 45}}}}},
        {"colour", CV_8UC3, {{{{10, 10}, {110, 10}, {110, 60}, {10, 60}}}}},
        {"alpha", CV_8UC4, {{{{8, 2}, {60, 9}, {75, 55}, {1, 40}}}}},
        {"sixteen bits", CV_16UC3, {{{{0, 5}, {50, 0}, {55, 47}, {4, 52}}}}},
        {"crossed corners", CV_8UC3, {{{{60, 50}, {10, 10}, {40, 30}, {5, 70}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const cv::Mat source = Pattern(200, 100, c.type);
        // Each case writes its own PNG, named after the case.
        corrector.RectifyQuad(Write(source, std::string(c.name) + ".png"), c.quad);
        EXPECT_TRUE(SameImage(corrector.CurrentImage(), WarpDirectly(source, c.quad)));
        // IMREAD_UNCHANGED keeps the channel count and 16-bit depth, so the work file can be
        // compared with the result in every case.
        EXPECT_TRUE(SameImage(cv::imread((work.Path() / "1.png").string(), cv::IMREAD_UNCHANGED),
                              corrector.CurrentImage()));
    }
}

// An independent route for the 200 by 100 example: the quad is an axis-aligned
// rectangle, so the map is x' = 1.1 (x - 10), y' = 1.2 (y - 10). On a picture
// that is linear in x and y, bilinear sampling gives the linear value, up to
// the library's sub-pixel steps.
TEST_F(RectifyTest, StretchesTheRegionToFillTheResult) {
    // The ramp 3x + 2y peaks at 3·199 + 2·99 = 795, which fits 16 bits without clipping.
    cv::Mat source(100, 200, CV_16UC1);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            source.at<ushort>(y, x) = ushort(3 * x + 2 * y);
    corrector.RectifyQuad(Write(source), Quad{{{{10, 10}, {110, 10}, {110, 60}, {10, 60}}}});
    const cv::Mat& result = corrector.CurrentImage();
    ASSERT_EQ(result.size(), cv::Size(110, 60));
    ASSERT_EQ(result.type(), CV_16UC1);
    double worst = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 110; ++x) {
            // This is the inverse of the map: result pixel (0, 0) expects 3·10 + 2·10 = 50, and
            // (109, 59) expects about 3·109.09 + 2·59.17.
            const double expected = 3 * (10 + x / 1.1) + 2 * (10 + y / 1.2);
            worst = std::max(worst, std::abs(result.at<ushort>(y, x) - expected));
        }
    EXPECT_LE(worst, 1.0);
}

TEST_F(RectifyTest, PixelsFromOutsideThePictureAreBlack) {
    const cv::Mat source(30, 40, CV_8UC3, cv::Scalar(255, 255, 255));
    // The quad starts 10 pixels before the picture on both axes, so the result's left and top
    // edges sample outside it; its (40, 30) corner sets the 40 by 30 size.
    corrector.RectifyQuad(Write(source), Quad{{{{-10, -10}, {40, -10}, {40, 30}, {-10, 30}}}});
    const cv::Mat& result = corrector.CurrentImage();
    ASSERT_EQ(result.size(), cv::Size(40, 30));
    EXPECT_EQ(result.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(result.at<cv::Vec3b>(29, 0), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(result.at<cv::Vec3b>(20, 20), cv::Vec3b(255, 255, 255));
}

TEST_F(RectifyTest, ABottomRightBeyondThePictureKeepsWhatThePictureHas) {
    // A bottom-right corner at (60, 45), past the 40 by 30 picture, still gives a 40 by 30 result.
    const cv::Mat source = Pattern(40, 30, CV_8UC3);
    const Quad quad{{{{0, 0}, {60, 0}, {60, 45}, {0, 45}}}};
    corrector.RectifyQuad(Write(source), quad);
    EXPECT_EQ(corrector.CurrentImage().size(), cv::Size(40, 30));
    EXPECT_TRUE(SameImage(corrector.CurrentImage(), WarpDirectly(source, quad)));
}

TEST_F(RectifyTest, DeclinesAndChangesNothingWhenItCannotWork) {
    const std::string path = Write(Pattern(40, 30, CV_8UC3));
    corrector.RectifyQuad(path, Quad{{{{0, 0}, {20, 0}, {20, 20}, {0, 20}}}});
    const cv::Mat before = corrector.CurrentImage().clone();

    // A directory where the work file should go makes its write fail.
    TempDir blocked;
    // A folder named 1.png sits where the work file goes, so writing it fails.
    std::filesystem::create_directory(blocked.Path() / "1.png");
    // This Corrector shares the view, so its message is recorded like the others.
    Corrector unwritable{view, blocked.Path()};

    const struct {
        const char* why;
        Corrector& who;
        std::string path;
        Quad quad;
        const char* message;
    } cases[] = {
        {"corner at x 0",
         corrector,
         path,
         {{{{0, 0}, {0, 0}, {0, 10}, {0, 0}}}},
         Messages::CornerInvalid},
        {"corner above",
         corrector,
         path,
         {{{{0, 0}, {9, 0}, {9, -3}, {0, 0}}}},
         Messages::CornerInvalid},
        {"no file",
         corrector,
         dir.File("missing.png"),
         {{{{0, 0}, {9, 0}, {9, 9}, {0, 9}}}},
         Messages::SourceUnreadable},
        {"no path",
         corrector,
         "",
         {{{{0, 0}, {9, 0}, {9, 9}, {0, 9}}}},
         Messages::SourceUnreadable},
        {"work file",
         unwritable,
         path,
         {{{{0, 0}, {9, 0}, {9, 9}, {0, 9}}}},
         Messages::WorkFileFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Clearing keeps only this case's calls.
        view.calls.clear();
        c.who.RectifyQuad(c.path, c.quad);
        ASSERT_EQ(view.Kinds(), (std::vector<Kind>{Kind::Info}));
        EXPECT_EQ(view.calls[0].text, c.message);
    }
    // After all the refusals, the fixture's corrector still holds its first result, and the
    // blocked one never got an image.
    EXPECT_TRUE(SameImage(corrector.CurrentImage(), before));
    EXPECT_TRUE(unwritable.CurrentImage().empty());
}

// Run twice on the same file, the quad must give the same pixels, which holds only if the second
// call starts again from the file.
TEST_F(RectifyTest, RepeatsFromTheFileAndNotFromTheLastResult) {
    const cv::Mat source = Pattern(60, 50, CV_8UC3);
    const std::string path = Write(source);
    const Quad quad{{{{5, 3}, {50, 8}, {55, 45}, {2, 40}}}};
    corrector.RectifyQuad(path, quad);
    const cv::Mat first = corrector.CurrentImage().clone();
    corrector.RectifyQuad(path, quad);
    EXPECT_TRUE(SameImage(corrector.CurrentImage(), first));
}

} // namespace
