// The page that the command line makes of a straightened picture: the page
// filters and PDF output, checked with the PDF tools that readers rely on.
#include "cli/CommandLine.h"
#include "tests/cli/CliRun.h"
#include "tests/ocr/PrintedText.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace {

// A sheet with a few lines of writing on a dark desk; `shift` changes its
// outline, and so the size of the page made of it.
cv::Mat WrittenSheet(int shift) {
    // The desk fills the whole 560 by 420 frame and the sheet is painted over it, so the page to
    // find is a pale quadrilateral on a darker ground.
    cv::Mat photo(420, 560, CV_8UC3, cv::Scalar(60, 65, 70));
    // Each corner moves with shift along one axis. SetUp's shift of 12 gives corners (102,50),
    // (470,72), (450,372) and (80,348), an outline unlike shift 0's.
    const std::vector<cv::Point> corners{
        {90 + shift, 50}, {470, 60 + shift}, {462 - shift, 372}, {80, 360 - shift}};
    cv::fillConvexPoly(photo, corners, cv::Scalar(200, 212, 220), cv::LINE_AA);
    for (int line = 0; line < 5; ++line)
        cv::putText(photo, "Receipt 12.50", {130, 120 + 45 * line}, cv::FONT_HERSHEY_SIMPLEX, 0.9,
                    cv::Scalar(40, 40, 40), 2, cv::LINE_AA);
    // A light blur softens the hard edges of the drawing before the picture is saved.
    cv::GaussianBlur(photo, photo, {3, 3}, 0.8);
    return photo;
}

// The words of a shell command, each quoted.
std::string Quote(const std::string& word) {
    // Each word is wrapped in single quotes, and a quote inside it becomes '\'' (close, escaped
    // quote, reopen). So it's becomes 'it'\''s', and the shell passes a path with spaces or quotes
    // as one word.
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// What a PDF tool prints, with its standard error; empty when it fails.
std::string Tool(const std::vector<std::string>& words) {
    std::string command;
    for (const std::string& word : words)
        command += Quote(word) + ' ';
    // Standard error is folded into the pipe, so a tool's complaints come back in the same text as
    // its output.
    command += "2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string output;
    std::array<char, 4096> chunk{};
    // fread returns 0 at the end of the output or on error, which ends the loop; only the bytes
    // actually read are appended.
    while (const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), pipe))
        output.append(chunk.data(), got);
    // A failing exit status throws away what was printed. A failed tool therefore looks like empty
    // output to the callers' find and size checks.
    return pclose(pipe) == 0 ? output : std::string();
}

// The page sizes that pdfinfo gives, in points.
std::vector<std::pair<double, double>> PageSizes(const std::string& pdf) {
    // Asking for pages 1 to 1000 makes pdfinfo print a numbered "Page N size" line for each page,
    // which is the only shape the pattern below accepts.
    const std::string info = Tool({"pdfinfo", "-f", "1", "-l", "1000", pdf});
    std::vector<std::pair<double, double>> sizes;
    // Example: "Page    2 size: 612 x 792 pts" gives the pair (612, 792). Any other line, or the
    // empty text of a failed tool, gives no entry.
    const std::regex size(R"(Page +\d+ size: +([0-9.]+) x ([0-9.]+) pts)");
    for (auto it = std::sregex_iterator(info.begin(), info.end(), size);
         it != std::sregex_iterator(); ++it)
        sizes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    return sizes;
}

