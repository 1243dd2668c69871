// Renders bent pages of every kind with their flat page known, finds and
// straightens each as `scan` does, plainly and flattened, and prints per page
// and per kind the local distortion (mean DIS flow at 620 px width) and the
// structural similarity to the flat page, with the flattening's time on one
// core; beside them the same from the page's true corners, which the finder
// does not always find. `--time` also times a 12-megapixel photo; `--cer`
// reads the plain and the flattened page with the text recogniser (English)
// and prints their character error rates against the page's own text.
//
//   eval_dewarp [--seeds N] [--first S] [--kind NAME] [--save DIR] [--time] [--cer]
//
// --kind takes the pages of one kind alone (curl, wave, fold3, lengthwise,
// book, flat).
//
// --save writes each photo, its plain and flattened pages, the flat page, and
// the page flattened from the true corners (-cflat); with --cer also the
// page's text and the text read from each.

#include "BentPages.h"
#include "PageDistortion.h"

#include "core/Corrector.h"
#include "core/SizeMode.h"
#include "dewarp/FlattenPage.h"
#include "ocr/Recogniser.h"
#include "page/PageFilter.h"
#include "sheet/FindSheet.h"
#include "tests/sheet/PhotoSet.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

cv::Mat Plain(const cv::Mat& photo, const QuadF& quad, cv::Size size) {
    return Straighten(photo, quad, size, size);
}

// The text with each run of white space made one space, trimmed.
std::string Words(const std::string& text) {
    std::string words;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        if (space && (words.empty() || words.back() == ' '))
            continue;
        words += space ? ' ' : c;
    }
    while (!words.empty() && words.back() == ' ')
        words.pop_back();
    return words;
}

// Characters that must be added, removed or changed to turn what was read
// into the truth (Levenshtein, by byte: the pages are ASCII), over the
// truth's length; white space counts as one space.
double CharacterErrorRate(const std::string& truth, const std::string& read) {
    const std::string a = Words(truth), b = Words(read);
    if (a.empty())
        return b.empty() ? 0 : 1;
    std::vector<std::size_t> row(b.size() + 1), next(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        next[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j)
            next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] != b[j - 1])});
        std::swap(row, next);
    }
    return double(row[b.size()]) / double(a.size());
}

// The page's text as the text layer would hold it: the page made black on
// white (the Bw filter, as a page read for its text is) and read at twice
// its size, since the renders' small print is a few pixels high where a
// phone's photo has several times the pixels. A rendered page is A4, 8.27
// inches wide.
std::string Read(Recogniser& reader, const cv::Mat& page) {
    cv::Mat larger;
    cv::resize(page, larger, {}, 2, 2, cv::INTER_CUBIC);
    const FilteredPage bw = FilterPage(larger, {PageFilter::Bw, false});
    return reader.Recognise(bw.picture, larger.cols / 8.27).text;
}

struct Totals {
    int pages = 0, found = 0, flattened = 0;
    // The finder's outline against the true one, intersection over union.
    double overlap = 0;
    double plainLocal = 0, plainSsim = 0, local = 0, ssim = 0, ms = 0;
    // With the page's true corners in place of the finder's.
    double truePlain = 0, trueLocal = 0, trueSsim = 0;
    // Character error rates of the plain and the flattened page, when read.
    double plainCer = 0, cer = 0;
};

void TimeLargePhoto() {
    const BentPage bent = RenderBentPage(BendKind::Curl, 1);
    cv::Mat large;
    cv::resize(bent.photo, large, {4000, 3000}, 0, 0, cv::INTER_LINEAR);
    Clock::time_point start = Clock::now();
    const std::optional<QuadF> quad = FindSheet(large);
    const double findMs = Ms(start);
    if (!quad) {
        std::printf("12 MP: no sheet found\n");
        return;
    }
    const cv::Size size = *TargetSize(*quad, {SizeMode::Kind::True}, large.size());
    start = Clock::now();
    const cv::Mat plain = Plain(large, *quad, size);
    const double plainMs = Ms(start);
    start = Clock::now();
    const FlatPage flat = FlattenPage(large, *quad, size, true, DewarpMode::Auto);
    const double flatMs = Ms(start);
    std::printf(
        "12 MP photo (4000x3000, page %dx%d), one core: finder %.0f ms, plain warp %.0f ms, "
        "flattening %.0f ms (%s, instead of the plain warp)\n",
        size.width, size.height, findMs, plainMs, flatMs, FlattenedByName(flat.by));
    // The same page between its true corners, where its edges leave the
    // lines bent and the text's surface is fitted.
    QuadF truth;
    for (std::size_t k = 0; k < 4; ++k)
        truth.corners[k] = {bent.corners[k].x * large.cols / bent.photo.cols,
                            bent.corners[k].y * large.rows / bent.photo.rows};
    const cv::Size trueSize = *TargetSize(truth, {SizeMode::Kind::True}, large.size());
    start = Clock::now();
    const FlatPage trueFlat = FlattenPage(large, truth, trueSize, true, DewarpMode::Auto);
    std::printf("12 MP photo, true corners: flattening %.0f ms (%s)\n", Ms(start),
                FlattenedByName(trueFlat.by));
}

} // namespace

