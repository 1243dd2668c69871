// The border search and the whole automatic correction, fast against the
// literal reference, on the scenes of BenchScenes.h at 1, 4 and 12
// megapixels. The literal search gets a time budget per run (environment
// ZARQUENT_LITERAL_SECONDS, 30 unless set); a run that exceeds it is reported
// as an error "not done in N s" rather than left running for hours.
#include "detect/AutoCorrect.h"
#include "bench/detect/BenchScenes.h"
#include "detect/BorderSearch.h"
#include "detect/CandidateLine.h"
#include "detect/CandidateSearch.h"
#include "core/Corrector.h"
#include "detect/DetectBorder.h"
#include "core/ImageFile.h"
#include "tests/detect/LiteralSearch.h"
#include "bench/detect/LiteralWork.h"
#include "detect/TBitmap.h"
#include "tests/support/SilentView.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <opencv2/imgcodecs.hpp>

namespace {

int LiteralSeconds() {
    const char* text = std::getenv("ZARQUENT_LITERAL_SECONDS");
    return text ? std::atoi(text) : 30;
}

void Note(benchmark::State& state, const std::optional<Quad>& quad) {
    state.counters["found"] = quad.has_value();
}

// FindBorderCorners on the bitmap as loaded from "temp.bmp" (8 bits), so that
// the conversion to one bit is timed with the search.
void Search(benchmark::State& state, Scene scene, int megapixels) {
    const TBitmap loaded(SceneBinary(scene, megapixels));
    std::optional<Quad> quad;
    for (auto _ : state) {
        state.PauseTiming();
        TBitmap bitmap = loaded;
        state.ResumeTiming();
        quad = FindBorderCorners(bitmap);
        benchmark::DoNotOptimize(quad);
    }
    Note(state, quad);
    TBitmap oneBit = loaded;
    oneBit.SetPixelFormat(TPixelFormat::pf1bit);
    state.counters["top"] = static_cast<double>(TopLines(oneBit).size());
    state.counters["left"] = static_cast<double>(LeftLines(oneBit).size());
    state.counters["right"] = static_cast<double>(RightLines(oneBit).size());
    state.counters["bottom"] = static_cast<double>(BottomLines(oneBit).size());
}

std::string NotDone() {
    return "not done in " + std::to_string(LiteralSeconds()) + " s";
}

// What a literal search that ran out of time would have needed, at the rate
// of corner tests it showed.
std::string Unfinished(const TBitmap& oneBit, const Literal::Budget& budget) {
    const double all = static_cast<double>(LiteralCornerTests(oneBit));
    const double made = static_cast<double>(budget.CornerTestsMade());
    char text[200];
    std::snprintf(text, sizeof text,
                  "%s: %.3g of %.3g corner tests made, all would take about %.3g h",
                  NotDone().c_str(), made, all, all / made * LiteralSeconds() / 3600);
    return text;
}

void LiteralSearch(benchmark::State& state, Scene scene, int megapixels) {
    const TBitmap loaded(SceneBinary(scene, megapixels));
    for (auto _ : state) {
        state.PauseTiming();
        TBitmap bitmap = loaded;
        state.ResumeTiming();
        Literal::Budget budget{std::chrono::seconds{LiteralSeconds()}};
        try {
            Note(state, Literal::FindBorderCorners(bitmap, budget));
        } catch (const Literal::Budget::Exhausted&) {
            state.PauseTiming();
            state.SkipWithError(Unfinished(bitmap, budget).c_str());
            break;
        }
    }
}

// The whole command: decode, grey, threshold, "temp.bmp" written and read
// back, the search, and the rectification with its "1.png".
void WholeAutoCorrect(benchmark::State& state, Scene scene, int megapixels) {
    const std::string& path = ScenePath(scene, megapixels);
    SilentView view;
    Corrector corrector(view, BenchFolder());
    corrector.LoadSource(path);
    for (auto _ : state)
        AutoCorrect(corrector);
}

// The same steps with the literal search in the middle.
void WholeLiteralAutoCorrect(benchmark::State& state, Scene scene, int megapixels) {
    const std::string& path = ScenePath(scene, megapixels);
    SilentView view;
    Corrector corrector(view, BenchFolder());
    corrector.LoadSource(path);
    const std::string workFile = BenchFolder() + "/temp.bmp";
    for (auto _ : state) {
        cv::imwrite(workFile, BinaryPicture(DecodeFile(path), path));
        TBitmap bitmap;
        bitmap.LoadFromFile(workFile);
        Literal::Budget budget{std::chrono::seconds{LiteralSeconds()}};
        try {
            const std::optional<Quad> quad = Literal::FindBorderCorners(bitmap, budget);
            if (quad)
                corrector.RectifyQuad(path, *quad);
        } catch (const Literal::Budget::Exhausted&) {
            state.SkipWithError(NotDone().c_str());
            break;
        }
    }
}

void Register() {
    for (const int megapixels : {1, 4, 12}) {
        for (const Scene scene : AllScenes) {
            const std::string suffix =
                std::string("/") + SceneName(scene) + "/" + std::to_string(megapixels) + "MP";
            benchmark::RegisterBenchmark(("Search" + suffix).c_str(), Search, scene, megapixels)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("LiteralSearch" + suffix).c_str(), LiteralSearch, scene,
                                         megapixels)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("AutoCorrect" + suffix).c_str(), WholeAutoCorrect, scene,
                                         megapixels)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("LiteralAutoCorrect" + suffix).c_str(),
                                         WholeLiteralAutoCorrect, scene, megapixels)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
