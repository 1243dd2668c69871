// The sheet finder on generated photos of 1, 4 and 12 megapixels (the decode
// not counted), its accuracy on the full-size set, and the command line's
// detect with the sheet finder against the border search on one 12 MP JPEG
// (the decode counted in both).
#include "cli/CommandLine.h"
#include "sheet/FindSheet.h"
#include "tests/sheet/PhotoSet.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>

#include <cmath>
#include <map>
#include <sstream>

namespace {

// The long side of a 4:3 picture of so many megapixels.
int LongSide(double megapixels) {
    return static_cast<int>(std::lround(std::sqrt(megapixels * 1e6 * 4 / 3)));
}

const Photo& PhotoOf(PhotoKind kind, int megapixels) {
    static std::map<std::pair<PhotoKind, int>, Photo> made;
    auto [it, fresh] = made.try_emplace({kind, megapixels});
    if (fresh)
        it->second = MakePhoto(kind, 1, LongSide(megapixels));
    return it->second;
}

void FindSheetOn(benchmark::State& state, PhotoKind kind) {
    const Photo& photo = PhotoOf(kind, static_cast<int>(state.range(0)));
    bool found = false;
    for (auto _ : state) {
        const std::optional<QuadF> quad = FindSheet(photo.image);
        // The outline itself is kept from the optimiser: handed a bool to
        // read and write, DoNotOptimize may leave it holding register junk,
        // and the label then said "none" where an outline was found.
        benchmark::DoNotOptimize(quad);
        found = quad.has_value();
    }
    state.SetLabel(std::to_string(photo.image.cols) + "x" + std::to_string(photo.image.rows) +
                   (found ? " found" : " none"));
}
BENCHMARK_CAPTURE(FindSheetOn, plain, PhotoKind::Plain)
    ->Arg(1)
    ->Arg(4)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FindSheetOn, textured, PhotoKind::Textured)
    ->Arg(1)
    ->Arg(4)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FindSheetOn, filled_frame, PhotoKind::FilledFrame)
    ->Arg(1)
    ->Arg(4)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond);

// The whole generated set at a given size, once per iteration: counters give
// the share found correctly (overlap 0.9 or more, or nothing where there is no
// sheet) and the mean overlap of what was found.
void AccuracyAt(benchmark::State& state) {
    const int longSide = static_cast<int>(state.range(0));
    constexpr std::uint32_t Seeds = 10;
    double correct = 0, found = 0, overlap = 0, total = 0;
    for (auto _ : state) {
        correct = found = overlap = total = 0;
        for (PhotoKind kind : AllPhotoKinds) {
            for (std::uint32_t seed = 1; seed <= Seeds; ++seed) {
                state.PauseTiming();
                const Photo photo = MakePhoto(kind, seed, longSide);
                state.ResumeTiming();
                const std::optional<QuadF> quad = FindSheet(photo.image);
                ++total;
                if (quad && photo.outline) {
                    const double o = QuadOverlap(*quad, *photo.outline);
                    ++found;
                    overlap += o;
                    correct += o >= 0.9;
                } else {
                    correct += !quad && !photo.outline;
                }
            }
        }
    }
    state.counters["correct"] = correct / total;
    state.counters["mean_overlap"] = found > 0 ? overlap / found : 0;
}
BENCHMARK(AccuracyAt)->Arg(2000)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One 12 MP photo of a framed table on a desk, as a JPEG file.
const std::string& TwelveMegapixelFile() {
    static const std::string path = [] {
        static const TempDir folder;
        const std::string file = folder.File("framed-12mp.jpg");
        cv::imwrite(file, PhotoOf(PhotoKind::Plain, 12).image, {cv::IMWRITE_JPEG_QUALITY, 90});
        return file;
    }();
    return path;
}

void DetectCommand(benchmark::State& state, const char* method) {
    const std::vector<std::string> args{"detect", "--method", method, TwelveMegapixelFile()};
    int exit = 0;
    for (auto _ : state) {
        std::ostringstream out, err;
        exit = RunCommandLine(args, out, err);
        benchmark::DoNotOptimize(exit);
    }
    state.counters["exit"] = exit;
}
BENCHMARK_CAPTURE(DetectCommand, sheet, "sheet")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DetectCommand, border, "border")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