int main(int argc, char** argv) {
    int seeds = 4, first = 1;
    std::string save, only;
    bool time = false, cer = false;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--seeds" && k + 1 < argc)
            seeds = std::atoi(argv[++k]);
        else if (arg == "--first" && k + 1 < argc)
            first = std::atoi(argv[++k]);
        else if (arg == "--kind" && k + 1 < argc)
            only = argv[++k];
        else if (arg == "--save" && k + 1 < argc)
            save = argv[++k];
        else if (arg == "--time")
            time = true;
        else if (arg == "--cer")
            cer = true;
        else {
            std::fprintf(
                stderr,
                "usage: eval_dewarp [--seeds N] [--first S] [--kind NAME] [--save DIR] [--time] "
                "[--cer]\n");
            return 2;
        }
    }
    cv::setNumThreads(1);
    if (!save.empty())
        std::filesystem::create_directories(save);

    std::unique_ptr<Recogniser> reader;
    if (cer)
        reader = std::make_unique<Recogniser>("eng");
    std::printf("%-14s %6s %8s %8s | %8s %8s %-6s %6s %7s | %8s %8s %8s | %7s %7s\n", "page", "IoU",
                "plainLD", "plainSS", "LD", "SSIM", "by", "bend%", "ms", "cPlainLD", "cLD", "cSSIM",
                "plCER%", "CER%");
    std::map<std::string, Totals> kinds;
    Totals bentAll;
    for (BendKind kind : BendKinds()) {
        if (!only.empty() && only != BendName(kind))
            continue;
        for (int seed = first; seed < first + seeds; ++seed) {
            const BentPage bent = RenderBentPage(kind, std::uint32_t(seed));
            Totals& t = kinds[BendName(kind)];
            ++t.pages;
            // The outline as the finder gives it, and the true one.
            QuadF truth;
            for (std::size_t k = 0; k < 4; ++k)
                truth.corners[k] = {bent.corners[k].x, bent.corners[k].y};
            const cv::Size trueSize = *TargetSize(truth, {SizeMode::Kind::True}, bent.photo.size());
            const FlatPage trueFlat =
                FlattenPage(bent.photo, truth, trueSize, true, DewarpMode::Auto);
            const cv::Mat truePlainPage = Plain(bent.photo, truth, trueSize);
            const PageDistortion cPlain = MeasureDistortion(bent.flat, truePlainPage);
            const PageDistortion cFlat = MeasureDistortion(
                bent.flat, trueFlat.picture.empty() ? truePlainPage : trueFlat.picture);
            const std::optional<QuadF> quad = FindSheet(bent.photo);
            if (!quad) {
                std::printf("%-14s NONE\n", bent.name.c_str());
                continue;
            }
            ++t.found;
            const cv::Size size = *TargetSize(*quad, {SizeMode::Kind::True}, bent.photo.size());
            const cv::Mat plain = Plain(bent.photo, *quad, size);
            const Clock::time_point start = Clock::now();
            const FlatPage flat = FlattenPage(bent.photo, *quad, size, true, DewarpMode::Auto);
            const double ms = Ms(start);
            const cv::Mat result = flat.picture.empty() ? plain : flat.picture;
            const PageDistortion before = MeasureDistortion(bent.flat, plain);
            const PageDistortion after = MeasureDistortion(bent.flat, result);
            const double overlap = QuadOverlap(*quad, truth);
            double plainCer = 0, flatCer = 0;
            if (reader) {
                const std::string plainText = Read(*reader, plain);
                const std::string flatText =
                    flat.picture.empty() ? plainText : Read(*reader, result);
                plainCer = CharacterErrorRate(bent.text, plainText);
                flatCer = CharacterErrorRate(bent.text, flatText);
                if (!save.empty()) {
                    std::ofstream(save + "/" + bent.name + "-text.txt") << bent.text;
                    std::ofstream(save + "/" + bent.name + "-plain.txt") << plainText;
                    std::ofstream(save + "/" + bent.name + "-flat.txt") << flatText;
                }
            }
            std::printf("%-14s %6.3f %8.2f %8.3f | %8.2f %8.3f %-6s %6.2f %7.1f | %8.2f %8.2f "
                        "%8.3f | %7.2f %7.2f\n",
                        bent.name.c_str(), overlap, before.local, before.ssim, after.local,
                        after.ssim, FlattenedByName(flat.by), 100 * flat.bend, ms, cPlain.local,
                        cFlat.local, cFlat.ssim, 100 * plainCer, 100 * flatCer);
            t.plainCer += plainCer, t.cer += flatCer;
            t.overlap += overlap;
            t.truePlain += cPlain.local, t.trueLocal += cFlat.local, t.trueSsim += cFlat.ssim;
            t.plainLocal += before.local, t.plainSsim += before.ssim;
            t.local += after.local, t.ssim += after.ssim, t.ms += ms;
            t.flattened += flat.by != FlattenedBy::None;
            if (!save.empty()) {
                cv::imwrite(save + "/" + bent.name + "-photo.jpg", bent.photo);
                cv::imwrite(save + "/" + bent.name + "-plain.jpg", plain);
                cv::imwrite(save + "/" + bent.name + "-flat.jpg", result);
                if (!trueFlat.picture.empty())
                    cv::imwrite(save + "/" + bent.name + "-cflat.jpg", trueFlat.picture);
                cv::imwrite(save + "/" + bent.name + "-truth.jpg", bent.flat);
            }
            if (kind != BendKind::Flat) {
                ++bentAll.found;
                bentAll.overlap += overlap;
                bentAll.plainLocal += before.local, bentAll.plainSsim += before.ssim;
                bentAll.local += after.local, bentAll.ssim += after.ssim, bentAll.ms += ms;
                bentAll.truePlain += cPlain.local, bentAll.trueLocal += cFlat.local,
                    bentAll.trueSsim += cFlat.ssim;
                bentAll.plainCer += plainCer, bentAll.cer += flatCer;
            }
        }
    }
    std::printf("\n%-12s %5s %6s %8s %8s | %8s %8s %9s %7s | %8s %8s %8s | %7s %7s\n", "kind",
                "found", "IoU", "plainLD", "plainSS", "LD", "SSIM", "flattened", "ms", "cPlainLD",
                "cLD", "cSSIM", "plCER%", "CER%");
    for (const auto& [name, t] : kinds) {
        const double n = std::max(1, t.found);
        std::printf("%-12s %2d/%-2d %6.3f %8.2f %8.3f | %8.2f %8.3f %6d/%-2d %7.1f | %8.2f %8.2f "
                    "%8.3f | %7.2f %7.2f\n",
                    name.c_str(), t.found, t.pages, t.overlap / n, t.plainLocal / n,
                    t.plainSsim / n, t.local / n, t.ssim / n, t.flattened, t.found, t.ms / n,
                    t.truePlain / n, t.trueLocal / n, t.trueSsim / n, 100 * t.plainCer / n,
                    100 * t.cer / n);
    }
    const double n = std::max(1, bentAll.found);
    std::printf(
        "%-12s %5d %6.3f %8.2f %8.3f | %8.2f %8.3f %9s %7.1f | %8.2f %8.2f %8.3f | %7.2f %7.2f\n",
        "all bent", bentAll.found, bentAll.overlap / n, bentAll.plainLocal / n,
        bentAll.plainSsim / n, bentAll.local / n, bentAll.ssim / n, "", bentAll.ms / n,
        bentAll.truePlain / n, bentAll.trueLocal / n, bentAll.trueSsim / n,
        100 * bentAll.plainCer / n, 100 * bentAll.cer / n);
    std::printf("(c...: with the page's true corners in place of the finder's; CER 0 unless "
                "--cer)\n");
    if (time)
        TimeLargePhoto();
    return 0;
}
