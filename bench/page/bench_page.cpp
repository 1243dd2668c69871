// The page filters on rendered pages with known text, spoiled as a phone
// photographs them: first a table of how well each filter restores the page
// (bw: the DIBCO F-measure and DRD against the clean page's ink, the share of
// the pencil line, the stamp and the logo kept; whiten and grey: the paper's
// mean and spread over clean paper; auto: its choice), then the time of each
// filter on an A4 page at 300 dots per inch on one core. Tables of pages
// with a printed photograph and of pages lying sideways follow the first.
//
//   bench_page [--seeds=N] [--first=S] [--size=WxH] [--harsh] [--no-table] [--save=FOLDER]
//              [--benchmark_filter=...]
#include "bench/page/PageMeasures.h"
#include "bench/page/PageRender.h"
#include "page/PageFilter.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The command line's choices: by default eight pages from seed 1, A4 at 300 dots per inch, the
// tables printed, gentle spoils, nothing saved.
struct Settings {
    int seeds = 8;
    int first = 1;
    cv::Size size{2480, 3508};
    bool table = true;
    bool harsh = false; // the harder spoils of RenderPage
    std::string save;   // a folder for the photos and the filtered pages
};

// One page's measures. Shares run from 0 to 1 and are scaled to percent only when printed. bilevel
// is bw's own report of the kind of page it gave, and chosen is auto's choice, both checked
// against the page's colour in PrintTable.
struct Row {
    Binarisation bw, despeckled, sauvola;
    double pencil = 0, stamp = 0, logo = 0;
    double labels = 0, shade = 0, desk = 0, byLogo = 0;
    bool hasDesk = false;
    Level whiten, grey;
    bool bilevel = false;
    PageFilter chosen = PageFilter::None;
};

// The plain method that bw is measured against: Sauvola's threshold on the
// photo's grey, window 51, k 0.2, range 128. Ink non-zero.
cv::Mat PlainSauvola(const cv::Mat& photo) {
    // The photo is cut to grey first: niBlackThreshold with THRESH_BINARY sets 255 where a pixel
    // is above its local threshold, which makes paper white. The result is then inverted so that
    // ink is non-zero, as the truth masks have it.
    cv::Mat grey, paper;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    cv::ximgproc::niBlackThreshold(grey, paper, 255, cv::THRESH_BINARY, 51, 0.2,
                                   cv::ximgproc::BINARIZATION_SAUVOLA, 128);
    cv::Mat ink;
    cv::bitwise_not(paper, ink);
    return ink;
}

// The pixels of an 8-bit picture whose channels differ by 40 or more.
cv::Mat Coloured(const cv::Mat& picture) {
    // A single-channel picture has no colour, so nothing in it counts as coloured.
    if (picture.channels() != 3)
        return cv::Mat::zeros(picture.size(), CV_8UC1);
    cv::Mat planes[3];
    cv::split(picture, planes);
    // The spread between a pixel's highest and lowest channel: (30, 30, 200) spreads 170 and is
    // coloured, (120, 125, 130) spreads 10 and is not. The comparison gives 255 where true and 0
    // elsewhere.
    const cv::Mat high = cv::max(cv::max(planes[0], planes[1]), planes[2]);
    const cv::Mat low = cv::min(cv::min(planes[0], planes[1]), planes[2]);
    return high - low >= 40;
}

