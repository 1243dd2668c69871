/*
 * Tests TBitmap, a bitmap built from an OpenCV matrix, a size and format, or a BMP file, whose
 * pixel format switches among 1, 8 and 24 bits. It also tests PixelAt, the probe used to read it.
 * In 1-bit rows the leftmost pixel of each byte is the high bit, a set bit is light, and rows are
 * padded to four bytes. Grey 128 or above becomes light and 127 or below dark. CanvasPixel gives
 * CLR_INVALID outside the bitmap. PixelAt gives Light outside and for formats it does not probe.
 */
#include "tests/detect/LiteralProbe.h"
#include "detect/TBitmap.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

// The value PixelAt returns for a light 1-bit pixel or an all-white 24-bit one.
constexpr std::uint32_t Light = 0xFFFFFF;

TEST(TBitmapTest, OneBitRowsAreMsbFirstAndPaddedToFourBytes) {
    // 33 pixels need 5 bytes, padded to 8; grey 127 is dark, 128 light.
    cv::Mat grey(2, 33, CV_8UC1, cv::Scalar(0));
    grey.at<std::uint8_t>(0, 0) = 255;
    grey.at<std::uint8_t>(0, 9) = 128;
    grey.at<std::uint8_t>(0, 10) = 127;
    grey.at<std::uint8_t>(0, 32) = 200;
    grey.at<std::uint8_t>(1, 7) = 255;
    TBitmap bitmap(grey);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
    bitmap.SetPixelFormat(TPixelFormat::pf1bit);

    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf1bit);
    EXPECT_EQ(bitmap.Width(), 33);
    EXPECT_EQ(bitmap.Height(), 2);
    // 33 pixels need 5 bytes, rounded up to the next multiple of four, which is 8.
    EXPECT_EQ(bitmap.Stride(), 8u);
    const std::uint8_t* top = bitmap.ScanLine(0);
    // Row 0: pixel 0 is bit 7 of byte 0, giving 0x80. Pixel 9 is bit 6 of byte 1, giving 0x40, and
    // pixel 10 at grey 127 stays clear. Pixel 32 is bit 7 of byte 4, giving 0x80.
    EXPECT_EQ(top[0], 0x80);
    EXPECT_EQ(top[1], 0x40);
    EXPECT_EQ(top[4], 0x80);
    // Row 1: pixel 7 is the lowest bit of byte 0.
    EXPECT_EQ(bitmap.ScanLine(1)[0], 0x01);
    // Rows are range-checked on both sides.
    EXPECT_THROW(bitmap.ScanLine(2), std::out_of_range);
    EXPECT_THROW(bitmap.ScanLine(-1), std::out_of_range);
}

TEST(TBitmapTest, CanvasReadsZeroForDarkAndInvalidOutside) {
    cv::Mat grey(3, 4, CV_8UC1, cv::Scalar(255));
    grey.at<std::uint8_t>(1, 2) = 0;
    TBitmap bitmap(grey);
    bitmap.SetPixelFormat(TPixelFormat::pf1bit);
    EXPECT_EQ(bitmap.CanvasPixel(2, 1), 0u);
    EXPECT_NE(bitmap.CanvasPixel(1, 1), 0u);
    // The extreme pair checks that coordinates far outside still read as invalid.
    for (const auto& [x, y] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 3}, {INT32_MIN, INT32_MAX}}) {
        SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
        EXPECT_EQ(bitmap.CanvasPixel(x, y), CLR_INVALID);
    }
}

TEST(TBitmapTest, FormatChangesKeepDarkAndLight) {
    cv::Mat colour(1, 3, CV_8UC3);
    colour.at<cv::Vec3b>(0, 0) = {0, 0, 0};
    colour.at<cv::Vec3b>(0, 1) = {255, 255, 255};
    colour.at<cv::Vec3b>(0, 2) = {0, 0, 255}; // pure red is darker than middle grey
    TBitmap bitmap(colour);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
    bitmap.SetPixelFormat(TPixelFormat::pf1bit);
    // Black is dark, white light and red dark, so the top three bits are 010, which gives 0x40.
    EXPECT_EQ(bitmap.ScanLine(0)[0], 0x40);
    // Going back to 24 bits restores only black and white. The red pixel keeps its dark value
    // rather than its colour.
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    EXPECT_EQ(PixelAt(bitmap, 0, 0), 0u);
    EXPECT_EQ(PixelAt(bitmap, 1, 0), Light);
    bitmap.SetPixelFormat(TPixelFormat::pf8bit);
    EXPECT_EQ(bitmap.CanvasPixel(1, 0), 0xFFFFFFu);
    EXPECT_EQ(bitmap.CanvasPixel(2, 0), 0u);
}

