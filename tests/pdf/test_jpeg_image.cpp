/*
 * Tests that JpegImage takes JPEG bytes unchanged and reads width, height and colour from the
 * frame header, and that it rejects anything that is not a well-formed baseline, extended
 * sequential or progressive file. Most inputs are built segment by segment from small helpers that
 * add a marker, a length and a body, so each case changes one thing. One test writes a PDF and
 * checks, through qpdf and pdfimages, that Adobe's CMYK gets an inverted decode array. Another
 * feeds every cut and many one-byte changes of a real file's header, expecting either a plausible
 * size or std::invalid_argument.
 */
#include "pdf/PdfDocument.h"

#include "core/ImageFile.h"

#include "tests/pdf/PdfTools.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Segment(unsigned char code, const Bytes& body) {
    // The two length bytes count themselves as well as the body, so a six-byte body gives a length
    // of 8 and a segment of 10 bytes.
    const std::size_t length = body.size() + 2;
    Bytes segment(length + 2);
    segment[0] = 0xFF;
    segment[1] = code;
    // The length is big-endian: high byte first.
    segment[2] = static_cast<unsigned char>(length >> 8);
    segment[3] = static_cast<unsigned char>(length & 0xFF);
    std::copy(body.begin(), body.end(), segment.begin() + 4);
    return segment;
}

// A frame header: precision, height, width and the components' ids, sampling
// and tables.
Bytes Frame(unsigned char code, int precision, int height, int width, int components) {
    Bytes body{static_cast<unsigned char>(precision),     static_cast<unsigned char>(height >> 8),
               static_cast<unsigned char>(height & 0xFF), static_cast<unsigned char>(width >> 8),
               static_cast<unsigned char>(width & 0xFF),  static_cast<unsigned char>(components)};
    for (int i = 0; i < components; ++i)
        body.insert(body.end(), {static_cast<unsigned char>(i + 1), 0x11, 0});
    return Segment(code, body);
}

Bytes Adobe() {
    // The full Adobe segment is the name and its terminator followed by six more bytes; the case
    // with only the five letters shows a shorter segment is not taken as this marker.
    return Segment(0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 2});
}

// A scan header, a few bytes of entropy-coded data and the end of the image.
Bytes Scan() {
    Bytes scan = Segment(0xDA, {1, 1, 0, 0, 63, 0});
    // The 0xFF 0x00 pair is a stuffed byte inside the coded data, not a marker, and the data
    // closes with the end-of-image marker.
    scan.insert(scan.end(), {0x12, 0x34, 0xFF, 0x00, 0x56, 0xFF, 0xD9});
    return scan;
}

Bytes Jpeg(std::initializer_list<Bytes> parts) {
    // Every built file begins with the start-of-image marker, and the parts follow in the order
    // given, with nothing between them.
    Bytes jpeg{0xFF, 0xD8};
    for (const Bytes& part : parts)
        jpeg.insert(jpeg.end(), part.begin(), part.end());
    return jpeg;
}

cv::Mat Picture(int channels) {
    cv::Mat picture(24, 40, CV_8UC(channels));
    cv::randu(picture, 0, 256);
    return picture;
}

TEST(JpegImage, KeepsTheBytesAndReadsSizeAndColourFromTheFrame) {
    Bytes progressive;
    // The progressive case comes from a real encoder, since the helpers build only single-scan
    // headers.
    ASSERT_TRUE(cv::imencode(".jpg", Picture(3), progressive, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}));
    const struct {
        const char* name;
        Bytes jpeg;
        int width, height;
        PdfImage::Colour colour;
        bool inverted;
    } cases[] = {
        {"grey", EncodePicture("p.jpg", Picture(1)), 40, 24, PdfImage::Colour::Grey, false},
        {"colour", EncodePicture("p.jpg", Picture(3)), 40, 24, PdfImage::Colour::Rgb, false},
        {"progressive", progressive, 40, 24, PdfImage::Colour::Rgb, false},
        {"extended sequential", Jpeg({Frame(0xC1, 8, 300, 200, 3), Scan()}), 200, 300,
         PdfImage::Colour::Rgb, false},
        {"CMYK", Jpeg({Frame(0xC0, 8, 2, 3, 4), Scan()}), 3, 2, PdfImage::Colour::Cmyk, false},
        {"Adobe's inverted CMYK", Jpeg({Adobe(), Frame(0xC0, 8, 2, 3, 4), Scan()}), 3, 2,
         PdfImage::Colour::Cmyk, true},
        {"an Adobe marker too short to be one",
         Jpeg({Segment(0xEE, {'A', 'd', 'o', 'b', 'e'}), Frame(0xC0, 8, 2, 3, 4), Scan()}), 3, 2,
         PdfImage::Colour::Cmyk, false},
        {"Adobe's RGB", Jpeg({Adobe(), Frame(0xC0, 8, 2, 3, 3), Scan()}), 3, 2,
         PdfImage::Colour::Rgb, false},
        {"largest size, fill bytes and restart markers",
         Jpeg({{0xFF, 0xFF, 0xD0}, Frame(0xC0, 8, 65535, 65535, 1), {0xFF}, Scan()}), 65535, 65535,
         PdfImage::Colour::Grey, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PdfImage image = JpegImage(c.jpeg);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.colour, c.colour);
        EXPECT_EQ(image.inverted, c.inverted);
        EXPECT_EQ(image.bitsPerComponent, 8);
        EXPECT_EQ(image.filter, PdfImage::Filter::Dct);
        // The data must be the input bytes untouched, whatever the parser read from them.
        EXPECT_EQ(image.data, c.jpeg);
    }
}

