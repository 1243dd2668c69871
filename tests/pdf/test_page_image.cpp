/*
 * Tests how pictures become PDF images: lossless Flate images whose samples come back exactly when
 * the saved PDF is decoded by qpdf, the pictures that LosslessImage and Group4Image refuse, and
 * PageImage's choice of JPEG, one-bit Group 4 or lossless by the bilevel flag and the file
 * extension. Decoded is the route back: it finds the single listed image, fetches its decoded
 * stream and rebuilds a picture from the PDF sample layout, so the comparison is against what a
 * PDF reader would see.
 */
#include "pdf/PdfDocument.h"

#include "core/ImageFile.h"

#include "tests/pdf/PdfTools.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

cv::Mat Noise(int type) {
    cv::Mat picture(9, 13, type); // an odd width: no row is a whole number of words
    // randu's upper bound is exclusive, so samples span the full 0 to 65535 or 0 to 255 range of
    // the depth.
    cv::randu(picture, 0, CV_MAT_DEPTH(type) == CV_16U ? 65536 : 256);
    return picture;
}

// The one image of a PDF as qpdf decodes its stream, laid out as PDF samples
// are (rows top to bottom, RGB, 16 bits big-endian) and turned into a picture
// of the image library (BGR).
cv::Mat Decoded(const std::string& pdf) {
    const std::vector<ListedImage> listed = ListImages(pdf);
    if (listed.size() != 1) {
        ADD_FAILURE() << "pdfimages lists " << listed.size() << " images";
        return {};
    }
    const ListedImage& image = listed[0];
    const std::string samples = StreamData(pdf, image.object, false);
    // Samples of 8 and 16 bits give one or two bytes each; a stream of any other size is reported
    // rather than misread.
    const int bytes = image.bits / 8;
    const std::size_t count = std::size_t(image.width) * image.height * image.components;
    if (samples.size() != count * bytes) {
        ADD_FAILURE() << "the stream holds " << samples.size() << " bytes";
        return {};
    }
    cv::Mat picture(image.height, image.width,
                    CV_MAKETYPE(bytes == 2 ? CV_16U : CV_8U, image.components));
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(samples[at]); };
        if (bytes == 2)
            picture.ptr<std::uint16_t>()[i] = std::uint16_t(byte(2 * i) << 8 | byte(2 * i + 1));
        else
            picture.ptr<std::uint8_t>()[i] = byte(i);
    }
    // PDF colour is RGB, so three-component images are reordered to the library's BGR before
    // comparing.
    if (image.components == 3)
        cv::cvtColor(picture, picture, cv::COLOR_RGB2BGR);
    return picture;
}