// Runs each filter once on the same photo, including auto and bw with despeckle. It then scores
// the results against the page's truth masks and, when asked, writes the pictures out under
// `name`.
Row Measure(const RenderedPage& page, const Settings& settings, const std::string& name) {
    Row row;
    const FilteredPage bw = FilterPage(page.photo, {PageFilter::Bw, false});
    const FilteredPage despeckled = FilterPage(page.photo, {PageFilter::Bw, true});
    const FilteredPage whiten = FilterPage(page.photo, {PageFilter::Whiten, false});
    const FilteredPage grey = FilterPage(page.photo, {PageFilter::Grey, false});
    const FilteredPage chosen = FilterPage(page.photo, {PageFilter::Auto, false});

    // bw's ink is taken once and reused for every share below.
    const cv::Mat bwInk = InkOf(bw.picture);
    row.bw = MeasureBinarisation(bwInk, page.ink);
    row.despeckled = MeasureBinarisation(InkOf(despeckled.picture), page.ink);
    row.sauvola = MeasureBinarisation(PlainSauvola(page.photo), page.ink);
    row.pencil = ShareOf(bwInk, page.pencil);
    row.labels = ShareOf(bwInk, page.labels);
    row.shade = ShareOf(bwInk, page.shade);
    // Most pages have no desk sliver. There the desk share stays 0, and the table shows "-"
    // instead of a number.
    row.hasDesk = cv::countNonZero(page.desk) > 0;
    // In a colour result, a desk pixel counts as kept if it is coloured as well as if it is ink,
    // so a desk left in colour counts as not white. A single-channel result has only ink to go by.
    row.desk =
        row.hasDesk
            ? ShareOf(bw.picture.channels() == 3 ? Coloured(bw.picture) | bwInk : bwInk, page.desk)
            : 0;
    // The small black print below the logo's place should stay black, so any of it that comes out
    // coloured is counted as a fault.
    row.byLogo = ShareOf(Coloured(bw.picture), page.byLogo);
    // Channel 2 is red and channel 0 is blue in OpenCV's BGR order; the thresholds 60 and 40 match
    // the legend printed under the table.
    row.stamp = ShareOf(OfColour(bw.picture, 2, 60), page.stamp);
    row.logo = ShareOf(OfColour(bw.picture, 0, 40), page.logo);
    row.whiten = PaperLevel(whiten.picture, page.paper);
    row.grey = PaperLevel(grey.picture, page.paper);
    row.bilevel = bw.bilevel;
    row.chosen = chosen.applied;

    // Files go to `<save>/<name>-bw.png` and so on, for example `out/colour-4-bw.png`.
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
    std::printf("%sages of %dx%d; goals: bw F >= 94 %%, DRD <= 3, pencil and stamp kept; "
                "paper >= 245 with spread <= 5\n\n",
                settings.harsh ? "Harshly spoiled p" : "P", settings.size.width,
                settings.size.height);
    std::printf("%-10s %6s %5s %6s %5s %6s %5s %6s %6s %5s %6s %5s %5s %5s %11s %11s %-7s %s\n",
                "page", "bw F", "DRD", "bw+d F", "DRD", "sauv F", "DRD", "pencil", "stamp", "logo",
                "labels", "shade", "desk", "bylog", "whiten", "grey", "auto", "spoils");
    // Each worst value starts at its best possible value, so that the first page's min or max
    // replaces it: F at 100, DRD 0, kept shares 1, paper 255 with spread 0. shade, desk and byLogo
    // are worse when higher, so they keep the default 0.
    Row worst;
    worst.bw = worst.despeckled = worst.sauvola = {100, 0};
    worst.pencil = worst.stamp = worst.logo = worst.labels = 1;
    worst.whiten = worst.grey = {255, 0};
    // Only bw's and Sauvola's F and DRD are summed; the mean line prints just these.
    Row sum; // of the F-measures and DRDs, for their means
    int wrongChoices = 0, wrongKinds = 0, pages = 0;
    for (int seed = settings.first; seed < settings.first + settings.seeds; ++seed) {
        // Every third page has no colour: auto must choose grey for it.
        const bool colour = seed % 3 != 0;
        const RenderedPage page =
            RenderPage(static_cast<std::uint32_t>(seed), colour, settings.size, settings.harsh);
        const std::string name = std::string(colour ? "colour-" : "plain-") + std::to_string(seed);
        const Row row = Measure(page, settings, name);
        // For auto, whiten is right on colour pages and grey on plain ones. bw should give a
        // bilevel page just when the page has no colour.
        const PageFilter expected = colour ? PageFilter::Whiten : PageFilter::Grey;
        const bool rightChoice = row.chosen == expected;
        const bool rightKind = row.bilevel == !colour;
        wrongChoices += !rightChoice;
        wrongKinds += !rightKind;
        ++pages;
        // "-" stands in the table wherever a measure does not apply to the page. Sixteen bytes
        // hold the longest value, "100.0%".
        char stamp[16] = "-", logo[16] = "-", desk[16] = "-", byLogo[16] = "-";
        if (row.hasDesk) {
            std::snprintf(desk, sizeof desk, "%.1f%%", 100 * row.desk);
            // The worst desk share is taken only over pages that have a desk.
            worst.desk = std::max(worst.desk, row.desk);
        }
        // Stamp, logo and byLogo exist only on colour pages, so only these pages feed their worst
        // values.
        if (colour) {
            std::snprintf(stamp, sizeof stamp, "%.1f%%", 100 * row.stamp);
            std::snprintf(logo, sizeof logo, "%.1f%%", 100 * row.logo);
            worst.stamp = std::min(worst.stamp, row.stamp);
            worst.logo = std::min(worst.logo, row.logo);
            std::snprintf(byLogo, sizeof byLogo, "%.1f%%", 100 * row.byLogo);
            worst.byLogo = std::max(worst.byLogo, row.byLogo);
        }
        std::printf(
            "%-10s %6.2f %5.2f %6.2f %5.2f %6.2f %5.2f %5.1f%% %6s %5s %5.1f%% %4.1f%% %5s %5s "
            "%5.1f/%4.2f %5.1f/%4.2f %-7s %s%s\n",
            name.c_str(), row.bw.fMeasure, row.bw.drd, row.despeckled.fMeasure, row.despeckled.drd,
            row.sauvola.fMeasure, row.sauvola.drd, 100 * row.pencil, stamp, logo, 100 * row.labels,
            100 * row.shade, desk, byLogo, row.whiten.mean, row.whiten.spread, row.grey.mean,
            row.grey.spread, PageFilterName(row.chosen), rightKind ? "" : "[bw kind wrong] ",
            page.spoils.c_str());
        // Rendering and filtering each page takes a while, so each row is flushed as it is made
        // rather than held in the buffer.
        std::fflush(stdout);
        worst.bw.fMeasure = std::min(worst.bw.fMeasure, row.bw.fMeasure);
        worst.bw.drd = std::max(worst.bw.drd, row.bw.drd);
        worst.despeckled.fMeasure = std::min(worst.despeckled.fMeasure, row.despeckled.fMeasure);
        worst.despeckled.drd = std::max(worst.despeckled.drd, row.despeckled.drd);
        worst.sauvola.fMeasure = std::min(worst.sauvola.fMeasure, row.sauvola.fMeasure);
        worst.sauvola.drd = std::max(worst.sauvola.drd, row.sauvola.drd);
        sum.bw.fMeasure += row.bw.fMeasure;
        sum.bw.drd += row.bw.drd;
        sum.sauvola.fMeasure += row.sauvola.fMeasure;
        sum.sauvola.drd += row.sauvola.drd;
        worst.pencil = std::min(worst.pencil, row.pencil);
        worst.labels = std::min(worst.labels, row.labels);
        worst.shade = std::max(worst.shade, row.shade);
        worst.whiten.mean = std::min(worst.whiten.mean, row.whiten.mean);
        worst.whiten.spread = std::max(worst.whiten.spread, row.whiten.spread);
        worst.grey.mean = std::min(worst.grey.mean, row.grey.mean);
        worst.grey.spread = std::max(worst.grey.spread, row.grey.spread);
    }
    // Guards the means against a division by zero when --seeds is 0 or negative.
    const double count = std::max(1, pages);
    std::printf("%-10s %6.2f %5.2f %6s %5s %6.2f %5.2f\n", "mean", sum.bw.fMeasure / count,
                sum.bw.drd / count, "", "", sum.sauvola.fMeasure / count, sum.sauvola.drd / count);
    // The worst row ends with how many of auto's choices were right out of the pages measured.
    std::printf("%-10s %6.2f %5.2f %6.2f %5.2f %6.2f %5.2f %5.1f%% %5.1f%% %4.1f%% %5.1f%% %4.1f%% "
                "%4.1f%% %4.1f%% %5.1f/%4.2f %5.1f/%4.2f %d/%d right\n\n",
                "worst", worst.bw.fMeasure, worst.bw.drd, worst.despeckled.fMeasure,
                worst.despeckled.drd, worst.sauvola.fMeasure, worst.sauvola.drd, 100 * worst.pencil,
                100 * worst.stamp, 100 * worst.logo, 100 * worst.labels, 100 * worst.shade,
                100 * worst.desk, 100 * worst.byLogo, worst.whiten.mean, worst.whiten.spread,
                worst.grey.mean, worst.grey.spread, pages - wrongChoices, pages);
    std::printf(
        "bw F, DRD: F-measure (%%) and DRD against the clean page's ink (every mark covering half\n"
        "  a pixel; ink in the result: any channel below 128); bw+d: the same with despeckle\n"
        "sauv F, DRD: the same for plain Sauvola on the photo's grey (window 51, k 0.2)\n"
        "pencil: share of the pencil line black in bw; stamp, logo: share of the stamp red and\n"
        "  of the logo and signature blue in bw (that channel above both others by 60, 40)\n"
        "labels: share of the grey labels black in bw; shade: share of the shaded cells' paper\n"
        "  black in bw; desk: share of the desk sliver not white in bw; bylog: share of the small\n"
        "  black print below the logo in colour in bw (channels 40 or more apart)\n"
        "whiten, grey: mean/spread of the paper's grey, 0.3 mm or more from any mark\n"
        "auto: its choice; whiten is right for colour pages, grey for plain ones\n\n");
    // Only printed when bw gave the wrong kind at least once.
    if (wrongKinds)
        std::printf("bw gave the wrong kind of page (bilevel or colour) %d times\n\n", wrongKinds);
}

