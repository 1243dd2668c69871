// A PDF whose disk fills while it is written: a file system too small for it
// (a tmpfs of a few pages, where the test may make one) or a limit on the
// size of the files the process writes. Either way the run fails as a value,
// names the file and the cause, keeps an existing PDF and leaves nothing
// beside it.
#include "cli/CommandLine.h"
#include "tests/cli/CliRun.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A sheet on a desk with enough detail that its page takes some room.
cv::Mat BusySheet(int seed) {
    cv::Mat photo(600, 800, CV_8UC3, cv::Scalar(70, 75, 80));
    const std::vector<cv::Point> corners{{120, 80}, {680, 95}, {670, 520}, {110, 505}};
    cv::fillConvexPoly(photo, corners, cv::Scalar(225, 228, 230), cv::LINE_AA);
    cv::Mat noise(photo.size(), CV_8UC3);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(40 + seed));
    photo -= noise;
    return photo;
}

// What a run in a child process saw: its status, its messages, and the
// folder of the PDF afterwards.
struct Outcome {
    int code = -1;
    std::string err;
    std::vector<std::string> left; // the folder's names but the kept file
    bool kept = false;             // the existing PDF has its bytes
    std::string skipped;           // why the child could not set up its disk
};

// Runs the command line in a child that first calls `setUp` (which gives an
// empty text, or why it cannot) and finds in `folder` a file "kept.pdf" of
// `keptBytes`; the child tells what it saw through a file.
Outcome RunInChild(const std::function<std::string()>& setUp, const fs::path& folder,
                   const std::string& keptBytes, const std::vector<std::string>& args,
                   const std::string& told) {
    const pid_t child = fork();
    if (child == 0) {
        std::ofstream tell(told);
        if (const std::string why = setUp(); !why.empty()) {
            tell << "skip\n" << why;
            tell.close();
            _exit(0);
        }
        std::ofstream(folder / "kept.pdf", std::ios::binary) << keptBytes;
        std::ostringstream out, err;
        const int code = RunCommandLine(args, out, err);
        tell << code << '\n' << (Bytes((folder / "kept.pdf").string()) == keptBytes) << '\n';
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename() != "kept.pdf")
                tell << "left " << entry.path().filename().string() << '\n';
        tell << "err\n" << err.str();
        tell.close();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    Outcome outcome;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        outcome.err = "the child ended with status " + std::to_string(status);
        return outcome;
    }
    std::ifstream said(told);
    std::string line;
    std::getline(said, line);
    if (line == "skip") {
        std::getline(said, outcome.skipped);
        return outcome;
    }
    outcome.code = std::stoi(line);
    std::getline(said, line);
    outcome.kept = line == "1";
    while (std::getline(said, line) && line != "err")
        outcome.left.push_back(line.substr(5));
    outcome.err.assign(std::istreambuf_iterator<char>(said), {});
    return outcome;
}

// Makes `folder` a tmpfs of `bytes` for this process alone: in a mount
// namespace of its own, also as an unprivileged user where user namespaces
// allow it. Empty when done, else why not.
std::string SmallFileSystem(const fs::path& folder, std::size_t bytes) {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("no mount namespace: ") + std::strerror(errno);
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("mounts cannot be made private: ") + std::strerror(errno);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (mount("zarquent-test", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return std::string("no tmpfs: ") + std::strerror(errno);
    return {};
}

// Lets the process write no file beyond `bytes`, as a quota would; the
// write beyond fails with EFBIG instead of raising SIGXFSZ.
std::string FileSizeLimit(std::size_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? std::string() : std::strerror(errno);
}

class FullDisk : public testing::Test {
  protected:
    void SetUp() override {
        for (int k = 0; k < 6; ++k) {
            photos.push_back(dir.File("photo" + std::to_string(k) + ".jpg"));
            ASSERT_TRUE(cv::imwrite(photos.back(), BusySheet(k)));
        }
        fs::create_directories(target);
        // The page of a photo in the PDF is its JPEG as -o writes it.
        ASSERT_EQ(Cli({"scan", "-o", dir.File("pages"), photos[0]}).code, 0);
        pageBytes = fs::file_size(dir.Path() / "pages" / "photo0.jpg");
        ASSERT_GT(pageBytes, 40000u);
    }

    std::vector<std::string> ScanToPdf(const std::vector<std::string>& inputs) const {
        std::vector<std::string> args{"scan",     "-j",   "2",     "--overwrite",
                                      "--report", report, "--pdf", (target / "kept.pdf").string()};
        args.insert(args.end(), inputs.begin(), inputs.end());
        return args;
    }

    void ExpectFailedCleanly(const Outcome& outcome, const char* cause, std::size_t pictures) {
        EXPECT_EQ(outcome.code, ExitFailed) << outcome.err;
        EXPECT_NE(outcome.err.find("kept.pdf"), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find(cause), std::string::npos) << outcome.err;
        EXPECT_TRUE(outcome.kept);
        EXPECT_EQ(outcome.left, std::vector<std::string>{});
        // The report is whole: a line per picture, none of them in a PDF.
        std::ifstream lines(report);
        std::size_t count = 0;
        for (std::string line; std::getline(lines, line); ++count)
            EXPECT_NE(line.find("\"pdf_page\":null"), std::string::npos) << line;
        EXPECT_EQ(count, pictures);
    }

    TempDir dir;
    std::vector<std::string> photos;
    fs::path target = dir.Path() / "disk";
    std::string report = dir.File("run.jsonl");
    std::uintmax_t pageBytes = 0;
    const std::string keptBytes = "%PDF-1.4 the document that was here\n";
};

TEST_F(FullDisk, ASmallFileSystemThatFillsWhileThePagesAreSpooled) {
    const Outcome outcome = RunInChild([&] { return SmallFileSystem(target, 3 * pageBytes); },
                                       target, keptBytes, ScanToPdf(photos), dir.File("told"));
    if (!outcome.skipped.empty())
        GTEST_SKIP() << outcome.skipped;
    ExpectFailedCleanly(outcome, std::strerror(ENOSPC), photos.size());
}

TEST_F(FullDisk, ALimitReachedWhileSpoolingOrWhileWritingTheDocument) {
    const struct {
        const char* why;
        std::uintmax_t limit;
    } cases[] = {
        {"the spool outgrows the limit", 3 * pageBytes},
        {"the spool fits, the document does not", pageBytes + 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::vector<std::string> inputs =
            c.limit > 2 * pageBytes ? photos : std::vector<std::string>{photos[0]};
        const Outcome outcome = RunInChild([&] { return FileSizeLimit(c.limit); }, target,
                                           keptBytes, ScanToPdf(inputs), dir.File("told"));
        ASSERT_TRUE(outcome.skipped.empty()) << outcome.skipped;
        ExpectFailedCleanly(outcome, std::strerror(EFBIG), inputs.size());
    }
}

} // namespace
