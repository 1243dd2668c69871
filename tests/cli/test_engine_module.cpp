// The OCR engine as the program itself has it: a module opened when text is
// read, never loaded by a run that reads none.
#include "tests/cli/CliRun.h"
#include "tests/ocr/PrintedText.h"
#include "tests/support/TempDir.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs `program` with `args`, and `setting` (NAME=VALUE) in its environment
// when given.
CliRun RunProgram(const std::string& program, const std::vector<std::string>& args,
           const char* setting = nullptr) {
    const TempDir dir;
    const std::string out = dir.File("out"), err = dir.File("err");
    // The program runs in a child process so its exit code, output and loading are its own, apart
    // from this test process.
    const pid_t child = fork();
    if (child == 0) {
        if (setting)
            putenv(const_cast<char*>(setting));
        // The child's standard output and error go to files, read back once it has ended.
        freopen(out.c_str(), "w", stdout);
        freopen(err.c_str(), "w", stderr);
        // execv wants argv[0] to be the program and the list to end with a null pointer.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only if execv fails; 127 is the code shells give a command that cannot be run,
        // and _exit skips this process's exit handlers.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal reports 128 plus the signal number, as shells do.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), Bytes(out),
            Bytes(err)};
}

class EngineModule : public testing::Test {
  protected:
    void SetUp() override {
        cv::Mat picture(240, 900, CV_8UC3, cv::Scalar::all(255));
        TextPrinter().Print(picture, "INVOICE 2048 PAID", {40, 80}, 64);
        ASSERT_TRUE(cv::imwrite(page, picture));
    }
    const TempDir dir;
    const std::string page = dir.File("page.png");
};

TEST_F(EngineModule, TheProgramReadsWhatTheLinkedEngineReads) {
    const CliRun linked = Cli({"text", "--ocr=eng", "--rotate", "off", page});
    ASSERT_EQ(linked.code, 0) << linked.err;
    EXPECT_NE(linked.out.find("INVOICE 2048"), std::string::npos) << linked.out;
    // The same command run by the built program must print exactly what the engine linked into the
    // tests printed.
    const CliRun program = RunProgram(ZARQUENT_CLI, {"text", "--ocr=eng", "--rotate", "off", page});
    EXPECT_EQ(program.code, 0) << program.err;
    EXPECT_EQ(program.out, linked.out);
}

TEST_F(EngineModule, AProgramWithoutItsModuleSaysSo) {
    // An installed module would be found even by the lone copy, so the test cannot show the
    // failure then.
    if (fs::exists(ZARQUENT_INSTALLED_MODULES))
        GTEST_SKIP() << "an installed module would be found";
    const fs::path bin = fs::path(dir.File("alone")) / "bin";
    fs::create_directories(bin);
    const std::string program = (bin / "zarquent-cli").string();
    // The program is copied alone into its own bin directory, with no module beside it to load.
    fs::copy_file(ZARQUENT_CLI, program);
    const CliRun run = RunProgram(program, {"text", "--ocr=eng", page});
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_NE(run.err.find("zarquent-ocr.so cannot be loaded"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    // What needs no engine works as ever.
    const std::string straight = dir.File("straight.png");
    // Rectify reads no text, so the lone copy still does it without the module.
    EXPECT_EQ(RunProgram(program, {"rectify", page, straight, "0", "0", "899", "0", "899", "239", "0",
                            "239"})
                  .code,
              0);
    EXPECT_TRUE(fs::exists(straight));
}

TEST(EngineStart, TheProgramStartsWithoutTheEngineLibraries) {
    // The dynamic loader lists what the program loads before main.
    const CliRun listed = RunProgram(ZARQUENT_CLI, {}, "LD_TRACE_LOADED_OBJECTS=1");
    // Finding OpenCV proves the listing was printed before checking that the OCR libraries are
    // absent from it.
    ASSERT_NE(listed.out.find("libopencv_core"), std::string::npos) << listed.out;
    for (const char* library : {"libtesseract", "liblept", "libgomp"})
        EXPECT_EQ(listed.out.find(library), std::string::npos) << library;
}

} // namespace