// The mean difference (0 to 255) between the means of a filtered page's
// grey and of the printed tones over squares of 2 mm inside `where`'s box,
// a millimetre in from its border: how well a picture's tones are kept.
double ToneError(const cv::Mat& filtered, const cv::Mat& tone, const cv::Mat& where) {
    // Squares of 2 mm are laid over the box in steps of 2 mm, starting a millimetre in from each
    // side, with every square ending at least a millimetre short of the far side. A millimetre is
    // the page's width over A4's 210 mm: 2480 / 210 gives 11 pixels, so the squares are 22 pixels
    // wide.
    const cv::Rect box = cv::boundingRect(where);
    const int mm = std::max(1, tone.cols / 210);
    cv::Mat grey = filtered;
    if (grey.channels() == 3)
        cv::cvtColor(filtered, grey, cv::COLOR_BGR2GRAY);
    double sum = 0;
    int count = 0;
    for (int y = box.y + mm; y + 2 * mm <= box.br().y - mm; y += 2 * mm)
        for (int x = box.x + mm; x + 2 * mm <= box.br().x - mm; x += 2 * mm, ++count) {
            const cv::Rect square(x, y, 2 * mm, 2 * mm);
            sum += std::abs(cv::mean(grey(square))[0] - cv::mean(tone(square))[0]);
        }
    // A box too small to hold one square, or an empty mask, gives 0.
    return count ? sum / count : 0;
}

