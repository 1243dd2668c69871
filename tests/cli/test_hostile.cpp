// Hostile and unusual files, each built here in code, through the command
// line: the outcome, what the user is told, and that nothing else changed.
#include "cli/CommandLine.h"
#include "tests/cli/CliRun.h"
#include "core/ImageFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Writes the string as raw bytes, NUL bytes included, replacing any file at the path.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Encodes through OpenCV in the format chosen by the extension, such as ".png". A failed encode is
// recorded as a test failure and gives an empty string.
std::string Encoded(const std::string& extension, const cv::Mat& picture) {
    std::vector<uchar> bytes;
    EXPECT_TRUE(cv::imencode(extension, picture, bytes));
    return {bytes.begin(), bytes.end()};
}

// Stores the low count bytes of value at bytes[at] onward, most significant first. For example,
// 30000 with count 2 writes 0x75 then 0x30. The caller must pick an offset with count bytes inside
// the string.
void PutBig(std::string& bytes, std::size_t at, std::uint32_t value, int count) {
    for (int k = count - 1; k >= 0; --k, value >>= 8)
        bytes[at + std::size_t(k)] = char(value & 0xFF);
}

// A small JPEG whose frame header claims width by height.
std::string JpegClaiming(int width, int height) {
    // A real 8 x 8 JPEG is encoded first, so everything except the claimed size stays well formed.
    std::string jpeg = Encoded(".jpg", cv::Mat(8, 8, CV_8UC1, cv::Scalar(90)));
    const std::size_t frame = jpeg.find("\xFF\xC0");
    // The height is written over the two bytes 5 past the marker, and the width over the two at 7.
    PutBig(jpeg, frame + 5, std::uint32_t(height), 2);
    PutBig(jpeg, frame + 7, std::uint32_t(width), 2);
    return jpeg;
}

// A small PNG whose header claims width by height (its checksum no longer
// fits, which only a decoder would notice).
std::string PngClaiming(int width, int height) {
    std::string png = Encoded(".png", cv::Mat(8, 8, CV_8UC1, cv::Scalar(90)));
    // The width goes over the four bytes at 16 and the height over those at 20, big-endian as
    // PutBig writes.
    PutBig(png, 16, std::uint32_t(width), 4);
    PutBig(png, 20, std::uint32_t(height), 4);
    return png;
}

// A little-endian TIFF of one strip whose directory claims width by height.
std::string TiffClaiming(int width, int height) {
    // The length 8 is passed because the literal holds NUL bytes, where a plain C-string
    // constructor would stop.
    std::string tiff("II*\0\x08\0\0\0", 8);
    // put16 appends the low byte first, matching the little-endian header; put32 appends its low
    // half, then its high half.
    const auto put16 = [&](std::uint32_t v) {
        tiff += char(v & 0xFF);
        tiff += char(v >> 8 & 0xFF);
    };
    const auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    // The value 8 + 2 + 9 * 12 + 4 = 122 is the offset just past the directory: 8 header bytes, a
    // 2-byte count, nine 12-byte entries and the 4-byte closing offset. That is where the 16 zero
    // bytes appended at the end begin.
    const std::uint32_t entries[][3] = {{256, 4, std::uint32_t(width)},
                                        {257, 4, std::uint32_t(height)},
                                        {258, 3, 8},
                                        {259, 3, 1},
                                        {262, 3, 1},
                                        {273, 4, 8 + 2 + 9 * 12 + 4},
                                        {277, 3, 1},
                                        {278, 4, std::uint32_t(height)},
                                        {279, 4, std::uint32_t(width) * std::uint32_t(height)}};
    put16(9);
    // Each entry is 12 bytes: two 16-bit fields, a count of 1, and the 32-bit value.
    for (const auto& e : entries) {
        put16(e[0]);
        put16(e[1]);
        put32(1);
        put32(e[2]);
    }
    put32(0);
    return tiff + std::string(16, '\0');
}

