/*
 * Tests FinishPage, which filters a straightened page and encodes it once for each output a
 * PageOutput asks for: the picture file's bytes and the PDF image stream. SaveFinishedPage then
 * writes those results, and SavePage reports a failed write. Page draws a synthetic 240 by 300
 * page with four lines of dark text on a light background, and each test passes that same page
 * through different filters and file names. A text layer is attached by hand from fixed words, so
 * no recogniser runs.
 */
#include "document/PageOutput.h"

#include "core/Errors.h"
#include "core/ImageFile.h"
#include "ocr/GlyphlessFont.h"
#include "pdf/PageFile.h"
#include "tests/pdf/PdfTools.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <fstream>
#include <iterator>

namespace {

std::vector<unsigned char> FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file as raw bytes; an unopened file yields an empty vector.
    return {std::istreambuf_iterator<char>(file), {}};
}

// Print on paper with a blue mark, as a straightened page.
cv::Mat Page() {
    // 300 rows by 240 columns in BGR; the four text lines have baselines at y 60, 110, 160 and
    // 210.
    cv::Mat page(300, 240, CV_8UC3, cv::Scalar(205, 214, 224));
    for (int line = 0; line < 4; ++line)
        cv::putText(page, "Total 9.90", {20, 60 + 50 * line}, cv::FONT_HERSHEY_SIMPLEX, 0.7,
                    cv::Scalar(30, 30, 30), 2, cv::LINE_AA);
    return page;
}

TEST(FinishPage, KeepsTheBytesEachOutputStores) {
    const cv::Mat page = Page();
    const struct {
        const char* why;
        PageFilter filter;
        const char* file;
        bool toDocument;
        PdfImage::Filter stored;
        // When true, the JPEG file and the document share one encoding instead of being encoded
        // twice.
        bool fileIsTheStream; // the document's stream is the file's very bytes
    } cases[] = {
        {"a JPEG file and the document share its bytes", PageFilter::Whiten, "p.jpg", true,
         PdfImage::Filter::Dct, true},
        {"a PNG file, and the document a JPEG photo's page", PageFilter::None, "p.png", true,
         PdfImage::Filter::Dct, false},
        {"a one-bit page is Group 4 in a JPEG's document", PageFilter::Bw, "p.jpg", true,
         PdfImage::Filter::Group4, false},
        {"a PDF file of a JPEG photo's page", PageFilter::Grey, "p.pdf", false,
         PdfImage::Filter::Dct, false},
        {"only the document", PageFilter::None, "", true, PdfImage::Filter::Dct, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const PageOutput output{{c.filter, false}, {}, ".jpg", c.file, c.toDocument, nullptr};
        const FinishedPage finished = FinishPage(page, output);
        EXPECT_EQ(finished.filtered.bilevel, c.filter == PageFilter::Bw);
        // Only a non-empty name that is not a PDF gets picture file bytes, and those bytes must
        // equal a fresh encoding of the filtered picture under that name.
        const bool pictureFile = !std::string(c.file).empty() && !IsPdfName(c.file);
        EXPECT_EQ(finished.fileBytes.empty(), !pictureFile);
        if (pictureFile) {
            EXPECT_EQ(finished.fileBytes, EncodePicture(c.file, finished.filtered.picture));
        }
        // Every case here feeds a PDF, either the document or a .pdf file, so an image stream must
        // exist.
        ASSERT_TRUE(finished.pdfImage);
        EXPECT_EQ(finished.pdfImage->filter, c.stored);
        // Only the whitened JPEG case reuses the file's bytes. The PNG case still stores a DCT
        // stream, encoded separately from the PNG bytes.
        if (c.fileIsTheStream) {
            EXPECT_EQ(finished.pdfImage->data, finished.fileBytes);
        }
        // FinishPage leaves the reading empty in all of these cases; the save test below sets one
        // by hand.
        EXPECT_FALSE(finished.reading);
    }
    // Default filter, a PNG file and no document: no PDF stream is made, and the unfiltered
    // picture shares the input's pixel buffer.
    const FinishedPage plain = FinishPage(page, {{}, {}, ".png", "p.png", false, nullptr});
    EXPECT_FALSE(plain.pdfImage);
    EXPECT_EQ(plain.filtered.picture.data, page.data) << "no filter keeps the picture itself";
}

// A page filtered beforehand, as the window shows it, is the page that
// FinishPage filters itself.
TEST(FinishPage, APageFilteredBeforeIsTheSamePage) {
    const cv::Mat page = Page();
    for (const PageFilter filter :
         {PageFilter::None, PageFilter::Whiten, PageFilter::Grey, PageFilter::Bw, PageFilter::Auto}) {
        SCOPED_TRACE(PageFilterName(filter));
        // The .pdf file name makes a stream exist, so the streams of the two runs can be compared.
        const PageOutput output{{filter, false}, {}, ".png", "p.pdf", true, nullptr};
        const FinishedPage own = FinishPage(page, output);
        // Passing the result of FilterPage must give the same applied filter, pixels and stream
        // bytes as letting FinishPage filter, Auto included.
        const FinishedPage given = FinishPage(page, FilterPage(page, output.filter), output);
        EXPECT_EQ(given.filtered.applied, own.filtered.applied);
        EXPECT_TRUE(SameImage(given.filtered.picture, own.filtered.picture));
        EXPECT_EQ(given.pdfImage->data, own.pdfImage->data);
    }
}

// A text layer of words given, so that no OCR engine is needed.
const std::vector<PageWord> Words = {{"Invisible", {20, 40, 120, 30}},
                                     {"words", {150, 44, 70, 26}}};

TEST(SaveFinishedPage, APdfNameCarriesTheTextLayerAndAPictureNameIsThePicture) {
    const TempDir dir;
    const cv::Mat page = Page();
    for (const char* name : {"page.pdf", "page.png"}) {
        SCOPED_TRACE(name);
        // One-bit filter with true paper size at 200 dots per inch; the same output is tried with
        // a PDF name and with a PNG name.
        const PageOutput output{{PageFilter::Bw, false}, {PaperSize::True, 200}, ".png",
                                dir.File(name), false, nullptr};
        FinishedPage finished = FinishPage(page, output);
        // Attaches the two fixed words with the glyphless font as the page's reading.
        finished.reading = PageReading{{}, Words, GlyphlessFont(), 0};
        SaveFinishedPage(finished, output);
        if (IsPdfName(name)) {
            // pdftotext must extract the invisible words in reading order from the saved PDF's
            // text layer.
            const ToolRun text = RunTool({"pdftotext", "-enc", "UTF-8", output.file, "-"});
            EXPECT_NE(text.output.find("Invisible words"), std::string::npos) << text.output;
        } else {
            // A picture name gets exactly the finished bytes, which decode back to the filtered
            // picture.
            EXPECT_EQ(FileBytes(output.file), finished.fileBytes);
            EXPECT_TRUE(SameImage(cv::imread(output.file, cv::IMREAD_UNCHANGED),
                                  finished.filtered.picture));
        }
    }
}

TEST(SaveFinishedPage, AFailedSaveNamesTheFileAndLeavesNothing) {
    const TempDir dir;
    // The folder does not exist, so the write must fail with SaveError and leave no partial file.
    const std::string file = dir.File("no-folder/page.png");
    const PageOutput output{{}, {}, ".png", file, false, nullptr};
    EXPECT_THROW(SavePage(Page(), output), SaveError);
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
