#include "ocr/Deskew.h"
#include "ocr/Recogniser.h"

#include "tests/ocr/PrintedText.h"

#include <memory>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

// One engine for the whole suite: starting it takes a while.
class Recognise : public testing::Test {
  protected:
    // The Recogniser is made once for the suite and released after its last test.
    static void SetUpTestSuite() { s_recogniser = std::make_unique<Recogniser>(); }
    static void TearDownTestSuite() { s_recogniser.reset(); }
    static std::unique_ptr<Recogniser> s_recogniser;
};
std::unique_ptr<Recogniser> Recognise::s_recogniser;

struct Printed {
    // The grey copy is kept so that Turned can rotate the smooth drawing and threshold afterwards,
    // instead of rotating an already bilevel page.
    cv::Mat grey; // as printed, its edges smooth
    cv::Mat page; // bilevel, as the Bw filter leaves a page
    std::vector<PrintedWord> words;
    std::string text;
};

// Lines with the em 50 pixels high (12 points at 300 pixels per inch).
Printed Print(const std::vector<std::string>& lines) {
    TextPrinter printer;
    // The height gives 120 pixels plus 100 for each line; line k is printed at y 60 + 100k.
    cv::Mat colour(120 + 100 * int(lines.size()), 1500, CV_8UC3, cv::Scalar::all(255));
    Printed printed;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        for (PrintedWord& word : printer.Print(colour, lines[k], {120, 60 + 100 * int(k)}, 50))
            printed.words.push_back(std::move(word));
        printed.text += lines[k] + "\n";
    }
    cv::cvtColor(colour, printed.grey, cv::COLOR_BGR2GRAY);
    cv::threshold(printed.grey, printed.page, 127, 255, cv::THRESH_BINARY);
    return printed;
}

