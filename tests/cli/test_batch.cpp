/*
 * Tests the batch form of the scan command by running it in this process through Cli and checking
 * exit codes, messages, output files and the JSON-lines report. The fixture writes three
 * pale-sheet photos, a flat grey picture with nothing to find and a text file named like a PNG
 * into a temporary directory. Scan assembles "scan", then options, then inputs, and Out names a
 * file in the output directory, which the fixture itself never creates. Each case clears or checks
 * that directory so one run's outputs cannot pass for another's.
 */
#include "cli/CommandLine.h"
#include "tests/cli/CliRun.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A pale sheet on a dark desk, turned a little; `shift` moves it so that no
// two photos are alike.
cv::Mat SheetPhoto(int shift) {
    // 400 columns by 300 rows of an even desk colour, given in OpenCV's blue-green-red order.
    cv::Mat photo(300, 400, CV_8UC3, cv::Scalar(70, 75, 80));
    // Each corner moves by `shift` along a different axis, so the sheet turns and changes shape as
    // well as moving.
    const std::vector<cv::Point> corners{
        {80 + shift, 50}, {330, 62 + shift}, {322 - shift, 262}, {70, 248 - shift}};
    // Anti-aliased filling gives the sheet's edge partial pixels instead of a hard step.
    cv::fillConvexPoly(photo, corners, cv::Scalar(235, 235, 235), cv::LINE_AA);
    // The blur softens the edge over a few pixels, more like a photograph than a drawing.
    cv::GaussianBlur(photo, photo, {5, 5}, 1.0);
    return photo;
}

class BatchCommands : public testing::Test {
  protected:
    void SetUp() override {
        // Shifts 0, 4 and 8 give three different sheets, named sheet0.png to sheet2.png.
        for (int k = 0; k < 3; ++k) {
            good.push_back(dir.File("sheet" + std::to_string(k) + ".png"));
            ASSERT_TRUE(cv::imwrite(good.back(), SheetPhoto(4 * k)));
        }
        // An even grey of 128 has no edge anywhere, so the finder has no outline to return for it.
        ASSERT_TRUE(cv::imwrite(blank, cv::Mat(300, 400, CV_8UC3, cv::Scalar::all(128))));
        // The text ends in .png but holds no image, so reading it fails and its outcome is
        // "failed" rather than "none".
        std::ofstream(broken) << "no picture";
    }

    // `options` is taken by value only to be copied into the result; the order of the result is
    // "scan", options, inputs.
    std::vector<std::string> Scan(std::vector<std::string> options,
                                  const std::vector<std::string>& inputs) const {
        std::vector<std::string> args{"scan"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), inputs.begin(), inputs.end());
        return args;
    }

    std::string Out(const std::string& name) const { return (outDir / name).string(); }

    // The members that call dir.File are declared after dir, so the directory exists before their
    // initializers run.
    TempDir dir;
    // Empty until SetUp adds the three photo paths.
    std::vector<std::string> good;
    std::string blank = dir.File("blank.png");
    std::string broken = dir.File("broken.png");
    fs::path outDir = dir.Path() / "out";
};

// Failing outweighs "no outline": the third case holds both, yet expects 1, not 3.
TEST_F(BatchCommands, ExitStatusTellsTheWorstOutcomeAndEveryGoodPictureIsWritten) {
    const struct {
        const char* why;
        std::vector<std::string> inputs;
        int code;
        const char* summary;
    } cases[] = {
        {"all corrected", good, 0, "corrected 3, no outline found 0, failed 0"},
        {"one without outline", {good[0], blank, good[1]}, 3, "no outline found: "},
        {"one broken", {broken, good[0], blank}, 1, "failed: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Starts each case with no output directory, so the existence checks below see only this
        // run's files.
        fs::remove_all(outDir);
        // Two workers, so files finished out of input order are checked too.
        const CliRun run = Cli(Scan({"-o", outDir.string(), "-j", "2"}, c.inputs));
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.summary), std::string::npos) << run.err;
        for (const std::string& input : c.inputs) {
            const std::string output = Out(fs::path(input).filename().string());
            // Only the readable photos with a sheet get an output, kept under the input's own file
            // name.
            EXPECT_EQ(fs::exists(output), input != blank && input != broken) << input;
        }
        // Nothing half-written is left beside the outputs.
        for (const auto& entry : fs::directory_iterator(outDir))
            EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
    }
}

