/*
 * Checks the invisible text layer laid over a page's picture. A bilevel picture with a black bar
 * for each word is saved with those words and a glyphless font. External tools then read the file
 * back: qpdf checks its structure, pdftotext gives the words, their order and their boxes, and
 * pdffonts lists the font. Other tests compare picture streams with and without a layer, look at
 * TextLayerContent's operators directly, and expect a SaveError for words given without a font.
 */
#include "core/Errors.h"
#include "ocr/GlyphlessFont.h"
#include "pdf/PageFile.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfTextLayer.h"

#include "tests/pdf/PdfTools.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <regex>

namespace {

// Every run of white space one space, none at the ends.
std::string Collapsed(const std::string& text) {
    // Folds line ends, page breaks and runs of spaces so that texts compare as words: "\fInvisible
    // words\n" gives "Invisible words". Only these five characters count as space.
    std::string out;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\f' || c == '\t' || c == '\r';
        if (!space)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// A bilevel page of 1000 by 400 pixels with a bar where each word is.
cv::Mat Picture(const std::vector<PageWord>& words) {
    // The page is 400 rows by 1000 columns of white, with each word's box filled black.
    cv::Mat picture(400, 1000, CV_8UC1, cv::Scalar(255));
    for (const PageWord& word : words)
        picture(word.box) = 0;
    return picture;
}

// Two lines in reading order, the words of each of other heights.
const std::vector<PageWord> Words = {
    {"Invisible", {100, 60, 220, 50}}, {"words", {340, 70, 150, 40}},
    {"here.", {510, 62, 120, 48}},     {"可以搜索", {100, 200, 200, 50}},
    {"PDF", {300, 205, 90, 45}},       {"文字。", {390, 200, 150, 50}},
};

struct WordBox {
    std::string text;
    double xMin, yMin, xMax, yMax; // points, y down from the page's top
};

// The words and boxes that pdftotext finds on the first page.
std::vector<WordBox> FoundWords(const std::string& pdf, const TempDir& dir) {
    const std::string html = dir.File("words.html");
    // With -bbox, pdftotext writes an HTML page with one word element for each word, carrying its
    // box. Its lines are matched with a regular expression rather than parsed.
    const ToolRun run = RunTool({"pdftotext", "-bbox", "-f", "1", "-l", "1", pdf, html});
    EXPECT_EQ(run.status, 0) << run.output;
    const ToolRun cat = RunTool({"cat", html});
    // Groups 1 to 4 are xMin, yMin, xMax and yMax, and group 5 is the text, taken as written.
    const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<WordBox> found;
    for (auto it = std::sregex_iterator(cat.output.begin(), cat.output.end(), word);
         it != std::sregex_iterator(); ++it)
        found.push_back({(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                         std::stod((*it)[4])});
    return found;
}

TEST(TextLayer, ReadersFindTheWordsInReadingOrderWhereThePictureShowsThem) {
    const TempDir dir;
    const std::string path = dir.File("text.pdf");
    // 200 pixels per inch: 0.36 points a pixel.
    SavePdf(path, LosslessImage(Picture(Words), true), {PaperSize::True, 200}, Words,
            GlyphlessFont());

    const ToolRun check = RunTool({"qpdf", "--check", path});
    EXPECT_EQ(check.status, 0) << check.output;
    const ToolRun text = RunTool({"pdftotext", "-enc", "UTF-8", path, "-"});
    ASSERT_EQ(text.status, 0) << text.output;
    // The second line's boxes touch, since 100 + 200 = 300 and 300 + 90 = 390, and are read as one
    // run with no spaces.
    EXPECT_EQ(Collapsed(text.output), "Invisible words here. 可以搜索PDF文字。");

    // Each word spans its box across and its line's height.
    const std::vector<WordBox> found = FoundWords(path, dir);
    // At 72 / 200 points a pixel, "Invisible" at x 100 to 320 spans 36 to 115.2. The first line's
    // bars reach from y 60 to 110, so each of its words spans 21.6 to 39.6. The second line, at y
    // 200 to 250, spans 72 to 90.
    const std::vector<WordBox> expected = {
        {"Invisible", 36, 21.6, 115.2, 39.6},
        {"words", 122.4, 21.6, 176.4, 39.6},
        {"here.", 183.6, 21.6, 226.8, 39.6},
        {"可以搜索PDF文字。", 36, 72, 194.4, 90},
    };
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t k = 0; k < found.size(); ++k) {
        SCOPED_TRACE(expected[k].text);
        EXPECT_EQ(found[k].text, expected[k].text);
        EXPECT_NEAR(found[k].xMin, expected[k].xMin, 0.2);
        EXPECT_NEAR(found[k].xMax, expected[k].xMax, 0.2);
        EXPECT_NEAR(found[k].yMin, expected[k].yMin, 0.2);
        EXPECT_NEAR(found[k].yMax, expected[k].yMax, 0.2);
    }
}

TEST(TextLayer, ThePictureKeepsItsBytesAndPagesWithoutTextStayAsTheyWere) {
    const TempDir dir;
    const PdfImage image = LosslessImage(Picture(Words), true);
    const std::string plain = dir.File("plain.pdf"), layered = dir.File("layered.pdf");
    {
        PdfDocument document(plain);
        document.AddPage(0, image, {PaperSize::A4, 300});
        document.AddPage(1, image, {PaperSize::A4, 300});
        document.Finish();
    }
    {
        PdfDocument document(layered, GlyphlessFont());
        // Pages come out of order and only page 0 has words, so the text must follow the page
        // index, not the order of the calls.
        document.AddPage(1, image, {PaperSize::A4, 300}, {});
        document.AddPage(0, image, {PaperSize::A4, 300}, Words);
        document.Finish();
    }
    const ToolRun check = RunTool({"qpdf", "--check", layered});
    EXPECT_EQ(check.status, 0) << check.output;
    const std::vector<ListedImage> before = ListImages(plain), after = ListImages(layered);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        // The picture's stream must hold the same bytes whether or not a text layer lies over it.
        EXPECT_EQ(StreamData(layered, after[k].object, true),
                  StreamData(plain, before[k].object, true));
    }
    const ToolRun first = RunTool({"pdftotext", "-f", "1", "-l", "1", layered, "-"});
    EXPECT_EQ(Collapsed(first.output), "Invisible words here. 可以搜索PDF文字。");
    const ToolRun second = RunTool({"pdftotext", "-f", "2", "-l", "2", layered, "-"});
    EXPECT_EQ(Collapsed(second.output), "");
    // A document without text has no font.
    EXPECT_EQ(RunTool({"pdffonts", plain}).output.find("InvisibleText"), std::string::npos);
    EXPECT_NE(RunTool({"pdffonts", layered}).output.find("InvisibleText"), std::string::npos);
}

TEST(TextLayerContent, LeavesOutWordsWithoutTextOrBoxAndWritesCodesOfTwoBytes) {
    const PagePlacement at{72, 72, 0, 0, 72, 72}; // 100 pixels to the inch
    const std::vector<PageWord> words = {
        {"", {0, 0, 10, 10}}, {"a", {0, 0, 0, 10}}, {"A\u00E9\u6587\U00020000", {10, 20, 40, 10}}};
    // The empty text and the zero-width box are dropped. The third word's characters become
    // two-byte codes: A is 0041, é is 00E9 and 文 is 6587, while U+20000, which needs more than two
    // bytes, becomes FFFD.
    const std::string content = TextLayerContent(words, {100, 100}, at);
    EXPECT_NE(content.find("<004100E96587FFFD> Tj"), std::string::npos) << content;
    EXPECT_EQ(content.find("Tj", content.find("Tj") + 2), std::string::npos) << content;
    // Text rendering mode 3 neither fills nor strokes, so the words stay invisible over the
    // picture.
    EXPECT_EQ(content.rfind("BT\n3 Tr\n", 0), 0u) << content;
    // With no word left there is no text object at all.
    EXPECT_EQ(TextLayerContent({words[0], words[1]}, {100, 100}, at), "");
}

} // namespace

namespace {

// The font comes with the words: a document given none has no text layer to
// draw them with and says so rather than writing unsearchable pages.
TEST(TextLayer, WordsWithoutAFontAreRefused) {
    const TempDir dir;
    const PdfImage image = LosslessImage(Picture(Words), true);
    // Words with an empty font throw, and no file is left at a.pdf.
    EXPECT_THROW(SavePdf(dir.File("a.pdf"), image, {}, Words, {}), SaveError);
    PdfDocument document(dir.File("b.pdf"));
    document.AddPage(0, image, {}, {}); // no words, no font needed
    EXPECT_THROW(document.AddPage(1, image, {}, Words), SaveError);
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.pdf")));
}

} // namespace
