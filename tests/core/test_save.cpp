/*
 * Checks the file layer beneath the corrector. SaveFileAtomic picks the encoder from the extension
 * and replaces a file whole, keeping its mode and any symbolic link; on failure it throws a
 * SaveError that names the path and leaves the old contents as they were. Further tests cover
 * Corrector opening and saving names outside ASCII, and WorkFolder making a distinct 0700 folder
 * under XDG_RUNTIME_DIR that is gone once the object is. They also cover clearing temporary files
 * of dead processes on the next save, and FrameCount and DecodeFrame reading multi-page TIFFs
 * under the ZARQUENT_MAX_PIXELS limit. Each test works in its own TempDir.
 */
#include "core/Corrector.h"
#include "core/Errors.h"
#include "core/ImageFile.h"
#include "core/WorkFolder.h"

#include "tests/support/ImageCompare.h"
#include "tests/support/RecordingView.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <fstream>
#include <iterator>

#include <csignal>
#include <set>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string rather
// than an error.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteText(const std::string& path, const std::string& text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller looks at the file.
    std::ofstream(path, std::ios::binary) << text;
}

// A 12-row by 16-column, three-channel picture of random bytes, so a lossless round trip is
// checked against real data and not a flat colour.
cv::Mat Small() {
    cv::Mat image(12, 16, CV_8UC3);
    cv::randu(image, 0, 256);
    return image;
}

TEST(SaveFileAtomic, WritesTheFormatOfTheExtension) {
    TempDir dir;
    const cv::Mat image = Small();
    // "out.png" and "OUT.PNG" are two separate files on a case-sensitive file system, which is why
    // four files are expected below; the upper-case name shows that the extension is matched
    // regardless of case.
    for (const char* name : {"out.png", "out.bmp", "OUT.PNG", "out.tiff"}) {
        SCOPED_TRACE(name);
        SaveFileAtomic(dir.File(name), image);
        EXPECT_TRUE(SameImage(cv::imread(dir.File(name), cv::IMREAD_UNCHANGED), image));
    }
    // A BMP file starts with the bytes "BM", so this confirms the encoder came from the extension
    // and not from some default format.
    EXPECT_EQ(Contents(dir.File("out.bmp")).substr(0, 2), "BM");
    // Nothing is left beside the targets.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 4);
}