TEST_F(BatchCommands, ReportHasOneLinePerPictureInInputOrderMatchingTheOutputs) {
    const std::string report = dir.File("report.jsonl");
    const std::vector<std::string> inputs{good[2], blank, broken, good[0]};
    // With --format and --suffix the output name becomes the input's stem plus "_s.jpg", for
    // example sheet2_s.jpg.
    const CliRun run = Cli(Scan(
        {"-o", outDir.string(), "--report", report, "--format", "jpg", "--suffix", "_s"}, inputs));
    // The broken input makes the run fail, with exit 1, though two pictures are corrected.
    EXPECT_EQ(run.code, 1) << run.err;

    std::ifstream lines(report);
    std::string line;
    std::vector<nlohmann::json> parsed;
    while (std::getline(lines, line))
        parsed.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(parsed.size(), inputs.size());
    // Report lines follow the order of the inputs: good[2], blank, broken, good[0].
    const char* statuses[] = {"done", "none", "failed", "done"};
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        SCOPED_TRACE(inputs[k]);
        const nlohmann::json& entry = parsed[k];
        EXPECT_EQ(entry["input"], inputs[k]);
        // The output path is given for every line, even where no file was written.
        EXPECT_EQ(entry["output"], Out(fs::path(inputs[k]).stem().string() + "_s.jpg"));
        EXPECT_EQ(entry["status"], statuses[k]);
        EXPECT_TRUE(entry["ms"].is_number());
        if (entry["status"] == "done") {
            EXPECT_EQ(entry["message"], "");
            // The sheet finder says how sure it is of the outline it gave.
            ASSERT_TRUE(entry["confidence"].is_number());
            EXPECT_GE(entry["confidence"].get<double>(), 0.4);
            EXPECT_LE(entry["confidence"].get<double>(), 1.0);
            // Four corners, each as an x and a y, make eight numbers.
            ASSERT_EQ(entry["quad"].size(), 8u);
            const cv::Mat saved = cv::imread(entry["output"].get<std::string>());
            // The reported size is [width, height], checked against the file actually saved.
            EXPECT_EQ(entry["size"], nlohmann::json({saved.cols, saved.rows}));
        } else {
            EXPECT_NE(entry["message"], "");
            EXPECT_TRUE(entry["confidence"].is_null());
            EXPECT_TRUE(entry["quad"].is_null());
            EXPECT_TRUE(entry["size"].is_null());
            // A picture that was not corrected leaves nothing at the path its line names.
            EXPECT_FALSE(fs::exists(entry["output"].get<std::string>()));
        }
    }
}

// One worker against two, the second given as "-j2" with no space; a zero exit means every output
// was written, so equal bytes are not two empty reads.
TEST_F(BatchCommands, OutputsAreTheSameBytesWhateverTheNumberOfWorkers) {
    const fs::path one = dir.Path() / "one";
    const fs::path two = dir.Path() / "two";
    ASSERT_EQ(Cli(Scan({"-o", one.string(), "-j", "1"}, good)).code, 0);
    ASSERT_EQ(Cli(Scan({"-o", two.string(), "-j2"}, good)).code, 0);
    for (const std::string& input : good) {
        const std::string name = fs::path(input).filename().string();
        EXPECT_EQ(Bytes((one / name).string()), Bytes((two / name).string())) << name;
    }
}

TEST_F(BatchCommands, CollisionsAreRefusedBeforeAnyWork) {
    fs::create_directories(dir.Path() / "other");
    // Same file name as good[0] in another directory, so both would map onto out/sheet0.png.
    const std::string twin = (dir.Path() / "other" / "sheet0.png").string();
    ASSERT_TRUE(cv::imwrite(twin, SheetPhoto(9)));
    const struct {
        const char* why;
        std::vector<std::string> args;
    } cases[] = {
        {"an output is an input", Scan({"-o", dir.Path().string()}, {good[0], good[1]})},
        {"two inputs, one output", Scan({"-o", outDir.string()}, {good[0], twin})},
        {"one input twice", Scan({"-o", outDir.string()}, {good[1], good[1]})},
    };
    // Kept to prove afterwards that no case touched good[0].
    const std::string before = Bytes(good[0]);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.code, ExitUsage);
        EXPECT_NE(run.err.find("nothing was done"), std::string::npos) << run.err;
        // Refused before any work, so not even the output directory is made.
        EXPECT_FALSE(fs::exists(outDir));
    }
    EXPECT_EQ(Bytes(good[0]), before);
}

TEST_F(BatchCommands, AnExistingOutputIsReplacedOnlyWhenAsked) {
    fs::create_directories(outDir);
    const std::string kept = Out("sheet0.png");
    // A file already at good[0]'s output path, which must survive a run without --overwrite.
    std::ofstream(kept) << "mine";
    const CliRun refused = Cli(Scan({"-o", outDir.string()}, {good[0], good[1]}));
    // Refusing the existing output counts as a failure, exit 1, yet good[1] is still written.
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("--overwrite"), std::string::npos) << refused.err;
    EXPECT_EQ(Bytes(kept), "mine");
    EXPECT_TRUE(fs::exists(Out("sheet1.png")));

    EXPECT_EQ(Cli(Scan({"-o", outDir.string(), "--overwrite"}, {good[0]})).code, 0);
    // Replaced: the text file is now an image that OpenCV can read.
    EXPECT_FALSE(cv::imread(kept).empty());
}