TEST(LosslessImage, ThePixelsComeOutOfThePdfAsTheyWent) {
    const cv::Mat bgra = Noise(CV_8UC4);
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    const cv::Mat grey16 = Noise(CV_16UC1), colour16 = Noise(CV_16UC3);
    cv::Mat unit;
    // The float picture is grey16 scaled into 0 to 1, so writing it at 16 bits must give back
    // exactly grey16.
    grey16.convertTo(unit, CV_32F, 1.0 / 65535);
    const cv::Mat grey8 = Noise(CV_8UC1), colour8 = Noise(CV_8UC3);
    const struct {
        const char* name;
        cv::Mat picture, expected;
        int bits;
        PdfImage::Colour colour;
    } cases[] = {
        {"grey", grey8, grey8, 8, PdfImage::Colour::Grey},
        {"colour", colour8, colour8, 8, PdfImage::Colour::Rgb},
        {"alpha dropped", bgra, bgr, 8, PdfImage::Colour::Rgb},
        {"16-bit grey", grey16, grey16, 16, PdfImage::Colour::Grey},
        {"16-bit colour", colour16, colour16, 16, PdfImage::Colour::Rgb},
        {"floating point", unit, grey16, 16, PdfImage::Colour::Grey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own temporary directory, so a file left by one case cannot pass for
        // another.
        const TempDir dir;
        const PdfImage image = LosslessImage(c.picture, false);
        EXPECT_EQ(image.filter, PdfImage::Filter::Flate);
        EXPECT_EQ(image.bitsPerComponent, c.bits);
        EXPECT_EQ(image.colour, c.colour);
        const std::string pdf = dir.File("page.pdf");
        SavePdf(pdf, image, {PaperSize::True, 72});
        EXPECT_TRUE(SameImage(Decoded(pdf), c.expected));
    }
}

TEST(LosslessImage, RefusesWhatItCannotHold) {
    cv::Mat grey(4, 5, CV_8UC1, cv::Scalar(255));
    grey.at<unsigned char>(2, 3) = 128;
    const struct {
        const char* why;
        cv::Mat picture;
        bool bilevel;
    } cases[] = {
        {"no pixels", cv::Mat(), false},
        {"signed samples", cv::Mat(4, 5, CV_16SC1, cv::Scalar(0)), false},
        {"five channels", cv::Mat(4, 5, CV_8UC(5), cv::Scalar(0)), false},
        {"bilevel with grey in it", grey, true},
        {"bilevel in colour", cv::Mat(4, 5, CV_8UC3, cv::Scalar(0)), true},
        {"bilevel in 16 bits", cv::Mat(4, 5, CV_16UC1, cv::Scalar(0)), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_THROW(LosslessImage(c.picture, c.bilevel), std::invalid_argument);
        // Group4Image takes no bilevel flag, so only the cases that fail for being empty or not
        // two-level apply to it as well.
        if (c.bilevel || c.picture.empty())
            EXPECT_THROW(Group4Image(c.picture), std::invalid_argument);
    }
}

TEST(PageImage, JpegForAJpegNameOneBitForBilevelAndLosslessForTheRest) {
    cv::Mat ink(6, 10, CV_8UC1, cv::Scalar(255));
    // Three black columns on white give a picture holding only 0 and 255, which is what the
    // bilevel cases need.
    ink.colRange(2, 5) = 0;
    const cv::Mat colour = Noise(CV_8UC3);
    const struct {
        const char* name;
        cv::Mat picture;
        bool bilevel;
        std::string extension;
        PdfImage::Filter filter;
        int bits;
    } cases[] = {
        {"jpg", colour, false, ".jpg", PdfImage::Filter::Dct, 8},
        {"JPEG in capitals", colour, false, ".JPEG", PdfImage::Filter::Dct, 8},
        {"jpe", ink, false, ".jpe", PdfImage::Filter::Dct, 8},
        {"png", colour, false, ".png", PdfImage::Filter::Flate, 8},
        {"tif", Noise(CV_16UC1), false, ".tif", PdfImage::Filter::Flate, 16},
        {"bilevel saved as jpg", ink, true, ".jpg", PdfImage::Filter::Group4, 1},
        {"bilevel saved as png", ink, true, ".png", PdfImage::Filter::Group4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PdfImage image = PageImage(c.picture, c.bilevel, c.extension);
        EXPECT_EQ(image.filter, c.filter);
        EXPECT_EQ(image.bitsPerComponent, c.bits);
        EXPECT_EQ(image.width, c.picture.cols);
        EXPECT_EQ(image.height, c.picture.rows);
        // JPEG data must equal what saving under that name writes; the other branches must equal a
        // direct call to the matching builder.
        if (c.filter == PdfImage::Filter::Dct) // the very bytes a save under that name writes
            EXPECT_EQ(image.data, EncodePicture("saved" + c.extension, c.picture));
        else if (c.filter == PdfImage::Filter::Group4)
            EXPECT_EQ(image.data, Group4Image(c.picture).data);
        else
            EXPECT_EQ(image.data, LosslessImage(c.picture, c.bilevel).data);
    }
}

} // namespace
