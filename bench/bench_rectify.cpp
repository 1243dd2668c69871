// Rectification and the whole manual command line run, against the same image
// library calls made directly: decode, transform, warp, write and read back the
// work file, and (for the whole run) encode the output.
#include "cli/CommandLine.h"
#include "core/Corrector.h"
#include "tests/support/DirectWarp.h"
#include "tests/support/SilentView.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include <stdlib.h>

namespace {

const std::filesystem::path& BenchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zarquent-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        return std::filesystem::path(pattern);
    }();
    return folder;
}

cv::Size SizeOf(int megapixels) {
    const int width = int(std::lround(std::sqrt(megapixels * 1e6 * 4 / 3)));
    return {width, width * 3 / 4};
}

// A photo-like colour picture (smooth shading, noise, a sheet) saved as JPEG,
// one per size, made once.
const std::string& Photo(int megapixels) {
    static std::map<int, std::string> made;
    auto [it, fresh] = made.try_emplace(megapixels);
    if (fresh) {
        const cv::Size size = SizeOf(megapixels);
        cv::Mat image(size, CV_8UC3);
        cv::randn(image, cv::Scalar(120, 130, 140), cv::Scalar(25, 25, 25));
        cv::GaussianBlur(image, image, {5, 5}, 0);
        const std::vector<cv::Point> sheet{{size.width / 8, size.height / 10},
                                           {size.width * 7 / 8, size.height / 7},
                                           {size.width * 9 / 10, size.height * 9 / 10},
                                           {size.width / 10, size.height * 6 / 7}};
        cv::fillConvexPoly(image, sheet, cv::Scalar(235, 240, 245), cv::LINE_AA);
        it->second = (BenchFolder() / ("photo-" + std::to_string(megapixels) + "mp.jpg")).string();
        cv::imwrite(it->second, image);
    }
    return it->second;
}

Quad QuadFor(int megapixels) {
    const cv::Size s = SizeOf(megapixels);
    return Quad{{{{s.width / 8, s.height / 10},
                  {s.width * 7 / 8, s.height / 7},
                  {s.width * 9 / 10, s.height * 9 / 10},
                  {s.width / 10, s.height * 6 / 7}}}};
}

// The calls that RectifyQuad makes, with nothing around them.
cv::Mat DirectRectify(const std::string& path, const Quad& q) {
    const std::string work = (BenchFolder() / "direct-1.png").string();
    cv::imwrite(work, WarpDirectly(cv::imread(path, cv::IMREAD_UNCHANGED), q));
    return cv::imread(work, cv::IMREAD_UNCHANGED);
}

void BM_RectifyQuad(benchmark::State& state) {
    const int mp = int(state.range(0));
    const std::string& path = Photo(mp);
    SilentView view;
    Corrector corrector(view);
    for (auto _ : state) {
        corrector.RectifyQuad(path, QuadFor(mp));
        benchmark::DoNotOptimize(corrector.CurrentImage().data);
    }
}

void BM_RectifyDirectFloor(benchmark::State& state) {
    const int mp = int(state.range(0));
    const std::string& path = Photo(mp);
    for (auto _ : state) {
        cv::Mat result = DirectRectify(path, QuadFor(mp));
        benchmark::DoNotOptimize(result.data);
    }
}

void BM_CliManual(benchmark::State& state) {
    const int mp = int(state.range(0));
    const Quad q = QuadFor(mp);
    std::vector<std::string> args{"manual", Photo(mp), (BenchFolder() / "cli-out.png").string()};
    for (const TPoint& p : q.corners) {
        args.push_back(std::to_string(p.x));
        args.push_back(std::to_string(p.y));
    }
    for (auto _ : state) {
        std::ostringstream out, err;
        if (RunCommandLine(args, out, err) != 0)
            state.SkipWithError(err.str().c_str());
    }
}

void BM_CliManualDirectFloor(benchmark::State& state) {
    const int mp = int(state.range(0));
    const std::string output = (BenchFolder() / "direct-out.png").string();
    for (auto _ : state) {
        const cv::Mat result = DirectRectify(Photo(mp), QuadFor(mp));
        cv::imwrite(output, result);
    }
}

// The cost of one decode of the source: the command line, like the window,
// decodes it once to load and once more to correct.
void BM_DecodeSource(benchmark::State& state) {
    const std::string& path = Photo(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(cv::imread(path, cv::IMREAD_UNCHANGED).data);
}

BENCHMARK(BM_DecodeSource)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RectifyQuad)->Arg(1)->Arg(4)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RectifyDirectFloor)
    ->Arg(1)
    ->Arg(4)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CliManual)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliManualDirectFloor)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(BenchFolder(), ignored);
}