TEST(SaveFileAtomic, AFailedSaveNamesTheFileAndLeavesTheOldOneIntact) {
    TempDir dir;
    const struct {
        const char* why;
        std::string path;
    } cases[] = {
        {"unknown extension", dir.File("old.xyz")},
        {"no extension", dir.File("old")},
        {"missing folder", dir.File("nowhere/old.png")},
        {"a folder in the way", dir.File("folder.png")},
    };
    // The folder must exist before the loop so that the "a folder in the way" case finds a
    // directory where the file would go.
    std::filesystem::create_directory(dir.File("folder.png"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A directory cannot be given file contents, and for "missing folder" the write fails
        // quietly because the parent is absent.
        if (!std::filesystem::is_directory(c.path))
            WriteText(c.path, "precious");
        try {
            SaveFileAtomic(c.path, Small());
            ADD_FAILURE() << "reported success";
        } catch (const SaveError& e) {
            // The message must contain the full path, so a user can tell which of several saves
            // failed.
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
        }
        // In the missing-folder case there was never an old file to keep, and the folder case has
        // no contents to compare.
        if (!std::filesystem::is_directory(c.path) && c.why != std::string("missing folder")) {
            EXPECT_EQ(Contents(c.path), "precious");
        }
    }
}

TEST(SaveFileAtomic, ReplacesAnExistingFileWholeAndKeepsItsPermissions) {
    TempDir dir;
    const std::string path = dir.File("picture.png");
    // The old file is 100000 bytes, far larger than the new PNG, so any leftover tail from an
    // in-place overwrite would fail the image comparison.
    WriteText(path, std::string(100000, 'x'));
    chmod(path.c_str(), 0640);
    const cv::Mat image = Small();
    SaveFileAtomic(path, image);
    EXPECT_TRUE(SameImage(cv::imread(path, cv::IMREAD_UNCHANGED), image));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    const std::string fresh = dir.File("fresh.png");
    // Under a umask of 022 a new file is expected to get 0644. The old mask is put back at once,
    // so later tests run under the mask they started with.
    const mode_t mask = umask(022);
    SaveFileAtomic(fresh, Small());
    umask(mask);
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST(SaveFileAtomic, SavingOverALinkReplacesItsTargetAndKeepsTheLink) {
    TempDir dir;
    const std::string target = dir.File("real.png"), link = dir.File("link.png");
    WriteText(target, "old");
    // The link points at the real file; saving through it must write the target and leave link.png
    // as a link, not replace it with a plain file.
    std::filesystem::create_symlink(target, link);
    const cv::Mat image = Small();
    SaveFileAtomic(link, image);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(SameImage(cv::imread(target, cv::IMREAD_UNCHANGED), image));
}

TEST(CorrectorFiles, NamesWithAnyCharactersOpenAndSave) {
    TempDir dir;
    const cv::Mat image = Small();
    // The name mixes CJK characters, spaces, an en dash and an accented letter, so the path must
    // reach the codec unaltered.
    const std::string source = dir.File("倾斜 校正 – ü.png");
    ASSERT_TRUE(cv::imwrite(source, image));
    RecordingView view;
    Corrector corrector(view);
    corrector.LoadSource(source);
    EXPECT_TRUE(SameImage(corrector.CurrentImage(), image));
    const std::string target = dir.File("结果 é.bmp");
    corrector.SaveCurrent(target);
    EXPECT_TRUE(SameImage(cv::imread(target, cv::IMREAD_UNCHANGED), image));
    // Only the two calls from loading reach the view: a save that works reports nothing.
    EXPECT_EQ(view.calls.size(), 2u); // clear and show; a successful save says nothing
}

TEST(WorkFolder, IsPrivateSeparateAndRemovedAtTheEnd) {
    TempDir runtime;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string restore = saved ? saved : "";
    // WorkFolder places its folders under XDG_RUNTIME_DIR, so pointing the variable at a TempDir
    // lets the test see and check them. It is restored or unset at the end.
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    std::filesystem::path first, second;
    {
        // The inner scope ends the lives of both folders before the checks below, which expect
        // them to be gone.
        WorkFolder a, b;
        first = a.Path();
        second = b.Path();
        EXPECT_NE(first, second);
        EXPECT_EQ(first.parent_path(), runtime.Path());
        struct stat info {};
        ASSERT_EQ(stat(first.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // A file inside the folder means removal has to delete its contents too, not just an empty
        // directory.
        WriteText((first / "1.png").string(), "work");
    }
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
    if (saved)
        setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

} // namespace

namespace {

// The names in the folder.
std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Makes a temporary file in `folder` in a child that is then killed outright,
// as a power cut or SIGKILL would end a run; gives the file's name.
std::string LeftByAKilledRun(const std::filesystem::path& folder) {
    // Names present before the fork are remembered, so the one new name afterwards is the file the
    // child made.
    const std::set<std::string> before = Names(folder);
    const pid_t child = fork();
    if (child == 0) {
        const TemporaryFile file(folder);
        // Eleven is the length of "half a page".
        WriteAll(file.Fd(), "half a page", 11);
        // SIGKILL ends the child before the TemporaryFile destructor can run, so the file stays
        // behind as after a crash.
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    // Waiting makes sure the child has died before the folder is listed and its file judged as
    // belonging to a process that is gone.
    waitpid(child, &status, 0);
    for (const std::string& name : Names(folder))
        if (!before.count(name))
            return name;
    // An empty name means the child made no new file; the caller asserts against this.
    return {};
}

TEST(TemporaryFile, ThoseOfRunsThatAreGoneAreRemovedBeforeTheFolderIsWrittenToAgain) {
    const TempDir dir;
    const std::string stale = LeftByAKilledRun(dir.Path());
    ASSERT_FALSE(stale.empty());
    // rfind with a start of 0 only matches at position 0, so this checks that the name begins with
    // the prefix.
    EXPECT_EQ(stale.rfind(".zarquent-", 0), 0u) << stale;

    // A run still at work keeps its file until it is told to end.
    int named[2], release[2];
    ASSERT_EQ(pipe(named), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t running = fork();
    if (running == 0) {
        {
            const TemporaryFile file(dir.Path());
            const std::string name = std::filesystem::path(file.Path()).filename().string();
            [[maybe_unused]] const ssize_t sent = write(named[1], name.data(), name.size());
            char go = 0;
            [[maybe_unused]] const ssize_t got = read(release[0], &go, 1);
        }
        _exit(0);
    }
    char name[256] = {};
    // Reading at most 255 bytes keeps the last byte of the zeroed buffer as the string terminator.
    ASSERT_GT(read(named[0], name, sizeof name - 1), 0);
    const std::string live = name;
    // A file of the same look whose process lives (pid 1), and one of ours
    // that is no temporary file, stay too.
    const std::string other = ".zarquent-1-" + stale.substr(stale.find('-', 10) + 1);
    WriteText(dir.File(other), "pid 1 is alive");
    WriteText(dir.File("notes.txt"), "mine");

    // This save is the write that must clear the killed run's file. The expected set also shows
    // that the save leaves no temporary file of its own behind.
    SaveFileAtomic(dir.File("page.png"), Small());
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{live, other, "notes.txt", "page.png"}));

    [[maybe_unused]] const ssize_t told = write(release[1], "x", 1);
    int status = 0;
    waitpid(running, &status, 0);
    // Once released, the live child's destructor removes its own file, leaving only the other
    // names.
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{other, "notes.txt", "page.png"}));
}

} // namespace

namespace {

TEST(DecodeFrame, EachFrameOfAMultiPageTiffAndOneOfEveryOtherPicture) {
    const TempDir dir;
    std::vector<cv::Mat> frames;
    for (int k = 0; k < 3; ++k) {
        // Heights of 20, 25 and 30 rows make each frame distinct, so returning the wrong frame
        // fails the comparison.
        frames.push_back(cv::Mat(20 + 5 * k, 30, CV_8UC3));
        cv::randu(frames.back(), 0, 256);
    }
    const std::string tiff = dir.File("fax.tif");
    ASSERT_TRUE(cv::imwritemulti(tiff, frames));
    EXPECT_EQ(FrameCount(tiff), 3u);
    for (std::size_t k = 0; k < frames.size(); ++k)
        EXPECT_TRUE(SameImage(DecodeFrame(tiff, k), frames[k])) << k;
    // Asking for a frame one past the last gives an empty Mat rather than an exception.
    EXPECT_TRUE(DecodeFrame(tiff, 3).empty());

    const std::string png = dir.File("one.png");
    ASSERT_TRUE(cv::imwrite(png, frames[0]));
    const std::string single = dir.File("one.tif");
    ASSERT_TRUE(cv::imwrite(single, frames[1]));
    WriteText(dir.File("fake.tif"), std::string("II*\0\x08\0\0\0", 8) + "no directory");
    // A PNG, a single-page TIFF, a written file, a missing file, a device and a folder are each
    // counted as one frame, and none has a frame 1.
    for (const std::string& path : {png, single, dir.File("fake.tif"), dir.File("missing.tif"),
                                    std::string("/dev/zero"), dir.Path().string()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(FrameCount(path), 1u);
        EXPECT_TRUE(DecodeFrame(path, 1).empty());
    }
    EXPECT_TRUE(SameImage(DecodeFrame(png, 0), frames[0]));
}

TEST(DecodeFrame, AFrameLargerThanThePixelLimitIsRefusedBeforeItIsDecoded) {
    const TempDir dir;
    const std::string tiff = dir.File("fax.tif");
    const std::vector<cv::Mat> frames{cv::Mat(10, 10, CV_8UC1, cv::Scalar(1)),
                                      cv::Mat(40, 50, CV_8UC1, cv::Scalar(2))};
    ASSERT_TRUE(cv::imwritemulti(tiff, frames));
    // With a limit of 1000, the 10 x 10 frame (100 pixels) passes and the 50 x 40 frame (2000
    // pixels) is refused. Counting frames still reports both.
    ASSERT_EQ(setenv("ZARQUENT_MAX_PIXELS", "1000", 1), 0);
    EXPECT_EQ(FrameCount(tiff), 2u);
    EXPECT_FALSE(DecodeFrame(tiff, 0).empty());
    EXPECT_TRUE(DecodeFrame(tiff, 1).empty());
    // The message numbers frames from 1, gives width before height, and names the variable that
    // sets the limit.
    EXPECT_EQ(UnreadableMessage(tiff, 1), "frame 2 of '" + tiff +
                                              "' is 50 x 40 pixels, more than the limit of 1000 "
                                              "(ZARQUENT_MAX_PIXELS)");
    unsetenv("ZARQUENT_MAX_PIXELS");
    // Once the variable is unset the same frame decodes, so the limit is read on each call and not
    // fixed at the first one.
    EXPECT_TRUE(SameImage(DecodeFrame(tiff, 1), frames[1]));
}

} // namespace
