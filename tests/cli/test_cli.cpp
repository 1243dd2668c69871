/*
 * Tests the other commands of the command line, run in this process through Cli: order, manual,
 * detect, auto and rectify, along with help, version and the rejection of bad arguments. Each
 * fixture writes small pictures into a temporary directory; cases then compare standard output,
 * the exit code and parts of the error text. Usage errors give ExitUsage with a hint to --help,
 * work that fails gives ExitFailed, and an empty find gives ExitNoBorder or ExitNoSheet. Any run
 * that does not succeed must leave no output file behind.
 */
#include "cli/CommandLine.h"
#include "tests/cli/CliRun.h"

#include "tests/support/ImageCompare.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <clocale>
#include <sstream>

namespace {

// Expected output is clockwise on the screen, y downwards, from the corner whose side runs most
// nearly right: in the first case (10,10) to (100,12), then (98,90) and (12,95).
TEST(CommandLine, OrderPrintsTheCornersInQuadOrder) {
    const struct {
        std::vector<std::string> args;
        const char* printed;
    } cases[] = {
        {{"order", "98", "90", "12", "95", "10", "10", "100", "12"}, "10 10 100 12 98 90 12 95\n"},
        {{"order", "50", "90", "10", "20", "50", "10", "90", "80"}, "50 10 90 80 50 90 10 20\n"},
        {{"order", "-5", "-7", "3", "-9", "--", "-1", "4", "6", "2"}, "-5 -7 3 -9 6 2 -1 4\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.code, ExitSuccess) << run.err;
        EXPECT_EQ(run.out, c.printed);
    }
}

// Each case is a usage error: no command, an unknown one, too few corners, a word or a number too
// large for a coordinate, an unknown option, an option of another command, or --zoom with no
// value.
TEST(CommandLine, RefusesWhatIsNoCommandWithExitTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"straighten"},
        {"order", "1", "2", "3"},
        {"order", "1", "2", "3", "4", "5", "6", "7", "x"},
        {"order", "1", "2", "3", "4", "5", "6", "7", "99999999999"},
        {"order", "--fast", "1", "2", "3", "4", "5", "6", "7", "8"},
        {"order", "--zoom", "50", "1", "2", "3", "4", "5", "6", "7", "8"},
        {"manual", "in.png", "out.png", "1", "2"},
        {"manual", "--zoom"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const CliRun run = Cli(args);
        EXPECT_EQ(run.code, ExitUsage);
        // A refused command prints nothing on standard output and names --help on standard error.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("--help"), std::string::npos);
    }
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    for (const char* flag : {"--help", "-h"}) {
        const CliRun run = Cli({"manual", flag});
        EXPECT_EQ(run.code, ExitSuccess);
        EXPECT_NE(run.out.find("Usage: zarquent-cli"), std::string::npos);
    }
    const CliRun version = Cli({"--version"});
    EXPECT_EQ(version.code, ExitSuccess);
    // rfind from position 0 finds only a match at the start, so the version text must begin with
    // "zarquent-cli ".
    EXPECT_EQ(version.out.rfind("zarquent-cli ", 0), 0u);
}

class ManualCommand : public testing::Test {
  protected:
    void SetUp() override {
        // The C numeric locale makes the dot the decimal separator for the numbers given and
        // printed.
        std::setlocale(LC_NUMERIC, "C");
        // A white picture 120 by 90 with a filled red rectangle from (20,10) to (100,70), corners
        // included.
        source = cv::Mat(90, 120, CV_8UC3, cv::Scalar(255, 255, 255));
        cv::rectangle(source, {20, 10}, {100, 70}, cv::Scalar(0, 0, 200), cv::FILLED);
        ASSERT_TRUE(cv::imwrite(input, source));
    }

