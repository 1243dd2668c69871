// The page filters on rendered pages with known text, spoiled as a phone
// photographs them: first a table of how well each filter restores the page
// (bw: the DIBCO F-measure and DRD against the clean page's ink, the share of
// the pencil line, the stamp and the logo kept; whiten and grey: the paper's
// mean and spread over clean paper; auto: its choice), then the time of each
// filter on an A4 page at 300 dots per inch on one core.
//
//   bench_page [--seeds=N] [--first=S] [--size=WxH] [--no-table] [--save=FOLDER]
//              [--benchmark_filter=...]
#include "bench/page/PageMeasures.h"
#include "bench/page/PageRender.h"
#include "page/PageFilter.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Settings {
    int seeds = 8;
    int first = 1;
    cv::Size size{2480, 3508};
    bool table = true;
    std::string save; // a folder for the photos and the filtered pages
};

struct Row {
    Binarisation bw, despeckled;
    double pencil = 0, stamp = 0, logo = 0;
    Level whiten, grey;
    bool bilevel = false;
    PageFilter chosen = PageFilter::None;
};

Row Measure(const RenderedPage& page, const Settings& settings, const std::string& name) {
    Row row;
    const FilteredPage bw = FilterPage(page.photo, {PageFilter::Bw, false});
    const FilteredPage despeckled = FilterPage(page.photo, {PageFilter::Bw, true});
    const FilteredPage whiten = FilterPage(page.photo, {PageFilter::Whiten, false});
    const FilteredPage grey = FilterPage(page.photo, {PageFilter::Grey, false});
    const FilteredPage chosen = FilterPage(page.photo, {PageFilter::Auto, false});

    const cv::Mat bwInk = InkOf(bw.picture);
    row.bw = MeasureBinarisation(bwInk, page.ink);
    row.despeckled = MeasureBinarisation(InkOf(despeckled.picture), page.ink);
    row.pencil = ShareOf(bwInk, page.pencil);
    row.stamp = ShareOf(OfColour(bw.picture, 2, 60), page.stamp);
    row.logo = ShareOf(OfColour(bw.picture, 0, 40), page.logo);
    row.whiten = PaperLevel(whiten.picture, page.paper);
    row.grey = PaperLevel(grey.picture, page.paper);
    row.bilevel = bw.bilevel;
    row.chosen = chosen.applied;

    if (!settings.save.empty()) {
        const std::string stem = settings.save + "/" + name;
        cv::imwrite(stem + "-clean.png", page.clean);
        cv::imwrite(stem + "-photo.jpg", page.photo);
        cv::imwrite(stem + "-bw.png", bw.picture);
        cv::imwrite(stem + "-whiten.png", whiten.picture);
        cv::imwrite(stem + "-grey.png", grey.picture);
    }
    return row;
}

