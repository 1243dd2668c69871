/*
 * Runs the command-line program on rendered bent pages and checks what its dewarp option changes.
 * Before each test the fixture writes a flat and a curled page into a fresh temporary folder, and
 * it removes the folder afterwards. The tests run scan and rectify through Cli, compare output
 * files byte for byte with Bytes, and read scan's JSON lines report. A table of misused options
 * checks that each one exits with code 2 and a message naming the problem.
 */
#include "BentPages.h"

#include "tests/cli/CliRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>

namespace fs = std::filesystem;

namespace {

class DewarpCli : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "dewarp-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the string must
        // be writable and keep its six X's; a null return stops the test before any picture is
        // written.
        ASSERT_TRUE(mkdtemp(pattern.data()));
        m_folder = pattern;
        cv::imwrite(Path("flat.png"), RenderBentPage(BendKind::Flat, 2, 360, {720, 540}).photo);
        cv::imwrite(Path("curl.png"), RenderBentPage(BendKind::Curl, 2, 360, {720, 540}).photo);
    }
    void TearDown() override { fs::remove_all(m_folder); }
    std::string Path(const std::string& name) const { return (m_folder / name).string(); }

  private:
    fs::path m_folder;
};

// scan flattens by default what is bent and leaves a flat page byte for byte
// as without flattening; the report says which and how bent.
TEST_F(DewarpCli, ScanFlattensTheBentAndLeavesTheFlat) {
    // Flattening off gives the reference outputs that the default run below is compared with.
    ASSERT_EQ(
        Cli({"scan", "--dewarp", "off", "-o", Path("off"), Path("flat.png"), Path("curl.png")})
            .code,
        0);
    const CliRun run = Cli({"scan", "-j", "2", "-o", Path("auto"), "--report", Path("run.jsonl"),
                            Path("flat.png"), Path("curl.png")});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Bytes(Path("auto/flat.png")), Bytes(Path("off/flat.png")));
    EXPECT_NE(Bytes(Path("auto/curl.png")), Bytes(Path("off/curl.png")));

    std::istringstream report(Bytes(Path("run.jsonl")));
    std::string line;
    std::vector<nlohmann::json> lines;
    while (std::getline(report, line))
        lines.push_back(nlohmann::json::parse(line));
    // The test expects one report line per input, in the order the inputs were given on the
    // command line, even with two jobs.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["dewarp"], "none");
    // 100 * 0.004 is 0.4: the flat page's reported bend must stay under it, and the curled page's
    // must exceed 1.0.
    EXPECT_LT(lines[0]["bend"].get<double>(), 100 * 0.004);
    EXPECT_EQ(lines[1]["dewarp"], "edges");
    EXPECT_GT(lines[1]["bend"].get<double>(), 1.0);
}

// rectify flattens only when asked, between the corners it is given.
TEST_F(DewarpCli, RectifyFlattensWhenAsked) {
    const CliRun detected = Cli({"detect", "--method", "sheet", Path("curl.png")});
    ASSERT_EQ(detected.code, 0) << detected.err;
    std::vector<std::string> corners;
    std::istringstream words(detected.out);
    for (std::string w; words >> w;)
        corners.push_back(w);
    // detect prints the four corners as eight whitespace-separated numbers, which each rectify
    // call appends after its own arguments.
    ASSERT_EQ(corners.size(), 8u);
    const auto rectify = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "rectify");
        args.insert(args.end(), corners.begin(), corners.end());
        return Cli(args).code;
    };
    ASSERT_EQ(rectify({Path("curl.png"), Path("plain.png")}), 0);
    ASSERT_EQ(rectify({"--dewarp", "off", Path("curl.png"), Path("off.png")}), 0);
    ASSERT_EQ(rectify({"--dewarp", "on", Path("curl.png"), Path("on.png")}), 0);
    // Without --dewarp, rectify must write the same bytes as with it off, and on must change them.
    EXPECT_EQ(Bytes(Path("plain.png")), Bytes(Path("off.png")));
    EXPECT_NE(Bytes(Path("plain.png")), Bytes(Path("on.png")));
}

TEST(DewarpUsage, RefusesWhatItCannotDo) {
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"scan", "--dewarp", "maybe", "a.jpg", "b.jpg"}, "auto, on or off"},
        {{"scan", "--dewarp", "on", "--size", "corner", "a.jpg", "b.jpg"}, "not corner"},
        {{"auto", "--dewarp", "on", "a.jpg", "b.jpg"}, "belongs to rectify and scan"},
        {{"detect", "--dewarp", "on", "a.jpg"}, "belongs to rectify and scan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

} // namespace
