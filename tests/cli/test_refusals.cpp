// What the command line refuses before any work: files that would be written
// over the inputs or over each other, names no file can have, options given
// twice, misspelt OCR languages, and inputs that are no regular files.
#include "cli/CommandLine.h"
#include "tests/cli/CliRun.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A pale sheet on a dark desk.
cv::Mat SheetPhoto(int shift) {
    // A 320 by 240 frame with a pale sheet painted on the desk; the blur softens its drawn edges.
    cv::Mat photo(240, 320, CV_8UC3, cv::Scalar(70, 75, 80));
    const std::vector<cv::Point> corners{
        {60 + shift, 40}, {260, 50 + shift}, {255 - shift, 205}, {55, 195 - shift}};
    cv::fillConvexPoly(photo, corners, cv::Scalar(235, 235, 235), cv::LINE_AA);
    cv::GaussianBlur(photo, photo, {5, 5}, 1.0);
    return photo;
}

// Every file under the folder with its bytes, links as their targets.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    // The snapshot maps each path, relative to the folder, to a description: its bytes for a
    // regular file, "-> target" for a symlink, "folder", or "special" for the FIFO. Comparing the
    // snapshots taken before and after a run shows that the run changed nothing.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        // The iterator does not follow links by default, so a link is recorded by its target's
        // name and never by its target's bytes.
        if (entry.is_symlink())
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            files[name] = Bytes(entry.path().string());
        else
            files[name] = entry.is_directory() ? "folder" : "special";
    }
    return files;
}

class Refusals : public testing::Test {
  protected:
    // Besides three photos, the folder holds an old.pdf, an empty od folder, a hard link, a
    // symlink and a FIFO. These give each refusal a real file to collide with.
    void SetUp() override {
        ASSERT_TRUE(cv::imwrite(a, SheetPhoto(0)));
        ASSERT_TRUE(cv::imwrite(b, SheetPhoto(6)));
        ASSERT_TRUE(cv::imwrite(other, SheetPhoto(9)));
        std::ofstream(dir.File("old.pdf")) << "%PDF-1.4 a document of mine";
        fs::create_directories(dir.Path() / "od");
        fs::create_directories(dir.Path() / "linked");
        // linked/a.jpg and b are one file under two names. An output a.jpg written into linked
        // would therefore replace input b.
        fs::create_hard_link(b, dir.File("linked/a.jpg"));
        fs::create_symlink(a, dir.File("alias.jpg"));
        ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    }

    TempDir dir;
    std::string a = dir.File("a.jpg");
    std::string b = dir.File("b.jpg");
    std::string other = dir.File("other.png");
};

TEST_F(Refusals, FilesThatWouldReplaceAnInputOrEachOtherAreRefusedBeforeAnyWork) {
    const std::string od = dir.File("od");
    const std::string out = dir.File("out.pdf");
    const std::string corners[] = {"40", "30", "280", "30", "280", "210", "40", "210"};
    // The output ./a.jpg names the same file as input a through a different string, so the check
    // must compare files and not strings.
    std::vector<std::string> rectify{"rectify", a, dir.File("./a.jpg")};
    rectify.insert(rectify.end(), std::begin(corners), std::end(corners));
    const struct {
        const char* why;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"the report is an input", {"scan", "--pdf", out, "--report", a, a, b}, "would replace"},
        {"the report is an output",
         {"scan", "-o", od, "--report", od + "/a.jpg", a, b},
         "same file"},
        {"the report is the PDF", {"scan", "--report", out, "--pdf", out, a}, "same file"},
        {"the report is an input by ..",
         {"scan", "--pdf", out, "--report", od + "/../a.jpg", a},
         "would replace"},
        {"the report is an input by a link",
         {"scan", "--pdf", out, "--report", dir.File("alias.jpg"), a},
         "would replace"},
        {"the report is a picture", {"scan", "--pdf", out, "--report", other, a}, "a picture"},
        {"the report is a PDF",
         {"scan", "-o", od, "--report", dir.File("old.pdf"), a},
         "a picture"},
        {"an output is an input by a hard link",
         {"scan", "-o", dir.File("linked"), "--overwrite", a, b},
         "would replace"},
        {"the PDF is an input by a link",
         {"scan", "--pdf", dir.File("alias.jpg"), a, b},
         "would replace"},
        {"a single output is its input", {"scan", a, a}, "would replace"},
        {"a single output is its input by its path", rectify, "would replace"},
    };
    // One snapshot is taken here, and every case must leave the folder exactly as it was.
    const auto before = Contents(dir.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.code, ExitUsage) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // Each message must give its reason and also say that nothing was done.
        EXPECT_NE(run.err.find("nothing was done"), std::string::npos) << run.err;
        EXPECT_EQ(Contents(dir.Path()), before);
    }
    // A report of an earlier run is replaced.
    const std::string report = dir.File("run.jsonl");
    // A report left by an earlier run is not protected like an input. The run succeeds, and the
    // report then names input a.
    std::ofstream(report) << "{\"input\":\"x\"}\n";
    const CliRun run = Cli({"scan", "-o", od, "--report", report, a});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(Bytes(report).find(a), std::string::npos);
}

