/*
 * Tests DrawImage by painting a cv::Mat onto a small RGB32 QImage filled with a colour no picture
 * uses. The canvas is turned back into a blue-green-red cv::Mat by SurfaceMat and compared with
 * SameImage against canvases built from UntouchedCanvas and CanvasWith. Numbered gives each
 * picture pixel its own colour, so a scaled or mirrored result can be traced back to the exact
 * source pixel. The tests cover refused formats, grey, colour and 16-bit conversion, placement at
 * own size with clipping, nearest-pixel scaling, mirroring for negative extents and empty
 * rectangles.
 */
#include "ui/DrawImage.h"

#include "tests/support/ImageCompare.h"
#include "tests/ui/SurfaceMat.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// What no picture in these tests contains, so an untouched pixel shows.
const QColor Untouched(1, 2, 3);

struct Painted {
    bool result;
    cv::Mat canvas; // blue-green-red
};

// The default 24 x 20 size matches UntouchedCanvas. Callers that pass another size compare against
// their own expected image.
Painted Paint(const cv::Mat& picture, const TRect& rect, bool stretch, int width = 24,
              int height = 20) {
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(Untouched);
    QPainter painter(&canvas);
    const bool result = DrawImage(painter, picture, rect, stretch);
    // Painting is ended before the canvas is read, so SurfaceMat sees the finished pixels.
    painter.end();
    return {result, SurfaceMat(canvas)};
}

cv::Mat UntouchedCanvas(int width = 24, int height = 20) {
    // The scalar is given blue first to match the canvas layout SurfaceMat returns.
    return cv::Mat(height, width, CV_8UC3,
                   cv::Scalar(Untouched.blue(), Untouched.green(), Untouched.red()));
}

// Every pixel a colour of its own: blue from the column, green from the row.
cv::Mat Numbered(int width, int height) {
    cv::Mat picture(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Example: pixel (2, 1) is (50, 30, 200). Values stay below 256 only up to index 12,
            // and the tests use at most 6 columns and 4 rows.
            picture.at<cv::Vec3b>(y, x) = {static_cast<uchar>(10 + 20 * x),
                                           static_cast<uchar>(10 + 20 * y), 200};
        }
    }
    return picture;
}

// The canvas with the picture copied onto it pixel for pixel at (x, y).
cv::Mat CanvasWith(const cv::Mat& picture, int x, int y) {
    cv::Mat expected = UntouchedCanvas();
    // The picture must fit inside the 24 x 20 canvas at (x, y), or the region cannot be taken.
    picture.copyTo(expected(cv::Rect(x, y, picture.cols, picture.rows)));
    return expected;
}

} // namespace

TEST(DrawImage, RefusesWhatItCannotShowAndPaintsNothing) {
    // The five-channel picture wraps this buffer, because a cv::Scalar holds only four values.
    std::vector<uchar> fiveChannels(4 * 4 * 5, 9);
    const struct {
        const char* what;
        cv::Mat picture;
    } refused[] = {
        {"no pixels", cv::Mat()},
        {"two channels", cv::Mat(4, 4, CV_8UC2, cv::Scalar(9, 9))},
        {"five channels", cv::Mat(4, 4, CV_8UC(5), fiveChannels.data())},
        {"floating point", cv::Mat(4, 4, CV_32FC3, cv::Scalar::all(0.5))},
        {"signed bytes", cv::Mat(4, 4, CV_8SC1, cv::Scalar(9))},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        // Each refused picture is tried both at its own size and stretched.
        for (const bool stretch : {false, true}) {
            const Painted painted = Paint(c.picture, {2, 2, 10, 10}, stretch);
            EXPECT_FALSE(painted.result);
            EXPECT_TRUE(SameImage(painted.canvas, UntouchedCanvas()));
        }
    }
}

TEST(DrawImage, GreyPixelsFollowTheLinearRamp) {
    cv::Mat ramp(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i)
        ramp.at<uchar>(0, i) = static_cast<uchar>(i);
    // Without stretching only left and top count, so the zero rectangle places the 256 x 1 ramp at
    // the origin of a canvas of the same size.
    const Painted painted = Paint(ramp, {0, 0, 0, 0}, false, 256, 1);
    ASSERT_TRUE(painted.result);
    cv::Mat expected;
    // Each grey value v is expected as the colour (v, v, v).
    cv::merge(std::vector<cv::Mat>{ramp, ramp, ramp}, expected);
    EXPECT_TRUE(SameImage(painted.canvas, expected));
}