TEST(TBitmapTest, LoadsTheBmpThatTheImageLibraryWrites) {
    TempDir folder;
    cv::Mat grey(60, 70, CV_8UC1, cv::Scalar(255));
    // Row 5 and the last column are dark. Reading them back checks row order and the final pixel
    // of a 70-pixel row that does not fill its last byte.
    grey.row(5).setTo(0);
    grey.col(69).setTo(0);
    ASSERT_TRUE(cv::imwrite(folder.File("temp.bmp"), grey));

    TBitmap bitmap;
    bitmap.LoadFromFile(folder.File("temp.bmp"));
    EXPECT_EQ(bitmap.Width(), 70);
    EXPECT_EQ(bitmap.Height(), 60);
    bitmap.SetPixelFormat(TPixelFormat::pf1bit);
    const cv::Mat back = bitmap.ToMat();
    // Converting back must reproduce the 0/255 grey picture pixel for pixel.
    EXPECT_EQ(cv::countNonZero(back != grey), 0);
    EXPECT_EQ(PixelAt(bitmap, 10, 5), 0u);
    EXPECT_EQ(PixelAt(bitmap, 69, 59), 0u);
    EXPECT_EQ(PixelAt(bitmap, 10, 6), Light);
}

TEST(TBitmapTest, LoadFailureNamesTheFileAndKeepsTheBitmap) {
    TempDir folder;
    TBitmap bitmap(5, 5, TPixelFormat::pf8bit);
    const std::string missing = folder.File("missing.bmp");
    try {
        bitmap.LoadFromFile(missing);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
    }
    // A failed load leaves the earlier size and format untouched.
    EXPECT_EQ(bitmap.Width(), 5);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
}

struct ProbeCase {
    const char* name;
    std::uint8_t firstByte;
    int x;
    std::uint32_t expected;
};

TEST(PixelAtTest, OneBitReadsTheBitOfItsColumn) {
    const ProbeCase cases[] = {
        {"0x80 pixel 0", 0x80, 0, Light}, {"0x80 pixel 1", 0x80, 1, 0},
        {"0x80 pixel 7", 0x80, 7, 0},     {"0x01 pixel 7", 0x01, 7, Light},
        {"0x01 pixel 0", 0x01, 0, 0},     {"0x01 pixel 6", 0x01, 6, 0},
    };
    // 16 pixels fill exactly two bytes per row. A new 1-bit bitmap reads all dark.
    TBitmap bitmap(16, 2, TPixelFormat::pf1bit);
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Only row 1 is rewritten, so row 0 keeps reading dark for every case.
        bitmap.ScanLine(1)[0] = c.firstByte;
        EXPECT_EQ(PixelAt(bitmap, c.x, 1), c.expected);
        EXPECT_EQ(PixelAt(bitmap, c.x, 0), 0u); // row 0 stays all clear
    }
}

TEST(PixelAtTest, TwentyFourBitGivesTheColourValue) {
    TBitmap bitmap(3, 2, TPixelFormat::pf24bit);
    std::uint8_t* row = bitmap.ScanLine(1);
    // Pixel 1 starts at byte 3, stored blue, green, red.
    row[3] = 0x10; // blue
    row[4] = 0x20; // green
    row[5] = 0x30; // red
    // PixelAt packs the bytes with red lowest and blue highest.
    EXPECT_EQ(PixelAt(bitmap, 1, 1), 0x102030u);
    EXPECT_EQ(PixelAt(bitmap, 0, 1), 0u);
}

TEST(PixelAtTest, OutsideAndOtherFormatsReadLight) {
    TBitmap oneBit(9, 4, TPixelFormat::pf1bit); // all dark inside
    for (const auto& [x, y] : {std::pair{-1, 0}, {9, 0}, {0, -1}, {0, 4}, {INT32_MAX, INT32_MIN}}) {
        SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
        EXPECT_EQ(PixelAt(oneBit, x, y), Light);
    }
    EXPECT_EQ(PixelAt(oneBit, 8, 3), 0u);
    // Black 8-bit pixels still read as Light, because PixelAt reports real values only for 1-bit
    // and 24-bit bitmaps.
    const TBitmap grey(4, 4, TPixelFormat::pf8bit); // all black, yet not a probed format
    EXPECT_EQ(PixelAt(grey, 1, 1), Light);
}

} // namespace
