#include "cli/CommandLine.h"

#include "tests/support/ImageCompare.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <clocale>
#include <sstream>

namespace {

struct CliRun {
    int code;
    std::string out, err;
};

CliRun Cli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = RunCommandLine(args, out, err);
    return {code, out.str(), err.str()};
}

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
    EXPECT_EQ(version.out.rfind("zarquent-cli ", 0), 0u);
}

class ManualCommand : public testing::Test {
  protected:
    void SetUp() override {
        std::setlocale(LC_NUMERIC, "C");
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
    ASSERT_EQ(saved.size(), cv::Size(100, 70));
    EXPECT_EQ(saved.at<cv::Vec3b>(1, 1), cv::Vec3b(0, 0, 200));
    EXPECT_EQ(saved.at<cv::Vec3b>(68, 98), cv::Vec3b(0, 0, 200));
}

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
        ASSERT_TRUE(cv::imwrite(whitePath, cv::Mat(300, 400, CV_8UC3, cv::Scalar(255, 255, 255))));
    }

    TempDir dir;
    std::string framedPath = dir.File("framed.png");
    std::string whitePath = dir.File("white.png");
    std::string output = dir.File("out.png");
};

TEST_F(BorderCommands, DetectPrintsTheOuterCornersOfTheFrame) {
    const CliRun run = Cli({"detect", framedPath});
    EXPECT_EQ(run.code, ExitSuccess) << run.err;
    EXPECT_EQ(run.out, "40 30 361 30 361 271 40 271\n");
}

TEST_F(BorderCommands, AutoStraightensOntoTheFrame) {
    const CliRun run = Cli({"auto", framedPath, output});
    ASSERT_EQ(run.code, ExitSuccess) << run.err;
    EXPECT_EQ(cv::imread(output, cv::IMREAD_UNCHANGED).size(), cv::Size(361, 271));
}

TEST_F(BorderCommands, NoBorderAndUnreadableInputHaveTheirOwnExitCodes) {
    const struct {
        std::vector<std::string> args;
        int code;
        const char* said;
    } cases[] = {
        {{"detect", whitePath}, ExitNoBorder, "没有找到边框"},
        {{"auto", whitePath, output}, ExitNoBorder, "没有找到边框"},
        {{"detect", dir.File("none.png")}, ExitFailed, "none.png"},
        {{"auto", dir.File("none.png"), output}, ExitFailed, "none.png"},
        {{"detect"}, ExitUsage, "detect INPUT"},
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
