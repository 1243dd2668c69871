// Whole runs of zarquent-cli against the shortest program that decodes,
// warps and encodes (fastpath_shortest), process start included in both, on
// a generated 12 MP JPEG photo with PNG output:
//   auto  against the shortest program at the automatic correction's size;
//   scan  against the shortest program at the sheet's own size.
// With --batch it also corrects 40 photos of 4 MP with scan -j 1 and -j 2.
//   bench_fastpath [--runs N] [--batch]
#include "core/ImageFile.h"
#include "core/SizeMode.h"
#include "core/WorkFolder.h"
#include "detect/DetectBorder.h"
#include "sheet/FindSheet.h"
#include "tests/sheet/PhotoSet.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>

namespace {

using Command = std::vector<std::string>;

// Seconds from fork to the child's exit; throws when the command fails.
double RunOnce(const Command& command) {
    // execv takes a null-terminated array of mutable char pointers; the strings stay owned by
    // `command`, which outlives the child's exec.
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // The clock starts before fork, so the time includes process creation, exec and the program's
    // own start-up as well as its work.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // The child's output is discarded so printing costs nothing measurable and does not mix
        // with the report.
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        // execv does no PATH search, so command[0] must be a path. If exec fails, the child exits
        // with 127, which the status check below turns into an exception.
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child killed by a signal or exiting non-zero throws, so a failed run never contributes a
    // time.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + command[0] + " " + command[1]);
    return seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // The vector must not be empty. With an even count this takes the upper of the two middle
    // values: for four sorted times it returns the third.
    return values[values.size() / 2];
}

std::string Text(double value) {
    char text[32];
    // Three decimals, so 1234.56789 is passed as "1234.568".
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

Command Shortest(const std::string& input, const std::string& output, cv::Size corner,
                 cv::Size size, const QuadF& quad) {
    // The argument order matches fastpath_shortest: input, output, the target corner (RIGHT,
    // BOTTOM), the picture's size, then the four corners as x, y pairs, fifteen words with the
    // program.
    Command command{ZARQUENT_SHORTEST,
                    input,
                    output,
                    std::to_string(corner.width),
                    std::to_string(corner.height),
                    std::to_string(size.width),
                    std::to_string(size.height)};
    for (const PointF& p : quad.corners) {
        command.push_back(Text(p.x));
        command.push_back(Text(p.y));
    }
    return command;
}

// Interleaves the commands `runs` times and gives each one's median.
std::vector<double> Medians(const std::vector<Command>& commands, int runs) {
    std::vector<std::vector<double>> times(commands.size());
    // Each run passes once through every command in turn, so slow drift in the machine's load
    // falls on all commands alike. times[k] collects command k's times.
    for (int run = 0; run < runs; ++run)
        for (std::size_t k = 0; k < commands.size(); ++k)
            times[k].push_back(RunOnce(commands[k]));
    std::vector<double> medians;
    for (const auto& t : times)
        medians.push_back(Median(t));
    return medians;
}

void SinglePhoto(const TempDir& dir, int runs) {
    const std::string photo = dir.File("photo.jpg");
    const Photo made = MakePhoto(PhotoKind::FilledFrame, 1, 4000);
    // The photo is written as JPEG and decoded back, so the finder below sees the same lossy
    // pixels that the command-line runs will decode.
    cv::imwrite(photo, made.image, {cv::IMWRITE_JPEG_QUALITY, 92});
    const cv::Mat decoded = DecodeFile(photo);

    const std::optional<Quad> border = DetectBorder(photo, ProcessWorkFolder());
    const std::optional<QuadF> sheet = FindSheet(decoded);
    if (!border || !sheet)
        throw std::runtime_error("the photo's border or sheet was not found");
    const QuadF borderF = ToQuadF(*border);
    // The border's bottom-right corner is the rectangle's far corner for the shortest program.
    // `kept` clamps the picture to the decoded photo's size, matching the size auto produces.
    const cv::Size corner(border->BottomRight().x, border->BottomRight().y);
    const cv::Size kept(std::min(corner.width, decoded.cols),
                        std::min(corner.height, decoded.rows));
    // For the scan comparison the sheet's own target size is both the corner and the picture size.
    const cv::Size own = *TargetSize(*sheet, SizeMode{}, decoded.size());

    // The order fixes the indices read below: t[0] and t[1] compare auto, t[2] and t[3] compare
    // scan, and t[4] is process start alone.
    const std::vector<Command> commands = {
        Shortest(photo, dir.File("s1.png"), corner, kept, borderF),
        {ZARQUENT_CLI, "auto", photo, dir.File("a.png")},
        Shortest(photo, dir.File("s2.png"), own, own, *sheet),
        {ZARQUENT_CLI, "scan", photo, dir.File("b.png")},
        {ZARQUENT_CLI, "--version"},
    };
    const std::vector<double> t = Medians(commands, runs);
    std::printf("12 MP JPEG %dx%d, PNG out, median of %d runs (s)\n", decoded.cols, decoded.rows,
                runs);
    std::printf("  shortest at auto's size %dx%d   %.3f\n", kept.width, kept.height, t[0]);
    std::printf("  zarquent-cli auto                    %.3f   ratio %.2f\n", t[1], t[1] / t[0]);
    std::printf("  shortest at the sheet's size %dx%d %.3f\n", own.width, own.height, t[2]);
    std::printf("  zarquent-cli scan                    %.3f   ratio %.2f\n", t[3], t[3] / t[2]);
    std::printf("  zarquent-cli --version (start alone) %.3f\n", t[4]);
}

void Batch(const TempDir& dir, int runs) {
    std::vector<std::string> photos;
    for (int k = 0; k < 40; ++k) {
        // The kinds cycle over all but the last entry of AllPhotoKinds. Each photo gets seed k +
        // 1, so the set is the same on every run.
        const PhotoKind kind =
            AllPhotoKinds[static_cast<std::size_t>(k) % (AllPhotoKinds.size() - 1)];
        const std::string name = dir.File(std::to_string(k) + ".jpg");
        cv::imwrite(name, MakePhoto(kind, static_cast<std::uint32_t>(k + 1), 2309).image,
                    {cv::IMWRITE_JPEG_QUALITY, 92});
        photos.push_back(name);
    }
    const auto scan = [&](const char* jobs) {
        Command command{ZARQUENT_CLI, "scan", "--overwrite", "-j", jobs, "-o", dir.File("out")};
        command.insert(command.end(), photos.begin(), photos.end());
        return command;
    };
    std::vector<double> one;
    std::vector<double> two;
    // Each run times -j 1 and then -j 2 back to back, interleaved as in Medians.
    for (int run = 0; run < runs; ++run) {
        try {
            one.push_back(RunOnce(scan("1")));
        } catch (const std::runtime_error&) {
            // Photos without an outline end the batch with status 3; time it anyway.
        }
        try {
            two.push_back(RunOnce(scan("2")));
        } catch (const std::runtime_error&) {
        }
    }
    // A run that exits non-zero adds no time. The batch throws only when every run of one job
    // count failed.
    if (one.empty() || two.empty())
        throw std::runtime_error("the batch failed");
    const double t1 = Median(one);
    const double t2 = Median(two);
    std::printf(
        "40 photos of 4 MP, scan: -j 1 %.2f s (%.1f/s), -j 2 %.2f s (%.1f/s), speed-up %.2f\n", t1,
        40 / t1, t2, 40 / t2, t1 / t2);
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    bool batch = false;
    for (int k = 1; k < argc; ++k) {
        // Runs are at least one, because Median needs a value. Unknown arguments are ignored.
        if (!std::strcmp(argv[k], "--runs") && k + 1 < argc)
            runs = std::max(1, std::atoi(argv[++k]));
        else if (!std::strcmp(argv[k], "--batch"))
            batch = true;
    }
    const TempDir dir;
    SinglePhoto(dir, runs);
    // The batch uses half as many runs, at least one: 5 gives 2 and 1 gives 1.
    if (batch)
        Batch(dir, std::max(1, runs / 2));
}