TEST(DrawImage, ColourPicturesKeepTheirChannelOrderAndIgnoreAFourthByte) {
    const cv::Mat colour = Numbered(5, 3); // width 5: rows of 15 bytes, not a multiple of 4
    cv::Mat withFourth;
    cv::cvtColor(colour, withFourth, cv::COLOR_BGR2BGRA);
    for (int y = 0; y < withFourth.rows; ++y) {
        for (int x = 0; x < withFourth.cols; ++x) {
            // The fourth byte varies per pixel, so any effect it had on the painted colour would
            // show.
            withFourth.at<cv::Vec4b>(y, x)[3] = static_cast<uchar>(x * 60 + y);
        }
    }
    // A window into a wider picture has rows longer than its pixels.
    cv::Mat wide(5, 9, CV_8UC3, cv::Scalar(7, 7, 7));
    colour.copyTo(wide(cv::Rect(3, 1, 5, 3)));
    // The window's rows are 27 bytes apart, while its pixels take only 15.
    const cv::Mat window = wide(cv::Rect(3, 1, 5, 3));

    const struct {
        const char* what;
        cv::Mat picture;
    } cases[] = {{"three channels", colour}, {"four channels", withFourth}, {"a window", window}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Right 5 and bottom 7 lie before left and top. Without stretching they are ignored, and
        // the picture lands at (4, 6).
        const Painted painted = Paint(c.picture, {4, 6, 5, 7}, false);
        EXPECT_TRUE(painted.result);
        EXPECT_TRUE(SameImage(painted.canvas, CanvasWith(colour, 4, 6)));
    }
}

TEST(DrawImage, SixteenBitPicturesAreShownScaledToEightBits) {
    const cv::Mat eight = Numbered(4, 3);
    cv::Mat sixteen;
    // Multiplying by 257 maps 0..255 onto 0..65535 exactly (255 * 257 = 65535), so the 8-bit view
    // should give back the original values.
    eight.convertTo(sixteen, CV_16U, 257);
    // The rectangle {1, 1, 5, 4} is 4 x 3, the picture's own size, so stretching it changes
    // nothing.
    Painted painted = Paint(sixteen, {1, 1, 5, 4}, true);
    EXPECT_TRUE(painted.result);
    EXPECT_TRUE(SameImage(painted.canvas, CanvasWith(eight, 1, 1)));

    cv::Mat grey16(1, 3, CV_16UC1);
    grey16.at<ushort>(0, 0) = 0;
    // 128 * 257 = 32896, which should show as 128.
    grey16.at<ushort>(0, 1) = 128 * 257;
    grey16.at<ushort>(0, 2) = 65535;
    painted = Paint(grey16, {0, 0, 0, 0}, false, 3, 1);
    EXPECT_EQ(painted.canvas.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(painted.canvas.at<cv::Vec3b>(0, 1), cv::Vec3b(128, 128, 128));
    EXPECT_EQ(painted.canvas.at<cv::Vec3b>(0, 2), cv::Vec3b(255, 255, 255));
}

TEST(DrawImage, OwnSizeIgnoresRightAndBottomAndIsClippedOnlyByTheDevice) {
    const cv::Mat picture = Numbered(6, 5);
    const Painted small = Paint(picture, {3, 2, 4, 3}, false);
    EXPECT_TRUE(small.result);
    EXPECT_TRUE(SameImage(small.canvas, CanvasWith(picture, 3, 2)));

    // Past the canvas's right and bottom edges only the part on it shows.
    const Painted clipped = Paint(picture, {21, 17, 0, 0}, false);
    EXPECT_TRUE(clipped.result);
    EXPECT_TRUE(SameImage(clipped.canvas, CanvasWith(picture(cv::Rect(0, 0, 3, 3)), 21, 17)));
}

struct Scaling {
    int width, height; // of the rectangle
    const char* name;
};

// gtest uses this to print the case name and size in failure messages.
void PrintTo(const Scaling& s, std::ostream* out) {
    *out << s.name << " (" << s.width << " x " << s.height << ")";
}

class DrawImageScaling : public testing::TestWithParam<Scaling> {};

// Each painted pixel is one whole pixel of the picture, from among those that
// the painted pixel covers when the picture is laid over the rectangle: pixels
// are dropped or repeated, never blended.
TEST_P(DrawImageScaling, DropsOrRepeatsWholePixels) {
    const Scaling s = GetParam();
    const cv::Mat picture = Numbered(6, 4);
    const int left = 2, top = 3;
    const Painted painted = Paint(picture, {left, top, left + s.width, top + s.height}, true);
    EXPECT_TRUE(painted.result);

    cv::Mat outside = painted.canvas.clone();
    // Painting the rectangle in Untouched's blue-green-red (3, 2, 1) leaves only pixels outside it
    // to differ from the untouched canvas.
    outside(cv::Rect(left, top, s.width, s.height)).setTo(cv::Scalar(3, 2, 1));
    EXPECT_TRUE(SameImage(outside, UntouchedCanvas())) << "painted outside the rectangle";

    std::vector<int> columnsSeen;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const cv::Vec3b shown = painted.canvas.at<cv::Vec3b>(top + y, left + x);
            // This reverses Numbered. For example, (50, 30, 200) decodes to column 2 and row 1.
            const int sx = (shown[0] - 10) / 20, sy = (shown[1] - 10) / 20;
            ASSERT_TRUE(shown[2] == 200 && (shown[0] - 10) % 20 == 0 && (shown[1] - 10) % 20 == 0 &&
                        sx < picture.cols && sy < picture.rows)
                << "pixel (" << x << ", " << y << ") is no pixel of the picture";
            // The picture's pixels that this rectangle pixel overlaps.
            const int firstX = x * picture.cols / s.width;
            const int lastX = ((x + 1) * picture.cols - 1) / s.width;
            const int firstY = y * picture.rows / s.height;
            const int lastY = ((y + 1) * picture.rows - 1) / s.height;
            EXPECT_TRUE(sx >= firstX && sx <= lastX && sy >= firstY && sy <= lastY)
                << "pixel (" << x << ", " << y << ") shows (" << sx << ", " << sy << ")";
        }
    }
}