    TempDir dir;
    std::string input = dir.File("photo.png");
    std::string output = dir.File("straight.png");
    cv::Mat source;
};

TEST_F(ManualCommand, StraightensOntoTheClickedCornersAtTheZoom) {
    // Clicked at 50 %: display point (10, 5) is source pixel (20, 10).
    const CliRun run = Cli(
        {"manual", "--zoom", "50", input, output, "50", "35", "10", "5", "50", "5", "10", "35"});
    ASSERT_EQ(run.code, ExitSuccess) << run.err;
    const cv::Mat saved = cv::imread(output, cv::IMREAD_UNCHANGED);
    // cv::Size takes the width first, so this asks for 100 columns and 70 rows.
    ASSERT_EQ(saved.size(), cv::Size(100, 70));
    EXPECT_EQ(saved.at<cv::Vec3b>(1, 1), cv::Vec3b(0, 0, 200));
    EXPECT_EQ(saved.at<cv::Vec3b>(68, 98), cv::Vec3b(0, 0, 200));
}

// Work that cannot be done gives ExitFailed, while a zoom that is no number or is zero is a usage
// error; none of them writes the output.
TEST_F(ManualCommand, ReportsFailedWorkWithExitOneAndWritesNothing) {
    const struct {
        const char* why;
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {"unreadable input",
         {"manual", dir.File("none.png"), output, "0", "0", "9", "0", "9", "9", "0", "9"},
         ExitFailed},
        {"corner outside",
         {"manual", input, output, "0", "0", "0", "0", "0", "0", "0", "0"},
         ExitFailed},
        {"unknown format",
         {"manual", input, dir.File("out.xyz"), "0", "0", "9", "0", "9", "9", "0", "9"},
         ExitFailed},
        {"zoom no number",
         {"manual", "--zoom", "abc", input, output, "0", "0", "9", "0", "9", "9", "0", "9"},
         ExitUsage},
        {"zoom zero",
         {"manual", "--zoom=0", input, output, "0", "0", "9", "0", "9", "9", "0", "9"},
         ExitUsage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_FALSE(run.err.empty());
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

} // namespace

namespace {

class BorderCommands : public testing::Test {
  protected:
    void SetUp() override {
        // A black outline two pixels wide whose outer edge runs along rows 30
        // and 271 and columns 40 and 361.
        cv::Mat framed(300, 400, CV_8UC3, cv::Scalar(255, 255, 255));
        cv::rectangle(framed, {40, 30}, {361, 271}, cv::Scalar(0, 0, 0), 1);
        cv::rectangle(framed, {41, 31}, {360, 270}, cv::Scalar(0, 0, 0), 1);
        ASSERT_TRUE(cv::imwrite(framedPath, framed));
        // An all-white picture with no line on it, for the cases where nothing is found.
        ASSERT_TRUE(cv::imwrite(whitePath, cv::Mat(300, 400, CV_8UC3, cv::Scalar(255, 255, 255))));
    }

    TempDir dir;
    std::string framedPath = dir.File("framed.png");
    std::string whitePath = dir.File("white.png");
    std::string output = dir.File("out.png");
};

// Without --method the border method is used, so this prints the same corners as the next test.
TEST_F(BorderCommands, DetectPrintsTheOuterCornersOfTheFrame) {
    const CliRun run = Cli({"detect", framedPath});
    EXPECT_EQ(run.code, ExitSuccess) << run.err;
    EXPECT_EQ(run.out, "40 30 361 30 361 271 40 271\n");
}

TEST_F(BorderCommands, DetectByTheBorderMethodIsDetect) {
    const CliRun run = Cli({"detect", "--method", "border", framedPath});
    EXPECT_EQ(run.code, ExitSuccess) << run.err;
    EXPECT_EQ(run.out, "40 30 361 30 361 271 40 271\n");
}

// The sheet method finds corners to fractions of a pixel, printed with at most two decimals and
// within one pixel of the drawn ones.
TEST_F(BorderCommands, DetectBySheetPrintsTheCornersOfAPaleSheetOnADarkDesk) {
    const std::vector<cv::Point2d> corners{{80, 50}, {330, 62}, {322, 262}, {70, 248}};
    cv::Mat photo(300, 400, CV_8UC3, cv::Scalar(70, 75, 80));
    std::vector<cv::Point> fixed;
    // cv::fillConvexPoly's last argument, 8, is the count of fractional bits, so each coordinate
    // is multiplied by 256 and rounded.
    for (const cv::Point2d& c : corners) // eight fractional bits, as the drawing wants them
        fixed.emplace_back(cvRound(c.x * 256), cvRound(c.y * 256));
    cv::fillConvexPoly(photo, fixed, cv::Scalar(235, 235, 235), cv::LINE_AA, 8);
    cv::GaussianBlur(photo, photo, {5, 5}, 1.0);
    const std::string photoPath = dir.File("sheet.png");
    ASSERT_TRUE(cv::imwrite(photoPath, photo));

    const CliRun run = Cli({"detect", "--method", "sheet", photoPath});
    ASSERT_EQ(run.code, ExitSuccess) << run.err;
    std::istringstream numbers(run.out);
    for (const cv::Point2d& c : corners) {
        std::string x, y;
        ASSERT_TRUE(numbers >> x >> y) << run.out;
        for (const std::string& number : {x, y}) {
            const auto point = number.find('.');
            // Either an integer or at most two digits after the decimal point.
            EXPECT_TRUE(point == std::string::npos || number.size() - point - 1 <= 2) << number;
        }
        EXPECT_NEAR(std::stod(x), c.x, 1.0) << run.out;
        EXPECT_NEAR(std::stod(y), c.y, 1.0) << run.out;
    }
}

TEST_F(BorderCommands, AutoStraightensOntoTheFrame) {
    const CliRun run = Cli({"auto", framedPath, output});
    ASSERT_EQ(run.code, ExitSuccess) << run.err;
    // The straightened picture is 361 by 271, the far corner of the frame's outer edge.
    EXPECT_EQ(cv::imread(output, cv::IMREAD_UNCHANGED).size(), cv::Size(361, 271));
}

// Each outcome has its own exit code and a message that names the input or the form of the
// command.
TEST_F(BorderCommands, NoBorderAndUnreadableInputHaveTheirOwnExitCodes) {
    const struct {
        std::vector<std::string> args;
        int code;
        const char* said;
    } cases[] = {
        {{"detect", whitePath}, ExitNoBorder, "no border found"},
        {{"auto", whitePath, output}, ExitNoBorder, "no border found"},
        {{"detect", dir.File("none.png")}, ExitFailed, "none.png"},
        {{"auto", dir.File("none.png"), output}, ExitFailed, "none.png"},
        {{"detect"}, ExitUsage, "detect INPUT"},
        {{"detect", "--method", "sheet", whitePath}, ExitNoSheet, "no outline of a sheet found"},
        {{"detect", "--method=sheet", dir.File("none.png")}, ExitFailed, "none.png"},
        {{"detect", "--method", "sheet"}, ExitUsage, "detect --method border|sheet INPUT"},
        {{"detect", "--method", "bogus", framedPath}, ExitUsage, "bogus"},
        {{"detect", framedPath, "--method"}, ExitUsage, "--method needs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

} // namespace

namespace {

class RectifyCommand : public testing::Test {
  protected:
    void SetUp() override {
        // Same locale as ManualCommand, so "20.0" is read with a dot.
        std::setlocale(LC_NUMERIC, "C");
        source = cv::Mat(120, 160, CV_8UC3);
        // Random noise from a fixed seed, so the picture is the same on every run and any
        // resampling or shift of one pixel would change the result.
        cv::RNG(5).fill(source, cv::RNG::UNIFORM, 0, 256);
        ASSERT_TRUE(cv::imwrite(input, source));
    }

    // The command with the corners after INPUT and OUTPUT.
    std::vector<std::string> Args(std::vector<std::string> options,
                                  const std::vector<std::string>& corners) const {
        // Options go between "rectify" and INPUT OUTPUT, and the corners follow them.
        options.insert(options.begin(), "rectify");
        options.push_back(input);
        options.push_back(output);
        options.insert(options.end(), corners.begin(), corners.end());
        return options;
    }

    TempDir dir;
    std::string input = dir.File("photo.png");
    std::string output = dir.File("straight.png");
    cv::Mat source;
    // The region from (20, 10) to (100, 70) in corner order, and shuffled.
    const std::vector<std::string> ordered{"20.0", "10", "100", "10.0", "100", "70", "20", "70"};
    // The same four corners as ordered, given in a crossed order that rectify refuses unless
    // --order is given.
    const std::vector<std::string> shuffled{"100", "70", "20", "10", "20.0", "70", "100", "10"};
};

TEST_F(RectifyCommand, StraightensOntoTheCornersAndSavesTheResult) {
    // An upright region at its own size: every size but corner keeps it as it is.
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"true size by default", Args({}, ordered)},
        {"any order with --order", Args({"--order"}, shuffled)},
        {"edges", Args({"--size=edges"}, ordered)},
        {"explicit", Args({"--size", "80x60"}, ordered)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(output);
        const CliRun run = Cli(c.args);
        ASSERT_EQ(run.code, ExitSuccess) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(
            SameImage(cv::imread(output, cv::IMREAD_UNCHANGED), source(cv::Rect(20, 10, 80, 60))));
    }
}

TEST_F(RectifyCommand, CornerSizeIsWhatManualMakes) {
    const std::string manual = dir.File("manual.png");
    ASSERT_EQ(Cli({"manual", input, manual, "20", "10", "100", "10", "100", "70", "20", "70"}).code,
              ExitSuccess);
    // "--size corner" must give exactly the picture that manual writes for the same corners.
    ASSERT_EQ(Cli(Args({"--size", "corner"}, ordered)).code, ExitSuccess);
    EXPECT_TRUE(SameImage(cv::imread(output, cv::IMREAD_UNCHANGED),
                          cv::imread(manual, cv::IMREAD_UNCHANGED)));
}

TEST_F(RectifyCommand, AnExplicitSizeIsTheSizeOfTheResult) {
    const CliRun run =
        Cli(Args({"--size", "300x200"}, {"-5.5", "-3", "170", "0", "165.25", "130", "0", "125"}));
    ASSERT_EQ(run.code, ExitSuccess) << run.err;
    EXPECT_EQ(cv::imread(output, cv::IMREAD_UNCHANGED).size(), cv::Size(300, 200));
}

TEST_F(RectifyCommand, RefusesWhatIsNoCommandWithExitTwo) {
    // Replaces the corner number at position k in ordered with `word`.
    const auto with = [&](std::size_t k, const std::string& word) {
        std::vector<std::string> corners = ordered;
        corners[k] = word;
        return Args({}, corners);
    };
    const struct {
        const char* why;
        std::vector<std::string> args;
    } cases[] = {
        {"zero width", Args({"--size", "0x5"}, ordered)},
        {"no size", Args({"--size", "big"}, ordered)},
        {"capital X", Args({"--size=1200X800"}, ordered)},
        {"too large", Args({"--size", "60000x60000"}, ordered)},
        {"size missing", {"rectify", input, output, "--size"}},
        {"too few corners", {"rectify", input, output, "1", "2", "3", "4", "5", "6", "7"}},
        {"nan", with(0, "nan")},
        {"inf", with(3, "inf")},
        {"minus inf", with(3, "-inf")},
        {"decimal comma", with(1, "1,5")},
        {"beyond a double", with(2, "1e999")},
        {"unit", with(4, "12px")},
        {"hexadecimal", with(5, "0x10")},
        {"empty", with(6, "")},
        {"plus sign", with(7, "+70")},
        {"--order elsewhere", {"order", "--order", "1", "2", "3", "4", "5", "6", "7", "8"}},
        {"--size elsewhere",
         {"manual", "--size", "true", input, output, "0", "0", "9", "0", "9", "9", "0", "9"}},
        {"--method elsewhere", Args({"--method", "sheet"}, ordered)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.code, ExitUsage);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

TEST_F(RectifyCommand, ReportsDeclinedWorkWithExitOneAndWritesNothing) {
    const struct {
        const char* why;
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {"crossed corners", Args({}, shuffled), "make no convex quadrilateral"},
        {"no area", Args({}, {"5", "5", "5", "5", "5", "5", "5", "5"}), "make no convex quadrilateral"},
        {"too large", Args({"--size", "edges"}, {"0", "0", "1e7", "0", "1e7", "1e7", "0", "1e7"}),
         "the result would be too large"},
        {"unreadable input",
         {"rectify", dir.File("none.png"), output, "0", "0", "9", "0", "9", "9", "0", "9"},
         "none.png"},
        {"unknown format",
         {"rectify", input, dir.File("out.xyz"), "0", "0", "9", "0", "9", "9", "0", "9"},
         "out.xyz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.code, ExitFailed);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(output));
        // The file with the unknown extension must not be left behind either.
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.xyz")));
    }
}

} // namespace