TEST(JpegImage, RejectsWhatIsNoBaselineOrProgressiveJpeg) {
    const Bytes frame = Frame(0xC0, 8, 2, 3, 3);
    Bytes longFrame = frame;
    // Raising the length byte by one while appending one byte keeps the segment inside the file,
    // so only the check of length against component count can reject it.
    longFrame[3] += 1;
    longFrame.push_back(0);
    const struct {
        const char* why;
        Bytes bytes;
    } cases[] = {
        {"nothing", {}},
        {"text", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}},
        {"PNG", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}},
        {"the start alone", {0xFF, 0xD8}},
        {"a segment running past the end", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x40, 'J', 'F'}},
        {"a segment length below two", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xD9}},
        {"a length cut in half", {0xFF, 0xD8, 0xFF, 0xE0, 0x00}},
        {"fill bytes to the end", {0xFF, 0xD8, 0xFF, 0xFF, 0xFF}},
        {"a byte between segments", Jpeg({frame, {0x00}, Scan()})},
        {"a scan before the frame", Jpeg({Scan(), frame})},
        {"the end before a scan", Jpeg({frame, {0xFF, 0xD9}})},
        {"no scan at all", Jpeg({frame})},
        {"two frames", Jpeg({frame, frame, Scan()})},
        {"no height (given later by a DNL marker)", Jpeg({Frame(0xC0, 8, 0, 3, 3), Scan()})},
        {"no width", Jpeg({Frame(0xC0, 8, 2, 0, 3), Scan()})},
        {"twelve-bit samples", Jpeg({Frame(0xC1, 12, 2, 3, 3), Scan()})},
        {"two components", Jpeg({Frame(0xC0, 8, 2, 3, 2), Scan()})},
        {"five components", Jpeg({Frame(0xC0, 8, 2, 3, 5), Scan()})},
        {"a frame header too long for its components", Jpeg({longFrame, Scan()})},
        {"a frame header cut short", Jpeg({Segment(0xC0, {8, 0, 2, 0}), Scan()})},
        {"lossless", Jpeg({Frame(0xC3, 8, 2, 3, 3), Scan()})},
        {"hierarchical", Jpeg({Frame(0xC5, 8, 2, 3, 3), Scan()})},
        {"arithmetic-coded", Jpeg({Frame(0xC9, 8, 2, 3, 3), Scan()})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Every case must fail with this exception type; any other exception, or none, fails the
        // test.
        EXPECT_THROW(JpegImage(c.bytes), std::invalid_argument);
    }
}

TEST(JpegImage, AdobesCmykIsReadInvertedInThePdf) {
    const TempDir dir;
    for (const bool adobe : {false, true}) {
        SCOPED_TRACE(adobe ? "Adobe" : "plain");
        const Bytes jpeg = adobe ? Jpeg({Adobe(), Frame(0xC0, 8, 2, 3, 4), Scan()})
                                 : Jpeg({Frame(0xC0, 8, 2, 3, 4), Scan()});
        const std::string path = dir.File(adobe ? "adobe.pdf" : "plain.pdf");
        SavePdf(path, JpegImage(jpeg), {});
        const std::vector<ListedImage> images = ListImages(path);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].colour, "cmyk");
        EXPECT_EQ(images[0].encoding, "jpeg");
        const ToolRun shown =
            RunTool({"qpdf", "--show-object=" + std::to_string(images[0].object), path});
        ASSERT_EQ(shown.status, 0) << shown.output;
        // Only the Adobe file may carry a decode array of 1 0 for each of the four components,
        // which reverses each channel.
        EXPECT_EQ(shown.output.find("/Decode [ 1 0 1 0 1 0 1 0 ]") != std::string::npos, adobe)
            << shown.output;
    }
}

// Under the address sanitizer this shows that no length is trusted before it
// is checked: every cut of a real file, and every byte of its header changed.
TEST(JpegImage, CutOrChangedBytesAreReadWithinBoundsOrRejected) {
    const Bytes jpeg = EncodePicture("p.jpg", Picture(3));
    // Finds the first scan-header marker and adds its length to reach the byte after that header,
    // where the parser has all it needs.
    const std::size_t headerEnd = [&] {
        for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
            if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
                return i + 2 + (std::size_t(jpeg[i + 2]) << 8 | jpeg[i + 3]);
        return jpeg.size();
    }();
    // A real file has coded data after the header, so the cut loop never reaches past the file.
    ASSERT_LT(headerEnd, jpeg.size());

    for (std::size_t cut = 0; cut <= headerEnd; ++cut) {
        const Bytes part(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(cut));
        // Any cut before the end of the scan header must be rejected; the cut exactly at it must
        // parse, showing no byte beyond it is needed.
        if (cut < headerEnd)
            EXPECT_THROW(JpegImage(part), std::invalid_argument) << "cut at " << cut;
        else
            EXPECT_EQ(JpegImage(part).width, 40);
    }
    for (std::size_t at = 0; at < headerEnd; ++at) {
        for (const unsigned char value : {0x00, 0x01, 0x7F, 0xFF}) {
            Bytes changed(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(headerEnd));
            changed[at] = value;
            // A changed byte may still leave a valid header, so acceptance is fine as long as the
            // size is positive; only an error other than invalid_argument, or an out-of-bounds
            // read caught by the sanitizer, would fail.
            try {
                const PdfImage image = JpegImage(changed);
                EXPECT_GT(image.width, 0);
                EXPECT_GT(image.height, 0);
            } catch (const std::invalid_argument&) {
            }
        }
    }
}

} // namespace