// Pages with a printed photograph and a large shaded box of text; then
// RenderPage's pages lying sideways, filtered so and turned back.
void PrintPicturesAndSideways(const Settings& settings) {
    std::printf("Pages with a printed photograph and a shaded box of text, %dx%d\n\n",
                settings.size.width, settings.size.height);
    std::printf("%-10s %6s %5s %6s %5s %7s %7s %7s %6s %6s %6s %6s\n", "page", "bw F", "DRD",
                "sauv F", "DRD", "bw pic", "sv pic", "gr pic", "bw box", "sv box", "bw wd",
                "sv wd");
    for (int seed = settings.first; seed < settings.first + settings.seeds; ++seed) {
        const PicturePage page = RenderPicturePage(static_cast<std::uint32_t>(seed), settings.size);
        const FilteredPage bw = FilterPage(page.photo, {PageFilter::Bw, false});
        const FilteredPage grey = FilterPage(page.photo, {PageFilter::Grey, false});
        const cv::Mat bwInk = InkOf(bw.picture);
        const cv::Mat sauvola = PlainSauvola(page.photo);
        // Text is scored only outside the printed photograph, so the photograph's dark tones are
        // not counted against the text's F-measure.
        const cv::Mat outside = ~page.picture;
        const Binarisation bwText = MeasureBinarisation(bwInk & outside, page.ink);
        const Binarisation svText = MeasureBinarisation(sauvola & outside, page.ink);
        std::printf("%-10s %6.2f %5.2f %6.2f %5.2f %7.1f %7.1f %7.1f %5.1f%% %5.1f%% %5.1f%% "
                    "%5.1f%% %s\n",
                    ("picture-" + std::to_string(seed)).c_str(), bwText.fMeasure, bwText.drd,
                    svText.fMeasure, svText.drd, ToneError(bw.picture, page.tone, page.picture),
                    ToneError(~sauvola, page.tone, page.picture),
                    ToneError(grey.picture, page.tone, page.picture),
                    100 * ShareOf(bwInk, page.boxPaper), 100 * ShareOf(sauvola, page.boxPaper),
                    100 * ShareOf(bwInk, page.boxWords), 100 * ShareOf(sauvola, page.boxWords),
                    page.spoils.c_str());
        if (!settings.save.empty()) {
            const std::string stem = settings.save + "/picture-" + std::to_string(seed);
            cv::imwrite(stem + "-photo.jpg", page.photo);
            cv::imwrite(stem + "-bw.png", bw.picture);
            cv::imwrite(stem + "-sauvola.png", ~sauvola);
        }
        std::fflush(stdout);
    }
    std::printf(
        "bw F, DRD, sauv F, DRD: as above, for the text outside the photograph\n"
        "bw pic, sv pic, gr pic: the mean difference (0-255) of 2 mm squares of the photograph\n"
        "  from its printed tones, in bw, plain Sauvola and grey\n"
        "bw box, sv box: share of the shaded box's fill black; bw wd, sv wd: share of its words\n"
        "  black\n\n");

    std::printf("Pages lying sideways, filtered so and turned back\n\n");
    std::printf("%-10s %6s %5s %6s %5s %11s\n", "page", "bw F", "DRD", "up F", "DRD", "grey");
    // At most four pages are turned, however many seeds are asked for.
    for (int seed = settings.first; seed < settings.first + std::min(settings.seeds, 4); ++seed) {
        const bool colour = seed % 3 != 0;
        const RenderedPage page =
            RenderPage(static_cast<std::uint32_t>(seed), colour, settings.size, settings.harsh);
        cv::Mat sideways;
        // Odd seeds are turned clockwise and even ones anticlockwise. `back` undoes the same turn,
        // so the results line up with the upright truth masks again.
        cv::rotate(page.photo, sideways,
                   seed % 2 ? cv::ROTATE_90_CLOCKWISE : cv::ROTATE_90_COUNTERCLOCKWISE);
        const auto back = [&](const cv::Mat& turned) {
            cv::Mat upright;
            cv::rotate(turned, upright,
                       seed % 2 ? cv::ROTATE_90_COUNTERCLOCKWISE : cv::ROTATE_90_CLOCKWISE);
            return upright;
        };
        // The same page's bw result, sideways and upright, is scored against the same ink, so a
        // gap between the two shows how much bw depends on which way the page lies.
        const Binarisation turned = MeasureBinarisation(
            back(InkOf(FilterPage(sideways, {PageFilter::Bw, false}).picture)), page.ink);
        const Binarisation upright = MeasureBinarisation(
            InkOf(FilterPage(page.photo, {PageFilter::Bw, false}).picture), page.ink);
        const Level grey =
            PaperLevel(back(FilterPage(sideways, {PageFilter::Grey, false}).picture), page.paper);
        std::printf("%-10s %6.2f %5.2f %6.2f %5.2f %5.1f/%4.2f\n",
                    ("side-" + std::to_string(seed)).c_str(), turned.fMeasure, turned.drd,
                    upright.fMeasure, upright.drd, grey.mean, grey.spread);
    }
    std::printf("bw F, DRD: bw of the page lying sideways, turned back; up F, DRD: of the page\n"
                "  upright; grey: the paper's mean/spread in grey of the page lying sideways\n\n");
}