TEST_F(Refusals, NamesThatNoFileCanHaveAndWhatIsNoFileAreRefusedBeforeAnyWork) {
    const std::string od = dir.File("od");
    // A name of 300 characters plus ".pdf" is longer than NAME_MAX, the limit for one path
    // component.
    const std::string longName = dir.File(std::string(300, 'n') + ".pdf");
    std::string longPath = dir.Path().string();
    // Components of 200 characters are added until the path reaches 5000 characters, past PATH_MAX
    // on Linux.
    while (longPath.size() < 5000)
        longPath += "/" + std::string(200, 'p');
    const struct {
        const char* why;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"a PDF name beyond NAME_MAX", {"scan", "--pdf", longName, a}, "NAME_MAX"},
        {"a PDF path beyond PATH_MAX", {"scan", "--pdf", longPath + "/x.pdf", a}, "PATH_MAX"},
        {"an output name beyond NAME_MAX",
         {"scan", "-o", od, "--suffix", std::string(260, 's'), a},
         "NAME_MAX"},
        {"a single output beyond NAME_MAX", {"scan", a, longName}, "NAME_MAX"},
        {"a report beyond NAME_MAX", {"scan", "-o", od, "--report", longName, a}, "NAME_MAX"},
        {"a PDF that is a folder", {"scan", "--pdf", od, a}, "is a folder"},
        {"a PDF name ending in a slash", {"scan", "--pdf", dir.File("new/"), a}, "is a folder"},
        {"a PDF that is a FIFO", {"scan", "--pdf", dir.File("fifo"), a}, "not a regular file"},
        {"a PDF without a name", {"scan", "--pdf", "", a}, "empty name"},
        {"a report that is a folder", {"scan", "-o", od, "--report", od, a}, "is a folder"},
        {"an output folder without a name", {"scan", "-o", "", a}, "empty folder name"},
    };
    const auto before = Contents(dir.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.code, ExitUsage) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // No message may say that the file exists already, so these checks come before any
        // existence check.
        EXPECT_EQ(run.err.find("exists already"), std::string::npos) << run.err;
        EXPECT_EQ(Contents(dir.Path()), before);
    }
}

TEST_F(Refusals, AnOptionGivenTwiceIsAUsageErrorAndInputsAddUp) {
    const std::string od = dir.File("od");
    const std::string pdf = dir.File("one.pdf");
    // -o and --output-dir count as one option, as do -j2 and --jobs 3, and bare --ocr and
    // --ocr=eng. The message names the spelling given second.
    const struct {
        std::vector<std::string> args;
        const char* twice;
    } cases[] = {
        {{"scan", "--pdf", pdf, "--pdf", dir.File("two.pdf"), a}, "--pdf"},
        {{"scan", "-o", od, "-o", dir.File("d2"), a}, "-o"},
        {{"scan", "-o", od, "--output-dir=" + od, a}, "--output-dir"},
        {{"scan", "-o", od, "-j2", "--jobs", "3", a}, "--jobs"},
        {{"scan", "-o", od, "--overwrite", "--overwrite", a}, "--overwrite"},
        {{"scan", "--pdf", pdf, "--ocr", "--ocr=eng", a}, "--ocr"},
        {{"scan", "--enhance", "bw", "--enhance=grey", a, dir.File("x.png")}, "--enhance"},
        {{"detect", "--method", "sheet", "--method", "border", a}, "--method"},
    };
    const auto before = Contents(dir.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.code, ExitUsage) << run.err;
        EXPECT_NE(run.err.find(std::string(c.twice) + " is given twice"), std::string::npos)
            << run.err;
        EXPECT_EQ(Contents(dir.Path()), before);
    }
    // Giving several inputs is not a repeated option: the same scan with both a and b succeeds.
    const CliRun inputs = Cli({"scan", "--pdf", pdf, a, b});
    EXPECT_EQ(inputs.code, 0) << inputs.err;
}

TEST_F(Refusals, OcrLanguagesAreWrittenInLowerCase) {
    // Upper-case ENG is a usage error whose message gives the lower-case form, does not talk of
    // installing, and leaves page.pdf unwritten.
    const CliRun run = Cli({"scan", "--ocr=ENG", a, dir.File("page.pdf")});
    EXPECT_EQ(run.code, ExitUsage) << run.err;
    EXPECT_NE(run.err.find("lower case"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("eng, not ENG"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("install"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir.File("page.pdf")));
}

TEST_F(Refusals, TextReadsOnlyRegularFiles) {
    // A FIFO that nobody writes would hold the command for ever.
    alarm(60);
    // A FIFO, a folder and /dev/zero, a device that gives bytes without end, must each be refused
    // with ExitFailed before anything is read from them.
    for (const std::string& input : {dir.File("fifo"), dir.File("od"), std::string("/dev/zero")}) {
        SCOPED_TRACE(input);
        const CliRun run = Cli({"text", input});
        EXPECT_EQ(run.code, ExitFailed) << run.err;
        EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << run.err;
    }
    alarm(0);
}

} // namespace