// The report's lines, parsed.
std::vector<nlohmann::json> ReportLines(const std::string& path) {
    // The report holds one JSON object per line. A missing file gives an empty vector, and a line
    // that is not JSON makes parse throw, which fails the test.
    std::ifstream file(path);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Each test gets a fresh temporary folder. It holds three sheet photos, a blank picture and a file
// that is not a picture, along with names for the PDF, report and output folder that are left
// uncreated.
class PageOutput : public testing::Test {
  protected:
    void SetUp() override {
        // Shifts 0, 12 and 24 give the photos different outlines, so their pages differ in size
        // and a page can be traced back to its photo.
        for (int k = 0; k < 3; ++k) {
            photos.push_back(dir.File("photo" + std::to_string(k) + ".jpg"));
            ASSERT_TRUE(cv::imwrite(photos.back(), WrittenSheet(12 * k)));
        }
        // A uniform grey frame has no sheet in it, so no page is made of it.
        ASSERT_TRUE(cv::imwrite(blank, cv::Mat(300, 400, CV_8UC3, cv::Scalar::all(128))));
        // Plain text under a .jpg name, so this input fails to decode.
        std::ofstream(broken) << "no picture";
    }

    // Out names a file inside outDir. The fixture never makes that folder, so its absence shows
    // that a run did no work.
    std::string Out(const std::string& name) const { return (outDir / name).string(); }

    // dir must stay the first member, because the members below are initialised from it in
    // declaration order.
    TempDir dir;
    std::vector<std::string> photos;
    std::string blank = dir.File("blank.jpg");
    std::string broken = dir.File("broken.jpg");
    fs::path outDir = dir.Path() / "out";
    std::string pdf = dir.File("all.pdf");
    std::string report = dir.File("run.jsonl");
};

TEST_F(PageOutput, OptionsThatCannotWorkAreRefusedBeforeAnyWork) {
    const std::string png = dir.File("page.png");
    const std::string single = dir.File("page.pdf");
    // Two of the cases: a --pdf that names an input, and a --pdf whose path equals the photo0.pdf
    // that the batch would itself write in pdf format.
    const struct {
        std::vector<std::string> args;
    } cases[] = {
        {{"scan", "--enhance", "sepia", photos[0], png}},
        {{"scan", "--despeckle", photos[0], png}},
        {{"scan", "--enhance", "grey", "--despeckle", photos[0], png}},
        {{"scan", "--page", "a4", photos[0], png}},
        {{"scan", "--dpi", "0", photos[0], single}},
        {{"scan", "--dpi", "300dpi", photos[0], single}},
        {{"scan", "--page", "a3", photos[0], single}},
        {{"scan", "-o", outDir.string(), "--dpi", "150", photos[0]}},
        {{"detect", "--enhance", "bw", photos[0]}},
        {{"rectify", "--pdf", pdf, photos[0], png, "0", "0", "9", "0", "9", "9", "0", "9"}},
        {{"scan", "--pdf", photos[1], photos[0], photos[1]}},
        {{"scan", "-o", outDir.string(), "--format", "pdf", "--pdf", Out("photo0.pdf"), photos[0]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliRun run = Cli(c.args);
        // Every case must end with ExitUsage, and none of the four possible outputs may exist
        // afterwards, so the refusal comes before any file is made.
        EXPECT_EQ(run.code, ExitUsage) << run.err;
        EXPECT_FALSE(fs::exists(png) || fs::exists(single) || fs::exists(pdf) ||
                     fs::exists(outDir));
    }
}

TEST_F(PageOutput, NoFilterKeepsTheBytesAndEachFilterSaysWhatItDidInTheReport) {
    const std::string plain = dir.File("plain.png");
    ASSERT_EQ(Cli({"scan", photos[0], plain}).code, 0);
    const std::string none = dir.File("none.png");
    ASSERT_EQ(Cli({"scan", "--enhance", "none", photos[0], none}).code, 0);
    // A run without --enhance and one with --enhance none must write the same PNG bytes.
    EXPECT_EQ(Bytes(none), Bytes(plain));

    // auto settles on a filter for each page; for this photo the report must name grey as the
    // filter it applied.
    const struct {
        const char* filter;
        const char* applied;
        int channels;
    } cases[] = {{"whiten", "whiten", 3}, {"grey", "grey", 1}, {"bw", "bw", 1},
                 {"auto", "grey", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        // outDir is emptied so that the page read below comes from this case's run.
        fs::remove_all(outDir);
        const CliRun run = Cli({"scan", "-o", outDir.string(), "--format", "png", "--enhance",
                                c.filter, "--report", report, photos[0]});
        ASSERT_EQ(run.code, 0) << run.err;
        const cv::Mat page = cv::imread(Out("photo0.png"), cv::IMREAD_UNCHANGED);
        // IMREAD_UNCHANGED keeps the stored channel count: three for whiten, one for grey and bw.
        EXPECT_EQ(page.channels(), c.channels);
        const std::vector<nlohmann::json> lines = ReportLines(report);
        // One input gives one line, which also shows that the previous case's report was replaced
        // and not appended to.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]["filter"], c.applied);
        EXPECT_GE(lines[0]["filter_ms"].get<double>(), 0);
        // The filter must raise the measured paper brightness, to at least 240.
        EXPECT_GT(lines[0]["paper_after"].get<double>(), lines[0]["paper_before"].get<double>());
        EXPECT_GE(lines[0]["paper_after"].get<double>(), 240);
    }
}

TEST_F(PageOutput, BatchPdfHoldsTheCorrectedPagesInInputOrderAsTheirOwnJpegBytes) {
    // Photos 2, 0 and 1 come in that order, with a blank and a broken input between them. -j 2
    // lets two inputs be worked on at once, yet the PDF must follow the order given.
    const std::vector<std::string> inputs{photos[2], blank, photos[0], broken, photos[1]};
    std::vector<std::string> args{"scan", "-j", "2",         "-o",   outDir.string(),
                                  "--pdf", pdf, "--report", report};
    args.insert(args.end(), inputs.begin(), inputs.end());
    const CliRun run = Cli(args);
    // The broken input makes the run exit with 1 and name that file on standard error, while the
    // other inputs still produce pages.
    EXPECT_EQ(run.code, 1) << run.err; // the broken one failed
    EXPECT_NE(run.err.find(broken), std::string::npos);

    // qpdf --check prints this phrase for a sound file. Because Tool returns nothing on a failing
    // exit, a damaged PDF also fails here.
    EXPECT_NE(Tool({"qpdf", "--check", pdf}).find("No syntax or stream encoding errors"),
              std::string::npos);
    // Only the three photos give pages; the blank and the broken input give none.
    EXPECT_EQ(PageSizes(pdf).size(), 3u);
    const std::string list = Tool({"pdfimages", "-list", pdf});
    // pdfimages -list prints one row per image with its encoding in a column, so three " jpeg "
    // matches mean that all three pages are stored as JPEG.
    const std::regex jpeg(" jpeg ");
    EXPECT_EQ(std::distance(std::sregex_iterator(list.begin(), list.end(), jpeg),
                            std::sregex_iterator()),
              3)
        << list;

    // pdfimages names the pictures in page order.
    Tool({"pdfimages", "-all", pdf, dir.File("img")});
    // pdfimages -all names the images img-000.jpg, img-001.jpg and so on. Page k is compared with
    // the JPEG that -o wrote for the photo in that place.
    const char* const order[] = {"photo2.jpg", "photo0.jpg", "photo1.jpg"};
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(order[page]);
        const std::string own = Bytes(Out(order[page]));
        // Checked so that two missing files cannot pass by comparing equal.
        ASSERT_FALSE(own.empty());
        EXPECT_EQ(Bytes(dir.File("img-00" + std::to_string(page) + ".jpg")), own);
    }

    const std::vector<nlohmann::json> lines = ReportLines(report);
    ASSERT_EQ(lines.size(), inputs.size());
    // Report line k belongs to input k. Inputs with no page carry a null pdf_page, and pages count
    // from 1.
    const nlohmann::json pages[] = {1, nullptr, 2, nullptr, 3};
    for (std::size_t k = 0; k < inputs.size(); ++k)
        EXPECT_EQ(lines[k]["pdf_page"], pages[k]) << inputs[k];
}

TEST_F(PageOutput, APhotosPageInThePdfFormatOfTheBatchIsItsJpegAsForASingleOutput) {
    const std::string single = dir.File("single.pdf");
    ASSERT_EQ(Cli({"scan", photos[0], single}).code, 0);
    // Both spellings select PDF, and the page file keeps the extension as given: ".PDF" yields
    // photo0.PDF and "pdf" yields photo0.pdf.
    for (const char* format : {"pdf", ".PDF"}) {
        SCOPED_TRACE(format);
        fs::remove_all(outDir);
        const CliRun run = Cli({"scan", "-o", outDir.string(), "--format", format, photos[0]});
        ASSERT_EQ(run.code, 0) << run.err;
        const std::string page = Out(std::string("photo0") + (format[0] == '.' ? ".PDF" : ".pdf"));
        EXPECT_NE(Tool({"pdfimages", "-list", page}).find(" jpeg "), std::string::npos);
        // A page of the batch must match, byte for byte, the PDF written for the same photo as a
        // single output.
        EXPECT_EQ(Bytes(page), Bytes(single));
    }
}

TEST_F(PageOutput, TheFramesOfAMultiPageTiffArePagesInTheirOrder) {
    // The outlines are shifted by 30, 0 and 15, so the three frames give pages of different sizes.
    const std::vector<cv::Mat> frames{WrittenSheet(30), WrittenSheet(0), WrittenSheet(15)};
    const std::string fax = dir.File("fax.tif");
    ASSERT_TRUE(cv::imwritemulti(fax, frames));
    std::vector<std::pair<double, double>> expected;
    // Each frame is first scanned alone to learn the page size it should get; alone.tif and
    // alone.pdf are rewritten in each round.
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const std::string alone = dir.File("alone.tif");
        const std::string page = dir.File("alone.pdf");
        ASSERT_TRUE(cv::imwrite(alone, frames[k]));
        ASSERT_EQ(Cli({"scan", alone, page}).code, 0);
        expected.push_back(PageSizes(page).at(0));
    }
    // If frames 0 and 1 gave equal sizes, swapped pages could still pass the order check below.
    ASSERT_NE(expected[0], expected[1]);
    const CliRun run = Cli({"scan", "--pdf", pdf, "--report", report, photos[0], fax});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::pair<double, double>> sizes = PageSizes(pdf);
    // photos[0] is page 1, and the frames of the TIFF are pages 2 to 4.
    ASSERT_EQ(sizes.size(), 4u);
    EXPECT_EQ(std::vector(sizes.begin() + 1, sizes.end()), expected);
    const std::vector<nlohmann::json> lines = ReportLines(report);
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t k = 1; k < 4; ++k) {
        // Frames count from 1 in the report, so with photos[0] first, frame k lands on page k + 1.
        EXPECT_EQ(lines[k]["frame"], k);
        EXPECT_EQ(lines[k]["pdf_page"], k + 1);
    }
}

TEST_F(PageOutput, PdfAloneWritesNoPageFilesAndAnExistingPdfIsKeptUnlessAsked) {
    const CliRun run = Cli({"scan", "--pdf", pdf, "--enhance", "bw", photos[0], photos[1]});
    ASSERT_EQ(run.code, 0) << run.err;
    // Without -o only the PDF is written, and it holds one page per photo.
    EXPECT_EQ(PageSizes(pdf).size(), 2u);
    // A page of black ink on white goes in as one bit a pixel.
    const std::string list = Tool({"pdfimages", "-list", pdf});
    // A pdfimages -list row of "gray 1 1" means one grey component at one bit per component.
    EXPECT_TRUE(std::regex_search(list, std::regex(R"(gray +1 +1 )"))) << list;
    // rfind with a start of 0 can match only at the front. The check therefore asserts that no
    // entry in the folder begins with ".zarquent-" after the run.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path()))
        EXPECT_NE(entry.path().filename().string().rfind(".zarquent-", 0), 0u) << entry.path();

    const std::string before = Bytes(pdf);
    // Without --overwrite, an existing PDF makes the run exit with 1 and leaves its bytes as they
    // were.
    EXPECT_EQ(Cli({"scan", "--pdf", pdf, photos[2]}).code, 1);
    EXPECT_EQ(Bytes(pdf), before);
    // Refused so, the run makes no folder for the pages either.
    EXPECT_EQ(Cli({"scan", "-o", outDir.string(), "--pdf", pdf, photos[2]}).code, 1);
    EXPECT_FALSE(fs::exists(outDir));
    // With --overwrite, the two-page PDF is replaced by a one-page one.
    EXPECT_EQ(Cli({"scan", "--pdf", pdf, "--overwrite", photos[2]}).code, 0);
    EXPECT_EQ(PageSizes(pdf).size(), 1u);

    // With nothing corrected, no PDF is written.
    fs::remove(pdf);
    // Only the blank input is given, so no page is corrected; the test expects exit code 3 and no
    // PDF at all.
    EXPECT_EQ(Cli({"scan", "--pdf", pdf, blank}).code, 3);
    EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(PageOutput, APdfNameIsAFormatWhosePageSizeFollowsPageAndDpi) {
    const std::string page = dir.File("page.pdf");
    const std::string png = dir.File("page.png");
    ASSERT_EQ(Cli({"scan", photos[0], png}).code, 0);
    // The pixel size of the straightened page comes from a PNG scan of the same photo, since the
    // PDF sizes below are derived from it.
    const cv::Size pixels = cv::imread(png).size();
    // A4 and letter pages are turned to landscape when the picture is wider than it is tall.
    const bool landscape = pixels.width > pixels.height;

    // Points are pixels × 72 / dpi, with 300 dpi by default. A page 1200 pixels wide is 1200 × 72
    // / 300 = 288 pt, or 864 pt at --dpi 100. A4 is 595.28 × 841.89 pt and letter is 612 × 792 pt,
    // swapped when the page is landscape.
    const struct {
        std::vector<std::string> options;
        double width, height;
    } cases[] = {
        {{}, pixels.width * 72.0 / 300, pixels.height * 72.0 / 300},
        {{"--dpi", "100"}, pixels.width * 72.0 / 100, pixels.height * 72.0 / 100},
        {{"--page", "a4"}, landscape ? 841.89 : 595.28, landscape ? 595.28 : 841.89},
        {{"--page", "letter"}, landscape ? 792.0 : 612.0, landscape ? 612.0 : 792.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::vector<std::string> args{"scan"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {photos[0], page});
        ASSERT_EQ(Cli(args).code, 0);
        const auto sizes = PageSizes(page);
        ASSERT_EQ(sizes.size(), 1u);
        // A tolerance of 0.1 pt absorbs rounding in the written size and in pdfinfo's print.
        EXPECT_NEAR(sizes[0].first, c.width, 0.1);
        EXPECT_NEAR(sizes[0].second, c.height, 0.1);
    }

    // rectify takes a PDF name too, its picture stored as the input's JPEG.
    ASSERT_EQ(Cli({"rectify", photos[0], page, "90", "50", "470", "60", "462", "372", "80", "360"})
                  .code,
              0);
    // The eight numbers above are the corners of WrittenSheet(0): (90,50), (470,60), (462,372) and
    // (80,360).
    EXPECT_NE(Tool({"pdfimages", "-list", page}).find(" jpeg "), std::string::npos);
}

} // namespace

namespace {

// A sheet with two lines of large print, for reading.
cv::Mat PrintedSheet() {
    // Unlike WrittenSheet, the picture is not blurred, and the type is drawn at scale 2.0.
    cv::Mat photo(700, 900, CV_8UC3, cv::Scalar(60, 65, 70));
    const std::vector<cv::Point> corners{{60, 50}, {840, 62}, {832, 650}, {70, 640}};
    cv::fillConvexPoly(photo, corners, cv::Scalar(225, 230, 232), cv::LINE_AA);
    cv::putText(photo, "INVOICE 2048", {140, 250}, cv::FONT_HERSHEY_DUPLEX, 2.0,
                cv::Scalar(20, 20, 20), 3, cv::LINE_AA);
    cv::putText(photo, "PAID IN FULL", {140, 420}, cv::FONT_HERSHEY_DUPLEX, 2.0,
                cv::Scalar(20, 20, 20), 3, cv::LINE_AA);
    return photo;
}

} // namespace

TEST_F(PageOutput, OcrGivesThePdfATextLayerOverTheSamePicture) {
    const std::string photo = dir.File("invoice.jpg");
    ASSERT_TRUE(cv::imwrite(photo, PrintedSheet()));
    const std::string plain = dir.File("plain.pdf");
    const std::string searchable = dir.File("searchable.pdf");
    ASSERT_EQ(Cli({"scan", photo, plain}).code, 0);
    // --ocr=eng asks for an English text layer in the PDF.
    const CliRun run = Cli({"scan", "--ocr=eng", photo, searchable});
    ASSERT_EQ(run.code, 0) << run.err;

    // With "-" as its output, pdftotext writes the text to standard output, which Tool captures.
    const std::string text = Tool({"pdftotext", searchable, "-"});
    EXPECT_NE(text.find("INVOICE 2048"), std::string::npos) << text;
    EXPECT_NE(text.find("PAID IN FULL"), std::string::npos) << text;
    // The PDF made without --ocr has no text to extract.
    EXPECT_EQ(Tool({"pdftotext", plain, "-"}).find("INVOICE"), std::string::npos);
    // The page picture is the same JPEG with or without its text.
    Tool({"pdfimages", "-all", plain, dir.File("plain")});
    Tool({"pdfimages", "-all", searchable, dir.File("searchable")});
    EXPECT_EQ(Bytes(dir.File("searchable-000.jpg")), Bytes(dir.File("plain-000.jpg")));
    // Checked so that two missing files cannot pass by comparing equal.
    EXPECT_FALSE(Bytes(dir.File("plain-000.jpg")).empty());

    // The text command reads a straightened picture.
    const std::string page = dir.File("page.png");
    ASSERT_EQ(Cli({"scan", photo, page}).code, 0);
    // The text command prints what it reads to standard output, which is checked here.
    const CliRun read = Cli({"text", "--ocr=eng", page});
    ASSERT_EQ(read.code, 0) << read.err;
    EXPECT_NE(read.out.find("PAID IN FULL"), std::string::npos) << read.out;
}

TEST_F(PageOutput, OcrModelsAreCheckedBeforeAnyWork) {
    const std::string out = dir.File("page.pdf");
    const CliRun missing = Cli({"scan", "--ocr=xx_yy", photos[0], out});
    // A language with no installed model fails with exit code 1. The message names
    // tesseract-ocr-xx-yy, with the underscore turned into a hyphen.
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("tesseract-ocr-xx-yy"), std::string::npos) << missing.err;
    // A trailing "+", --ocr with a PNG output and --ocr on detect are all usage errors.
    EXPECT_EQ(Cli({"scan", "--ocr=eng+", photos[0], out}).code, ExitUsage);
    EXPECT_EQ(Cli({"scan", "--ocr", photos[0], dir.File("page.png")}).code, ExitUsage);
    EXPECT_EQ(Cli({"detect", "--ocr", photos[0]}).code, ExitUsage);
    // None of these runs may leave the PDF behind.
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(PageOutput, RotateAutoTurnsPagesUprightByTheirTextAndTheReportSaysHowFar) {
    const cv::Mat upright = LetterPhoto();
    // A photo turned one quarter clockwise needs 270 degrees clockwise to be upright again, and
    // one turned three quarters needs 90.
    const struct {
        const char* name;
        int photoTurns; // quarter turns clockwise of the photo
        int turn;       // degrees clockwise that make the page upright again
    } cases[] = {{"upright", 0, 0}, {"text running down", 1, 270}, {"upside down", 2, 180},
                 {"text running up", 3, 90}};
    std::vector<std::string> inputs;
    for (const auto& c : cases) {
        inputs.push_back(dir.File(std::string(c.name) + ".png"));
        cv::Mat photo;
        if (c.photoTurns == 0)
            photo = upright;
        else
            cv::rotate(upright, photo, c.photoTurns == 1   ? cv::ROTATE_90_CLOCKWISE
                                       : c.photoTurns == 2 ? cv::ROTATE_180
                                                           : cv::ROTATE_90_COUNTERCLOCKWISE);
        ASSERT_TRUE(cv::imwrite(inputs.back(), photo));
    }
    // The same four inputs are scanned twice, once with --rotate auto and once with --rotate off.
    for (const bool rotate : {true, false}) {
        SCOPED_TRACE(rotate ? "auto" : "off");
        fs::remove_all(outDir);
        std::vector<std::string> args{"scan",     "-o", outDir.string(), "--rotate",
                                      rotate ? "auto" : "off", "--report", report};
        args.insert(args.end(), inputs.begin(), inputs.end());
        const CliRun run = Cli(args);
        ASSERT_EQ(run.code, 0) << run.err;
        const std::vector<nlohmann::json> lines = ReportLines(report);
        ASSERT_EQ(lines.size(), std::size(cases));
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            SCOPED_TRACE(cases[k].name);
            const cv::Mat page = cv::imread(Out(std::string(cases[k].name) + ".png"));
            ASSERT_FALSE(page.empty());
            if (!rotate) {
                EXPECT_FALSE(lines[k].contains("turn"));
                // With rotation off, the page keeps the photo's orientation: tall for 0 and 2
                // quarter turns, wide for 1 and 3.
                EXPECT_EQ(page.rows > page.cols, cases[k].photoTurns % 2 == 0);
                continue;
            }
            EXPECT_EQ(lines[k]["turn"], cases[k].turn);
            EXPECT_GT(page.rows, page.cols);
            // The report gives size as [width, height] of the saved page.
            EXPECT_EQ(lines[k]["size"], nlohmann::json({page.cols, page.rows}));
        }
    }

    // With --ocr the pages are turned by default, and read upright.
    const std::string searchable = dir.File("sideways.pdf");
    // No --rotate is given here, yet the sideways input must be read and laid out upright.
    ASSERT_EQ(Cli({"scan", "--ocr=eng", inputs[1], searchable}).code, 0);
    EXPECT_NE(Tool({"pdftotext", searchable, "-"}).find("Payment is due"), std::string::npos);
    const std::vector<std::pair<double, double>> sizes = PageSizes(searchable);
    ASSERT_EQ(sizes.size(), 1u);
    // The page is taller than it is wide, as an upright letter is.
    EXPECT_GT(sizes[0].second, sizes[0].first);
}

TEST_F(PageOutput, RotateTakesAutoOrOffOnThePageCommandsOnly) {
    // A value other than auto or off, a bare --rotate, --rotate on detect and a second --rotate
    // are all usage errors, and none of them may write page.png.
    EXPECT_EQ(Cli({"scan", "--rotate", "left", photos[0], dir.File("page.png")}).code, ExitUsage);
    EXPECT_EQ(Cli({"scan", "--rotate", photos[0], dir.File("page.png")}).code, ExitUsage);
    EXPECT_EQ(Cli({"detect", "--rotate", "auto", photos[0]}).code, ExitUsage);
    EXPECT_EQ(Cli({"scan", "--rotate=auto", "--rotate=off", photos[0], dir.File("page.png")}).code,
              ExitUsage);
    EXPECT_FALSE(fs::exists(dir.File("page.png")));
}
