// Measures the sheet finder against photos with known outlines:
//   eval_sheet FOLDER [--draw OUTDIR]
// FOLDER holds the photos and a cases.tsv (see tests/sheet/PhotoCases.h; the
// format of the shared photo set). For every photo it prints the overlap
// (intersection over union) of the found outline with the true one, the
// largest corner error in pixels and in percent of the picture's diagonal, and
// the finder's time (the decode not counted); then the totals, over all photos
// and per kind. With --draw it writes a reduced copy of every photo with the
// true outline in green and the found one in red.
#include "sheet/FindSheet.h"
#include "tests/sheet/PhotoCases.h"
#include "tests/sheet/PhotoSet.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr double Enough = 0.9;       // the overlap that counts an outline as right
constexpr double PreciseShare = 1.0; // every corner within this percent of the diagonal

struct Result {
    const PhotoCase* row = nullptr;
    bool right = false;
    bool precise = false;
    double overlap = 0;
    double error = std::numeric_limits<double>::infinity();      // pixels
    double errorShare = std::numeric_limits<double>::infinity(); // percent of the diagonal
    double ms = 0;
};

struct Totals {
    int photos = 0, right = 0, precise = 0, withSheet = 0;
    std::vector<double> errors; // percent of the diagonal, infinite where nothing was found
    double ms = 0;

    void Add(const Result& r) {
        ++photos;
        right += r.right;
        ms += r.ms;
        if (r.row->outline) {
            ++withSheet;
            precise += r.precise;
            errors.push_back(r.errorShare);
        }
    }
    void Print(const std::string& name) const {
        std::vector<double> sorted = errors;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
        std::printf("%-22s %4d photos  right %5.1f%% (%d)  corners within 1%% %5.1f%%  median "
                    "error %6.3f%%  mean %6.1f ms\n",
                    name.c_str(), photos, 100.0 * right / photos, right,
                    withSheet ? 100.0 * precise / withSheet : 100.0, median, ms / photos);
    }
};

void Draw(const std::filesystem::path& folder, const Result& r, const cv::Mat& picture,
          const std::optional<QuadF>& found) {
    cv::Mat shown;
    if (picture.channels() == 1)
        cv::cvtColor(picture, shown, cv::COLOR_GRAY2BGR);
    else if (picture.channels() == 4)
        cv::cvtColor(picture, shown, cv::COLOR_BGRA2BGR);
    else
        shown = picture.clone();
    if (shown.depth() != CV_8U)
        shown.convertTo(shown, CV_8U, shown.depth() == CV_16U ? 1.0 / 257 : 255);
    const double scale = 1000.0 / std::max(shown.cols, shown.rows);
    cv::resize(shown, shown, {}, scale, scale, cv::INTER_AREA);
    const auto outline = [&](const QuadF& quad, cv::Scalar colour) {
        std::vector<cv::Point> points;
        for (const PointF& p : quad.corners)
            points.emplace_back(static_cast<int>(std::lround(p.x * scale)),
                                static_cast<int>(std::lround(p.y * scale)));
        cv::polylines(shown, points, true, colour, 2);
        cv::circle(shown, points[0], 6, colour, 2);
    };
    if (r.row->outline)
        outline(*r.row->outline, {0, 200, 0});
    if (found)
        outline(*found, {0, 0, 255});
    cv::imwrite((folder / (std::filesystem::path(r.row->file).stem().string() + ".png")).string(),
                shown);
}

int Evaluate(const std::filesystem::path& folder,
             const std::optional<std::filesystem::path>& draw) {
    const std::vector<PhotoCase> cases = ReadPhotoCases(folder);
    if (draw)
        std::filesystem::create_directories(*draw);
    Totals all;
    std::map<std::string, Totals> byKind;
    std::printf("%-40s %-24s %6s %9s %7s %8s\n", "photo", "kind", "IoU", "corner px", "corner%",
                "ms");
    for (const PhotoCase& row : cases) {
        const cv::Mat picture = cv::imread((folder / row.file).string(), cv::IMREAD_UNCHANGED);
        if (picture.empty()) {
            std::fprintf(stderr, "eval_sheet: cannot read '%s'\n", (folder / row.file).c_str());
            return 1;
        }
        Result r;
        r.row = &row;
        const auto start = std::chrono::steady_clock::now();
        const std::optional<QuadF> found = FindSheet(picture);
        r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                   .count();
        const double diagonal = std::hypot(picture.cols, picture.rows);
        if (found && row.outline) {
            r.overlap = QuadOverlap(*found, *row.outline);
            r.error = LargestCornerError(*found, *row.outline);
            r.errorShare = 100 * r.error / diagonal;
            r.right = r.overlap >= Enough;
            r.precise = r.errorShare <= PreciseShare;
        } else {
            r.right = !found && !row.outline;
        }
        std::printf("%-40s %-24s %6.3f %9.1f %7.3f %8.1f%s\n", row.file.c_str(), row.kind.c_str(),
                    r.overlap, r.error, r.errorShare, r.ms,
                    r.right ? "" : (!found ? "  NONE" : (row.outline ? "  WRONG" : "  FALSE")));
        all.Add(r);
        byKind[row.kind].Add(r);
        if (draw)
            Draw(*draw, r, picture, found);
    }
    std::printf("\n");
    if (byKind.size() > 1)
        for (const auto& [kind, totals] : byKind)
            totals.Print(kind);
    all.Print("all");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<std::filesystem::path> folder, draw;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--draw" && i + 1 < argc)
            draw = argv[++i];
        else if (!folder && !arg.starts_with("-"))
            folder = arg;
        else
            folder.reset(), i = argc;
    }
    if (!folder) {
        std::fprintf(stderr, "usage: %s FOLDER [--draw OUTDIR]\n", argv[0]);
        return 2;
    }
    try {
        return Evaluate(*folder, draw);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "eval_sheet: %s\n", error.what());
        return 1;
    }
}