// Every file of a folder with its bytes, to see that nothing else changed.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    // symlink_status means nothing is followed. FIFOs, folders and links are recorded as "(other)"
    // without being opened, so the FIFO case cannot block the snapshot and a dangling link is kept
    // by its name.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path p = entry.path();
        files[p.lexically_relative(folder).string()] =
            fs::is_regular_file(fs::symlink_status(p)) ? Bytes(p.string()) : "(other)";
    }
    return files;
}

// The corners of the whole 20 x 10 test picture as x, y pairs, clockwise on screen from the top
// left.
const std::vector<std::string> Whole = {"0", "0", "20", "0", "20", "10", "0", "10"};

std::vector<std::string> Manual(const std::string& in, const std::string& out,
                                std::vector<std::string> corners = Whole) {
    // The manual command takes the input, the output, then the eight corner numbers.
    std::vector<std::string> args{"manual", in, out};
    args.insert(args.end(), corners.begin(), corners.end());
    return args;
}

TEST(HostileFiles, EachIsRefusedOrHandledWithAClearMessageAndNothingElseChanges) {
    const TempDir dir;
    const auto file = [&](const std::string& name) { return dir.File(name); };
    const std::string out = file("out.png");
    const cv::Mat small(10, 20, CV_8UC3, cv::Scalar(10, 120, 230));

    // A case makes its files and runs its arguments. It expects the exit code, a piece of the
    // messages, and at most one new file whose relative name contains output.
    const struct {
        const char* what;
        std::function<void()> make;
        std::vector<std::string> args;
        int code;
        const char* said;   // in the messages; "" for none
        const char* output; // the one new file, or nullptr
    } cases[] = {
        {"JPEG header claiming 30000 x 30000",
         [&] { WriteBytes(file("bomb.jpg"), JpegClaiming(30000, 30000)); },
         Manual(file("bomb.jpg"), out), ExitFailed, "30000 x 30000 pixels, more than the limit",
         nullptr},
        {"TIFF header claiming 30000 x 30000",
         [&] { WriteBytes(file("bomb.tif"), TiffClaiming(30000, 30000)); },
         Manual(file("bomb.tif"), out), ExitFailed, "ZARQUENT_MAX_PIXELS", nullptr},
        {"PNG header claiming 32000 x 32000",
         [&] { WriteBytes(file("bomb.png"), PngClaiming(32000, 32000)); },
         {"scan", file("bomb.png"), out},
         ExitFailed,
         "32000 x 32000",
         nullptr},
        {"a FIFO as input", [&] { ASSERT_EQ(mkfifo(file("pipe.png").c_str(), 0600), 0); },
         Manual(file("pipe.png"), out), ExitFailed, "is not a regular file", nullptr},
        {"a folder as input",
         [&] { fs::create_directory(file("folder.png")); },
         {"detect", "--method", "sheet", file("folder.png")},
         ExitFailed,
         "is not a regular file",
         nullptr},
        {"four equal corners", [&] { cv::imwrite(file("s.png"), small); },
         Manual(file("s.png"), out, {"5", "5", "5", "5", "5", "5", "5", "5"}), ExitFailed,
         "three lie on one line", nullptr},
        {"three corners in a line", [&] { cv::imwrite(file("s.png"), small); },
         Manual(file("s.png"), out, {"0", "0", "20", "0", "20", "10", "10", "5"}), ExitFailed,
         "three lie on one line", nullptr},
        {"corners at the ends of 32 bits", [&] { cv::imwrite(file("s.png"), small); },
         Manual(file("s.png"), out,
                {"-2147483648", "0", "2147483647", "0", "2147483647", "5", "5", "5"}),
         ExitSuccess, "", "out.png"},
        {"33000 pixels wide",
         [&] { cv::imwrite(file("wide.png"), cv::Mat(2, 33000, CV_8UC1, cv::Scalar(7))); },
         Manual(file("wide.png"), out, {"0", "0", "33000", "0", "33000", "2", "0", "2"}),
         ExitFailed, "32766", nullptr},
        {"a file name of 255 bytes", [&] { cv::imwrite(file("s.png"), small); },
         Manual(file("s.png"), file(std::string(251, 'n') + ".png")), ExitSuccess, "", "nnnn"},
        {"a read-only output",
         [&] {
             // The output holds four bytes and no one may write it; the final snapshot comparison
             // requires those bytes to survive.
             WriteBytes(file("kept.png"), "mine");
             fs::permissions(file("kept.png"), fs::perms::owner_read | fs::perms::group_read |
                                                   fs::perms::others_read);
             cv::imwrite(file("s.png"), small);
         },
         Manual(file("s.png"), file("kept.png")), ExitFailed, "the file is read-only", nullptr},
        {"an output linked to no file yet",
         [&] {
             // link.png points at made.png, which does not exist yet, so a save through the link
             // must create made.png.
             fs::create_symlink("made.png", file("link.png"));
             cv::imwrite(file("s.png"), small);
         },
         Manual(file("s.png"), file("link.png")), ExitSuccess, "", "made.png"},
        {"floating point saved as PNG",
         [&] { cv::imwrite(file("f.tif"), cv::Mat(10, 20, CV_32FC1, cv::Scalar(0.25))); },
         Manual(file("f.tif"), out), ExitFailed, "floating point", nullptr},
        {"saved as EXR", [&] { cv::imwrite(file("s.png"), small); },
         Manual(file("s.png"), file("out.exr")), ExitFailed, "EXR", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the folder before each case keeps one case's files, such as a read-only
        // kept.png, from reaching the next.
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            fs::remove_all(entry.path());
        c.make();
        // The snapshot is taken after make, so only what the run itself does can differ.
        const std::map<std::string, std::string> before = Snapshot(dir.Path());
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.code, c.code) << run.err;
        // An empty said always passes, since finding the empty string returns 0.
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;

        std::map<std::string, std::string> after = Snapshot(dir.Path());
        // The expected new file is found by name, must decode as a picture, and is then dropped.
        // The rest must equal the snapshot, so nothing else was made, changed or removed. For the
        // long name, 251 'n's plus ".png" make 255 bytes, and "nnnn" finds it.
        if (c.output) {
            const auto made = std::find_if(after.begin(), after.end(), [&](const auto& f) {
                return !before.count(f.first) && f.first.find(c.output) != std::string::npos;
            });
            ASSERT_NE(made, after.end());
            EXPECT_FALSE(cv::imdecode(std::vector<uchar>(made->second.begin(), made->second.end()),
                                      cv::IMREAD_UNCHANGED)
                             .empty());
            after.erase(made);
        }
        EXPECT_EQ(after, before);
    }
}