void PrintTable(const Settings& settings) {
    std::printf("Pages of %dx%d; goals: bw F >= 94 %%, DRD <= 3, pencil and stamp kept; "
                "paper >= 245 with spread <= 5\n\n",
                settings.size.width, settings.size.height);
    std::printf("%-10s %6s %5s %6s %5s %6s %6s %5s %11s %11s %-7s %s\n", "page", "bw F", "DRD",
                "bw+d F", "DRD", "pencil", "stamp", "logo", "whiten", "grey", "auto", "spoils");
    Row worst;
    worst.bw = worst.despeckled = {100, 0};
    worst.pencil = worst.stamp = worst.logo = 1;
    worst.whiten = worst.grey = {255, 0};
    int wrongChoices = 0, wrongKinds = 0, pages = 0;
    for (int seed = settings.first; seed < settings.first + settings.seeds; ++seed) {
        // Every third page has no colour: auto must choose grey for it.
        const bool colour = seed % 3 != 0;
        const RenderedPage page =
            RenderPage(static_cast<std::uint32_t>(seed), colour, settings.size);
        const std::string name = std::string(colour ? "colour-" : "plain-") + std::to_string(seed);
        const Row row = Measure(page, settings, name);
        const PageFilter expected = colour ? PageFilter::Whiten : PageFilter::Grey;
        const bool rightChoice = row.chosen == expected;
        const bool rightKind = row.bilevel == !colour;
        wrongChoices += !rightChoice;
        wrongKinds += !rightKind;
        ++pages;
        char stamp[16] = "-", logo[16] = "-";
        if (colour) {
            std::snprintf(stamp, sizeof stamp, "%.1f%%", 100 * row.stamp);
            std::snprintf(logo, sizeof logo, "%.1f%%", 100 * row.logo);
            worst.stamp = std::min(worst.stamp, row.stamp);
            worst.logo = std::min(worst.logo, row.logo);
        }
        std::printf(
            "%-10s %6.2f %5.2f %6.2f %5.2f %5.1f%% %6s %5s %5.1f/%4.2f %5.1f/%4.2f %-7s %s%s\n",
            name.c_str(), row.bw.fMeasure, row.bw.drd, row.despeckled.fMeasure, row.despeckled.drd,
            100 * row.pencil, stamp, logo, row.whiten.mean, row.whiten.spread, row.grey.mean,
            row.grey.spread, PageFilterName(row.chosen), rightKind ? "" : "[bw kind wrong] ",
            page.spoils.c_str());
        std::fflush(stdout);
        worst.bw.fMeasure = std::min(worst.bw.fMeasure, row.bw.fMeasure);
        worst.bw.drd = std::max(worst.bw.drd, row.bw.drd);
        worst.despeckled.fMeasure = std::min(worst.despeckled.fMeasure, row.despeckled.fMeasure);
        worst.despeckled.drd = std::max(worst.despeckled.drd, row.despeckled.drd);
        worst.pencil = std::min(worst.pencil, row.pencil);
        worst.whiten.mean = std::min(worst.whiten.mean, row.whiten.mean);
        worst.whiten.spread = std::max(worst.whiten.spread, row.whiten.spread);
        worst.grey.mean = std::min(worst.grey.mean, row.grey.mean);
        worst.grey.spread = std::max(worst.grey.spread, row.grey.spread);
    }
    std::printf("%-10s %6.2f %5.2f %6.2f %5.2f %5.1f%% %5.1f%% %4.1f%% %5.1f/%4.2f %5.1f/%4.2f "
                "%d/%d right\n\n",
                "worst", worst.bw.fMeasure, worst.bw.drd, worst.despeckled.fMeasure,
                worst.despeckled.drd, 100 * worst.pencil, 100 * worst.stamp, 100 * worst.logo,
                worst.whiten.mean, worst.whiten.spread, worst.grey.mean, worst.grey.spread,
                pages - wrongChoices, pages);
    if (wrongKinds)
        std::printf("bw gave the wrong kind of page (bilevel or colour) %d times\n\n", wrongKinds);
}

const RenderedPage& TimedPage() {
    static const RenderedPage page = RenderPage(1, true);
    return page;
}

void Filter(benchmark::State& state, PageFilter filter, bool despeckle) {
    cv::setNumThreads(1);
    const cv::Mat& photo = TimedPage().photo;
    for (auto _ : state) {
        FilteredPage page = FilterPage(photo, {filter, despeckle});
        benchmark::DoNotOptimize(page.picture.data);
    }
    state.SetLabel(std::to_string(photo.cols) + "x" + std::to_string(photo.rows) + " one thread");
}
// Repeated, with the least time beside the mean: on a shared machine the
// least is the filter's own cost.
void Timed(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", [](const std::vector<double>& times) {
            return *std::min_element(times.begin(), times.end());
        });
}
BENCHMARK_CAPTURE(Filter, whiten, PageFilter::Whiten, false)->Apply(Timed);
BENCHMARK_CAPTURE(Filter, grey, PageFilter::Grey, false)->Apply(Timed);
BENCHMARK_CAPTURE(Filter, bw, PageFilter::Bw, false)->Apply(Timed);
BENCHMARK_CAPTURE(Filter, bw_despeckle, PageFilter::Bw, true)->Apply(Timed);
BENCHMARK_CAPTURE(Filter, auto, PageFilter::Auto, false) -> Apply(Timed);

bool Read(const char* argument, const char* option, std::string& value) {
    const std::size_t length = std::strlen(option);
    if (std::strncmp(argument, option, length) != 0)
        return false;
    value = argument + length;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Settings settings;
    std::vector<char*> rest{argv[0]};
    for (int k = 1; k < argc; ++k) {
        std::string value;
        if (Read(argv[k], "--seeds=", value))
            settings.seeds = std::stoi(value);
        else if (Read(argv[k], "--first=", value))
            settings.first = std::stoi(value);
        else if (Read(argv[k], "--size=", value))
            std::sscanf(value.c_str(), "%dx%d", &settings.size.width, &settings.size.height);
        else if (Read(argv[k], "--save=", value))
            settings.save = value;
        else if (std::strcmp(argv[k], "--no-table") == 0)
            settings.table = false;
        else
            rest.push_back(argv[k]);
    }
    if (settings.table)
        PrintTable(settings);

    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(count, rest.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