// A function-local static renders the page once, on its first use, and every benchmark then times
// the filters on that same photo. It is always seed 1 in colour at the default size, whatever
// --size or --harsh say.
const RenderedPage& TimedPage() {
    static const RenderedPage page = RenderPage(1, true);
    return page;
}

void Filter(benchmark::State& state, PageFilter filter, bool despeckle) {
    // OpenCV is held to one thread so that the times are those of one core.
    cv::setNumThreads(1);
    const cv::Mat& photo = TimedPage().photo;
    for (auto _ : state) {
        FilteredPage page = FilterPage(photo, {filter, despeckle});
        // Keeps the filtered picture from being optimised away as unused.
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

// Matches `option` as a prefix and hands back the rest of the argument, for example "--seeds=12"
// gives "12". An argument that does not start with the prefix leaves `value` untouched.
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
    // Arguments this program does not know are passed on to Google Benchmark, with argv[0] first,
    // as Initialize expects.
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
        else if (std::strcmp(argv[k], "--harsh") == 0)
            settings.harsh = true;
        else if (std::strcmp(argv[k], "--no-table") == 0)
            settings.table = false;
        else
            rest.push_back(argv[k]);
    }
    // The tables all run before any benchmark, and --no-table skips them, leaving only the
    // timings.
    if (settings.table) {
        PrintTable(settings);
        PrintPicturesAndSideways(settings);
    }

    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    // Any argument neither this program nor the benchmark library recognises ends the run with
    // exit code 1.
    if (benchmark::ReportUnrecognizedArguments(count, rest.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