TEST(HostileFiles, SixteenBitsAreScaledForFormatsOfEightAndFloatsKeptInTiff) {
    const TempDir dir;
    cv::Mat deep(10, 20, CV_16UC1, cv::Scalar(32896)); // 128 * 257
    deep(cv::Rect(0, 0, 10, 10)).setTo(1000);          // 3.9 * 257
    cv::imwrite(dir.File("deep.png"), deep);
    // Pixel (row 5, column 15) lies outside the 10 x 10 block set to 1000, so 32896 / 257 should
    // read 128. Pixel (5, 3) lies inside the block, where 1000 / 257 is about 3.9, so it should
    // read near 4. The tolerance of 2 covers the lossy formats.
    for (const char* name : {"o.bmp", "o.jpg", "o.webp"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Cli(Manual(dir.File("deep.png"), dir.File(name))).code, ExitSuccess);
        const cv::Mat saved = cv::imread(dir.File(name), cv::IMREAD_GRAYSCALE);
        ASSERT_EQ(saved.size(), cv::Size(20, 10));
        EXPECT_NEAR(saved.at<uchar>(5, 15), 128, 2);
        EXPECT_NEAR(saved.at<uchar>(5, 3), 4, 2);
    }
    // BMP keeps its samples exactly, so it must give 128 with no tolerance.
    EXPECT_EQ(cv::imread(dir.File("o.bmp"), cv::IMREAD_GRAYSCALE).at<uchar>(5, 15), 128);

    // Float samples saved as TIFF keep their type and value, where the first test expects saving
    // them as PNG to fail.
    cv::imwrite(dir.File("f.tif"), cv::Mat(10, 20, CV_32FC1, cv::Scalar(0.25)));
    ASSERT_EQ(Cli(Manual(dir.File("f.tif"), dir.File("o.tif"))).code, ExitSuccess);
    const cv::Mat floats = cv::imread(dir.File("o.tif"), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(floats.type(), CV_32FC1);
    EXPECT_FLOAT_EQ(floats.at<float>(4, 9), 0.25f);
}

TEST(HostileFiles, ReplacingAnotherUsersFileKeepsItsOwner) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only a privileged process may save over another user's file";
    const TempDir dir;
    cv::imwrite(dir.File("s.png"), cv::Mat(10, 20, CV_8UC3, cv::Scalar(1, 2, 3)));
    WriteBytes(dir.File("theirs.png"), "old");
    // Gives the file an owner and group other than the test's; after the save over it, stat must
    // still show 4242 and 4343.
    ASSERT_EQ(chown(dir.File("theirs.png").c_str(), 4242, 4343), 0);
    ASSERT_EQ(Cli(Manual(dir.File("s.png"), dir.File("theirs.png"))).code, ExitSuccess);
    struct stat saved {};
    ASSERT_EQ(stat(dir.File("theirs.png").c_str(), &saved), 0);
    EXPECT_EQ(saved.st_uid, 4242u);
    EXPECT_EQ(saved.st_gid, 4343u);
}