TEST_F(Recognise, LinesBecomeTheirTextWithBoxesOverTheWords) {
    // A page of Chinese characters is read with the Chinese model alone.
    const struct {
        const char* name;
        std::vector<std::string> lines;
        const char* languages;
    } cases[] = {
        {"english",
         {"Invisible text makes scanned pages searchable.", "Quartz glyphs vex the jumping fox."},
         "chi_sim+eng"},
        {"chinese",
         {"文档扫描后生成可以搜索的页面。", "每个词都放在图片上对应的位置。"},
         "chi_sim"},
        {"mostly chinese", {"扫描 A4 页面，每英寸 300 点。"}, "chi_sim"},
        {"both",
         {"每个词都放在图片上对应的位置。", "Quartz glyphs vex the jumping fox."},
         "chi_sim+eng"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Printed printed = Print(c.lines);
        const OcrPage page = s_recogniser->Recognise(printed.page, 300);
        EXPECT_EQ(page.languages, c.languages);
        EXPECT_EQ(NormalisedText(page.text), NormalisedText(printed.text)) << page.text;
        // ASSERT stops the case here, so the indexed loop below never reads past the end of
        // page.words.
        ASSERT_EQ(page.WordCount(), printed.words.size()) << page.text;
        double sum = 0;
        for (std::size_t k = 0; k < printed.words.size(); ++k) {
            SCOPED_TRACE(printed.words[k].text);
            EXPECT_EQ(page.words[k].text, printed.words[k].text);
            EXPECT_GE(BoxIoU(page.words[k].box, printed.words[k].box), 0.5)
                << page.words[k].box << " against " << printed.words[k].box;
            EXPECT_EQ(page.words[k].line,
                      page.words[k].box.y < printed.words[0].box.y + 80 ? 0 : 1);
            sum += page.words[k].confidence;
        }
        // meanConfidence must be exactly the plain mean of the word confidences.
        EXPECT_DOUBLE_EQ(page.meanConfidence, sum / double(page.WordCount()));
        EXPECT_GT(page.meanConfidence, 80);
    }
}

// The cases agree with weighing CJK characters against Latin letters, with digits and spaces left
// out. "扫描 A4 页面" has four against one and is CJK, and "PDF 文件" has three letters against two
// characters and is not. Texts of digits or of nothing are not CJK.
TEST(MostlyCjk, CountsLettersNotDigitsOrSpaces) {
    const struct {
        const char* text;
        bool cjk;
    } cases[] = {
        {"文档扫描", true},     {"扫描 A4 页面", true},  {"每英寸 300 点", true},
        {"PDF 文件", false},    {"Scan 300 dpi", false}, {"", false},
        {"12 345 6789", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MostlyCjk(c.text), c.cjk) << c.text;
}

TEST_F(Recognise, ColourAndGreyPagesAreReadByTheirInk) {
    const Printed printed = Print({"Stamps in colour stay apart."});
    cv::Mat colour;
    // Converting the page to three channels keeps the text black beside a pale red block, and the
    // text read must not change, so the block yields no words.
    cv::cvtColor(printed.page, colour, cv::COLOR_GRAY2BGR);
    // A pale red mark, as the Bw filter keeps coloured marks.
    cv::rectangle(colour, {1200, 20, 200, 150}, cv::Scalar(200, 200, 255), cv::FILLED);
    const OcrPage page = s_recogniser->Recognise(colour, 300);
    EXPECT_EQ(NormalisedText(page.text), NormalisedText(printed.text));
}

// A blank page gives no words, empty text and a mean confidence of 0. An empty Mat is answered
// with no words rather than an exception.
TEST_F(Recognise, AnEmptyPageHasNoWords) {
    const OcrPage blank = s_recogniser->Recognise(cv::Mat(400, 600, CV_8UC1, cv::Scalar(255)), 300);
    EXPECT_EQ(blank.WordCount(), 0u);
    EXPECT_EQ(blank.text, "");
    EXPECT_EQ(blank.meanConfidence, 0);
    EXPECT_EQ(s_recogniser->Recognise(cv::Mat(), 300).WordCount(), 0u);
}

TEST_F(Recognise, RefusesWhatIsNoPage) {
    const cv::Mat page(100, 100, CV_8UC1, cv::Scalar(255));
    // A 16-bit depth or a two-channel image must throw. So must a ppi of 0, a negative ppi or NaN;
    // NaN has to be refused even though every comparison with it is false.
    EXPECT_THROW(s_recogniser->Recognise(cv::Mat(100, 100, CV_16UC1), 300), std::invalid_argument);
    EXPECT_THROW(s_recogniser->Recognise(cv::Mat(100, 100, CV_8UC2), 300), std::invalid_argument);
    for (const double ppi : {0.0, -300.0, std::nan("")})
        EXPECT_THROW(s_recogniser->Recognise(page, ppi), std::invalid_argument) << ppi;
}

} // namespace

namespace {

// The printed picture turned by `degrees` counter-clockwise about its
// centre, on white, then made bilevel; the words' boxes turned with it.
cv::Mat Turned(const cv::Mat& picture, double degrees, std::vector<PrintedWord>& words) {
    const cv::Point2f centre(picture.cols / 2.0f, picture.rows / 2.0f);
    // A positive angle turns the picture counter-clockwise as it is shown. The white border fill
    // keeps the corners that the turn uncovers blank paper.
    const cv::Mat turn = cv::getRotationMatrix2D(centre, degrees, 1.0);
    cv::Mat turned;
    cv::warpAffine(picture, turned, turn, picture.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar(255));
    // Linear interpolation leaves grey at the edges; thresholding makes the turned page bilevel
    // again.
    cv::threshold(turned, turned, 127, 255, cv::THRESH_BINARY);
    for (PrintedWord& word : words) {
        const cv::Rect& b = word.box;
        // All four corners of each box go through the same matrix, and the new box is their
        // bounding rectangle, so it is larger than the word. For example, a 300-pixel-wide word
        // turned 3.5 degrees gains about 300 × sin 3.5° ≈ 18 pixels of height.
        std::vector<cv::Point2f> corners = {{float(b.x), float(b.y)},
                                            {float(b.x + b.width), float(b.y)},
                                            {float(b.x + b.width), float(b.y + b.height)},
                                            {float(b.x), float(b.y + b.height)}};
        cv::transform(corners, corners, turn);
        word.box = cv::boundingRect(corners);
    }
    return turned;
}

// Turned by a positive angle, lines rise to the right. SkewAngle must agree within 0.15 degrees
// for every tilt from -3 to 2.5, including none. The boxes are not needed, so an empty vector is
// passed.
TEST(SkewAngle, SaysHowFarLinesRiseToTheRight) {
    const Printed printed = Print({"Lines that slant are read level.", "倾斜的行被摆正后再识别。",
                                   "Quartz glyphs vex the jumping fox."});
    for (const double degrees : {-3.0, -1.2, 0.0, 0.6, 2.5}) {
        std::vector<PrintedWord> words;
        EXPECT_NEAR(SkewAngle(Turned(printed.grey, degrees, words)), degrees, 0.15) << degrees;
    }
}

TEST_F(Recognise, ASlantedPageIsReadLevelWithBoxesOnThePage) {
    Printed printed = Print({"Lines that slant are read level.", "倾斜的行被摆正后再识别。"});
    // The boxes are turned with the page, so the recogniser must report boxes in the slanted
    // page's own coordinates, not those of a levelled copy.
    const cv::Mat turned = Turned(printed.grey, 3.5, printed.words);
    const OcrPage page = s_recogniser->Recognise(turned, 300);
    // Turning a bilevel picture back roughens its edges; a letter may suffer.
    EXPECT_LE(CharacterErrorRate(printed.text, page.text), 0.03) << page.text;
    ASSERT_EQ(page.WordCount(), printed.words.size()) << page.text;
    for (std::size_t k = 0; k < printed.words.size(); ++k)
        EXPECT_GE(BoxIoU(page.words[k].box, printed.words[k].box), 0.5)
            << printed.words[k].text << ": " << page.words[k].box << " against "
            << printed.words[k].box;
}

} // namespace

namespace {

// Each line starts at cols - 8 - advance, so its last character ends 8 pixels from the right edge.
// The width of 60 + widest + 8 makes the widest line start at x 60.
TEST_F(Recognise, LinesRunningIntoTheMarginKeepTheirLastCharacters) {
    // A page cut tight: each line ends within the outer 5 % of the page's
    // width, some with characters after a full stop.
    const std::vector<std::string> lines{"文档扫描后生成可以搜索的页面。每个词",
                                         "都放在图片上对应的位置。拍照时纸张",
                                         "常常横放在桌上，文字就从下往上排。列",
                                         "程序先找出文字的方向。再把页面转正"};
    TextPrinter printer;
    int widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, printer.Advance(line, 50));
    cv::Mat colour(120 + 100 * int(lines.size()), 60 + widest + 8, CV_8UC3,
                   cv::Scalar::all(255));
    std::string text;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const int advance = printer.Advance(lines[k], 50);
        printer.Print(colour, lines[k], {colour.cols - 8 - advance, 60 + 100 * int(k)}, 50);
        text += lines[k] + "\n";
    }
    cv::Mat grey, page;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, page, 127, 255, cv::THRESH_BINARY);
    const OcrPage read = s_recogniser->Recognise(page, 300);
    EXPECT_EQ(NormalisedText(read.text), NormalisedText(text)) << read.text;
}

} // namespace

namespace {

// An em of 150, 100 or 50 pixels is 36, 24 or 12 points at 300 pixels per inch, since 12 points
// take 50 pixels. The two heading lines get taller gaps above the body text.
TEST_F(Recognise, HeadingsInLargeTypeAreReadWithTheirPage) {
    // Headings of 36 and 24 points over body text of 12, at 300 pixels per inch.
    TextPrinter printer;
    cv::Mat colour(900, 1700, CV_8UC3, cv::Scalar::all(255));
    const struct {
        const char* text;
        int em;
        int top;
    } lines[] = {{"增值税发票", 150, 60},
                 {"SALES INVOICE", 100, 260},
                 {"每个词都放在图片上对应的位置。", 50, 420},
                 {"Quartz glyphs vex the jumping fox.", 50, 520}};
    std::string text;
    for (const auto& line : lines) {
        printer.Print(colour, line.text, {120, line.top}, line.em);
        text += std::string(line.text) + "\n";
    }
    cv::Mat grey, page;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, page, 127, 255, cv::THRESH_BINARY);
    const OcrPage read = s_recogniser->Recognise(page, 300);
    EXPECT_EQ(NormalisedText(read.text), NormalisedText(text)) << read.text;
}

} // namespace