TEST_F(BatchCommands, EachFrameOfAMultiPageTiffIsAPictureOfItsOwn) {
    // Three frames of different sheets: the second has none.
    const std::vector<cv::Mat> frames{
        SheetPhoto(0), cv::Mat(300, 400, CV_8UC3, cv::Scalar::all(128)), SheetPhoto(12)};
    const std::string fax = dir.File("fax.tif");
    ASSERT_TRUE(cv::imwritemulti(fax, frames));
    // Each frame alone, as a file of its own, gives what its frame must give.
    std::vector<std::string> alone;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        alone.push_back(dir.File("alone" + std::to_string(k) + ".tif"));
        ASSERT_TRUE(cv::imwrite(alone.back(), frames[k]));
    }
    const fs::path single = dir.Path() / "single";
    // Its exit code is not checked; the files it writes, or leaves out, are the reference for each
    // frame.
    Cli(Scan({"-o", single.string()}, alone));

    const std::string report = dir.File("report.jsonl");
    const CliRun run = Cli(Scan({"-o", outDir.string(), "--report", report}, {fax, good[0]}));
    // Exit 3 because the second frame has no outline, although the rest were corrected.
    EXPECT_EQ(run.code, 3) << run.err;
    // Frames are counted from 1 in messages.
    EXPECT_NE(run.err.find("no outline found: " + fax + ", frame 2"), std::string::npos) << run.err;
    // The first frame keeps the input's name; the later ones get "-2" and "-3" before the
    // extension.
    const char* const names[] = {"fax.tif", "fax-2.tif", "fax-3.tif"};
    for (std::size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE(names[k]);
        const std::string mine = (single / ("alone" + std::to_string(k) + ".tif")).string();
        EXPECT_EQ(fs::exists(Out(names[k])), fs::exists(mine));
        // Bytes gives empty text for a missing file, so the frame without an outline compares
        // equal only if both are missing.
        EXPECT_EQ(Bytes(Out(names[k])), Bytes(mine));
    }
    std::ifstream lines(report);
    std::vector<nlohmann::json> parsed;
    for (std::string line; std::getline(lines, line);)
        parsed.push_back(nlohmann::json::parse(line));
    // Three lines for the frames of fax.tif and one for good[0].
    ASSERT_EQ(parsed.size(), 4u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(parsed[k]["input"], fax);
        EXPECT_EQ(parsed[k]["frame"], k + 1);
        EXPECT_EQ(parsed[k]["output"], Out(names[k]));
    }
    EXPECT_EQ(parsed[1]["status"], "none");
    // Only lines for a picture with several frames carry a "frame" field.
    EXPECT_FALSE(parsed[3].contains("frame"));

    // A single output takes the first frame and says so.
    const CliRun first = Cli({"scan", fax, dir.File("first.png")});
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_NE(first.err.find("has 3 frames; only the first"), std::string::npos) << first.err;
    const CliRun detect = Cli({"detect", "--method", "sheet", fax});
    EXPECT_EQ(detect.code, 0) << detect.err;
    EXPECT_NE(detect.err.find("has 3 frames; only the first"), std::string::npos) << detect.err;
}

// The single form is "scan INPUT OUTPUT"; batch-only options, a missing input, zero workers or a
// bad size are usage errors.
TEST_F(BatchCommands, SingleFormsAndMisplacedOptions) {
    const std::string output = dir.File("single.png");
    const struct {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"scan", good[0], output}, 0},
        {{"scan", "--method", "border", blank, output}, 3},
        {{"scan", blank, output}, 3},
        {{"scan", broken, output}, 1},
        {{"auto", "-o", outDir.string(), blank}, 3},
        {{"scan", "--suffix", "_x", good[0], output}, ExitUsage},
        {{"scan", "-o", outDir.string()}, ExitUsage},
        {{"scan", "-o", outDir.string(), "-j", "0", good[0]}, ExitUsage},
        {{"scan", "--size", "2x", good[0], output}, ExitUsage},
        {{"rectify", "-o", outDir.string(), good[0]}, ExitUsage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // Removed before each case so the check below sees only what this case wrote.
        fs::remove(output);
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.code, c.code) << run.err;
        // Output is written exactly when the exit code is 0.
        EXPECT_EQ(fs::exists(output), c.code == 0);
    }
}

} // namespace