// The last argument names each instance by its name field, which makes ids such as
// Rectangles/DrawImageScaling.DropsOrRepeatsWholePixels/Half.
INSTANTIATE_TEST_SUITE_P(Rectangles, DrawImageScaling,
                         testing::Values(Scaling{6, 4, "OwnSize"}, Scaling{18, 12, "ThreeTimes"},
                                         Scaling{3, 2, "Half"}, Scaling{7, 5, "SlightlyLarger"},
                                         Scaling{4, 3, "SlightlySmaller"},
                                         Scaling{20, 1, "WideAndFlat"}),
                         [](const testing::TestParamInfo<Scaling>& info) {
                             return std::string(info.param.name);
                         });

TEST(DrawImage, NegativeWidthOrHeightMirrorsThePictureBeforeTheCorner) {
    const cv::Mat picture = Numbered(4, 3);
    const struct {
        const char* what;
        int flip; // as cv::flip takes it; 2 for none
        TRect rect;
        int x, y; // where the mirrored picture's top-left lands
    } cases[] = {
        {"width", 1, {10, 8, 6, 11}, 6, 8},
        {"height", 0, {10, 8, 14, 5}, 10, 5},
        {"both", -1, {10, 8, 6, 5}, 6, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cv::Mat mirrored;
        cv::flip(picture, mirrored, c.flip);
        // The unflipped picture is drawn, and the expected canvas is built from its flipped copy.
        const Painted painted = Paint(picture, c.rect, true);
        EXPECT_TRUE(painted.result);
        EXPECT_TRUE(SameImage(painted.canvas, CanvasWith(mirrored, c.x, c.y)));
    }
}

TEST(DrawImage, AnEmptyRectanglePaintsNothingAndAnOffDeviceOneNothingVisible) {
    const cv::Mat picture = Numbered(4, 3);
    // A right equal to left or a bottom equal to top gives a zero extent, so even stretched
    // nothing is drawn and the result is false.
    for (const TRect rect : {TRect{5, 5, 5, 9}, TRect{5, 5, 9, 5}, TRect{0, 0, 0, 0}}) {
        const Painted painted = Paint(picture, rect, true);
        EXPECT_FALSE(painted.result);
        EXPECT_TRUE(SameImage(painted.canvas, UntouchedCanvas()));
    }
    // Mirrored from the origin into negative coordinates: off the device.
    const Painted offDevice = Paint(picture, {0, 0, -8, -6}, true);
    EXPECT_TRUE(offDevice.result);
    EXPECT_TRUE(SameImage(offDevice.canvas, UntouchedCanvas()));
}