// What the codec libraries print straight to standard error while `work` runs.
std::string StandardErrorOf(const std::function<void()>& work) {
    const TempDir dir;
    const std::string path = dir.File("stderr.txt");
    // The first flush keeps text already buffered out of the capture, and dup holds the real
    // stream so it can be put back.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int capture = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptor 2 now writes to the file; the descriptor from open is closed because dup2 made
    // its own copy.
    dup2(capture, STDERR_FILENO);
    close(capture);
    work();
    // This flush pushes stdio's buffered text into the file before descriptor 2 is restored.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // The bytes are read before dir is destroyed at the end of the function.
    return Bytes(path);
}

TEST(HostileFiles, CodecWarningsStayOffStandardError) {
    const TempDir dir;
    // A text chunk with a broken checksum, after the header: libpng warns.
    std::string png = Encoded(".png", cv::Mat(8, 8, CV_8UC1, cv::Scalar(90)));
    // The length 17 is passed because the bytes contain NULs.
    std::string text("\0\0\0\x05tEXta\0bcd\0\0\0\0", 17);
    png.insert(33, text);
    WriteBytes(dir.File("warns.png"), png);
    // A JPEG cut short: libjpeg warns of the premature end.
    const std::string jpeg = Encoded(".jpg", cv::Mat(64, 64, CV_8UC1, cv::Scalar(90)));
    // Keeps only the first two thirds of the encoded bytes.
    WriteBytes(dir.File("short.jpg"), jpeg.substr(0, jpeg.size() * 2 / 3));

    for (const char* name : {"warns.png", "short.jpg"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        // The fixture makes the library speak...
        cv::Mat library;
        // The plain OpenCV read must print something, or the quiet check below would prove
        // nothing.
        EXPECT_NE(StandardErrorOf([&] { library = cv::imread(path, cv::IMREAD_UNCHANGED); }), "");
        // ...and our loader keeps it quiet, decoding what the library decodes.
        cv::Mat decoded;
        EXPECT_EQ(StandardErrorOf([&] { decoded = DecodeFile(path); }), "");
        // Both reads must also agree on whether a picture came out.
        EXPECT_EQ(decoded.empty(), library.empty());
    }
}

// Runs the program itself with extra settings in its environment.
CliRun Program(const std::vector<std::string>& args,
               const std::vector<std::pair<const char*, const char*>>& settings) {
    // Runs the program at the path ZARQUENT_CLI in a child. The settings are set with overwrite,
    // and standard output and error go to files. The parent reads the exit status, or 128 plus the
    // signal number if the child was killed. A failed exec exits with 127.
    const TempDir dir;
    const std::string out = dir.File("out"), err = dir.File("err");
    const pid_t child = fork();
    if (child == 0) {
        for (const auto& [name, value] : settings)
            setenv(name, value, 1);
        freopen(out.c_str(), "w", stdout);
        freopen(err.c_str(), "w", stderr);
        // The path doubles as argv[0], and execv needs the list to end in a null pointer;
        // const_cast only because execv takes char*.
        std::vector<char*> argv{const_cast<char*>(ZARQUENT_CLI)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(ZARQUENT_CLI, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), Bytes(out),
            Bytes(err)};
}

TEST(HostileFiles, PixelLimitSettingsAreOursAndChecked) {
    const TempDir dir;
    const std::string picture = dir.File("p.png");
    cv::imwrite(picture, cv::Mat(10, 20, CV_8UC1, cv::Scalar(200)));
    // The picture is 20 x 10 = 200 pixels. A limit of 199 refuses it with code 1; a limit of 200
    // lets it through to detection, which finds no border and exits 3. OpenCV's own variable set
    // to "abc" changes nothing. A bad ZARQUENT_MAX_PIXELS gives code 2 and quotes the value, while
    // --help still exits 0.
    const struct {
        std::vector<std::string> args;
        std::vector<std::pair<const char*, const char*>> settings;
        int code;
        const char* said;
    } cases[] = {
        {{"--help"}, {{"OPENCV_IO_MAX_IMAGE_PIXELS", "abc"}}, 0, ""},
        {{"detect", picture}, {{"OPENCV_IO_MAX_IMAGE_PIXELS", "abc"}}, 3, "no border found"},
        {{"detect", picture}, {{"ZARQUENT_MAX_PIXELS", "abc"}}, 2, "ZARQUENT_MAX_PIXELS='abc'"},
        {{"--help"}, {{"ZARQUENT_MAX_PIXELS", "abc"}}, 0, ""},
        {{"detect", picture}, {{"ZARQUENT_MAX_PIXELS", "199"}}, 1, "more than the limit of 199"},
        {{"detect", picture}, {{"ZARQUENT_MAX_PIXELS", "200"}}, 3, "no border found"},
    };
    for (const auto& c : cases) {
        // Every case has exactly one setting, so settings[0] exists.
        SCOPED_TRACE(testing::PrintToString(c.args) + " " + c.settings[0].first + "=" +
                     c.settings[0].second);
        const CliRun run = Program(c.args, c.settings);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
}

} // namespace

namespace {

TEST(HostileFiles, WorkFoldersOfRunsThatDiedAreSweptAndLiveOnesKept) {
    const TempDir base;
    // A child that exits at once and is reaped leaves the id of a process that has ended.
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    // One folder is named after the ended child, one after this running test process, and one
    // lacks an id. Each holds a file, so emptying it is part of removing it.
    const fs::path stale = base.Path() / ("zarquent-" + std::to_string(gone) + "-AbCdEf");
    const fs::path live = base.Path() / ("zarquent-" + std::to_string(getpid()) + "-GhIjKl");
    const fs::path other = base.Path() / "zarquent-notes";
    for (const fs::path& folder : {stale, live, other}) {
        fs::create_directory(folder);
        std::ofstream(folder / "temp.bmp") << "400 MB once";
    }
    // The input none.png does not exist, so the run must fail; the sweep is checked all the same.
    const CliRun run =
        Program({"auto", (base.Path() / "none.png").string(), (base.Path() / "out.png").string()},
                {{"XDG_RUNTIME_DIR", base.Path().c_str()}});
    EXPECT_EQ(run.code, ExitFailed) << run.err;
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(other));
    // The run's own folder went with it.
    std::size_t left = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(base.Path()))
        ++left;
    // Exactly the live folder and the other one remain: the run's own work folder is gone and no
    // out.png was written.
    EXPECT_EQ(left, 2u);
}

} // namespace
