// Renders bent pages of every kind with their flat page known, finds and
// straightens each as `scan` does, plainly and flattened, and prints per page
// and per kind the local distortion (mean DIS flow at 620 px width) and the
// structural similarity to the flat page, with the flattening's time on one
// core; beside them the same from the page's true corners, which the finder
// does not always find. `--time` also times a 12-megapixel photo.
//
//   eval_dewarp [--seeds N] [--first S] [--save DIR] [--time]
//
// --save writes each photo, its plain and flattened pages, the flat page, and
// the page flattened from the true corners (-cflat).

#include "BentPages.h"
#include "PageDistortion.h"

#include "core/SizeMode.h"
#include "dewarp/FlattenPage.h"
#include "sheet/FindSheet.h"
#include "tests/sheet/PhotoSet.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

cv::Mat Plain(const cv::Mat& photo, const QuadF& quad, cv::Size size) {
    std::array<cv::Point2f, 4> from;
    for (std::size_t k = 0; k < 4; ++k)
        from[k] = {float(quad.corners[k].x), float(quad.corners[k].y)};
    const std::array<cv::Point2f, 4> to{cv::Point2f(0, 0), cv::Point2f(float(size.width), 0),
                                        cv::Point2f(float(size.width), float(size.height)),
                                        cv::Point2f(0, float(size.height))};
    cv::Mat transform, out;
    cv::getPerspectiveTransform(from.data(), to.data()).convertTo(transform, CV_32F);
    cv::warpPerspective(photo, out, transform, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                        cv::Scalar::all(0));
    return out;
}

struct Totals {
    int pages = 0, found = 0, flattened = 0;
    // The finder's outline against the true one, intersection over union.
    double overlap = 0;
    double plainLocal = 0, plainSsim = 0, local = 0, ssim = 0, ms = 0;
    // With the page's true corners in place of the finder's.
    double truePlain = 0, trueLocal = 0, trueSsim = 0;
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
    std::string save;
    bool time = false;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--seeds" && k + 1 < argc)
            seeds = std::atoi(argv[++k]);
        else if (arg == "--first" && k + 1 < argc)
            first = std::atoi(argv[++k]);
        else if (arg == "--save" && k + 1 < argc)
            save = argv[++k];
        else if (arg == "--time")
            time = true;
        else {
            std::fprintf(stderr,
                         "usage: eval_dewarp [--seeds N] [--first S] [--save DIR] [--time]\n");
            return 2;
        }
    }
    cv::setNumThreads(1);
    if (!save.empty())
        std::filesystem::create_directories(save);

    std::printf("%-14s %6s %8s %8s | %8s %8s %-6s %6s %7s | %8s %8s %8s\n", "page", "IoU",
                "plainLD", "plainSS", "LD", "SSIM", "by", "bend%", "ms", "cPlainLD", "cLD",
                "cSSIM");
    std::map<std::string, Totals> kinds;
    Totals bentAll;
    for (BendKind kind : BendKinds()) {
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
            std::printf(
                "%-14s %6.3f %8.2f %8.3f | %8.2f %8.3f %-6s %6.2f %7.1f | %8.2f %8.2f %8.3f\n",
                bent.name.c_str(), overlap, before.local, before.ssim, after.local, after.ssim,
                FlattenedByName(flat.by), 100 * flat.bend, ms, cPlain.local, cFlat.local,
                cFlat.ssim);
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
            }
        }
    }
    std::printf("\n%-12s %5s %6s %8s %8s | %8s %8s %9s %7s | %8s %8s %8s\n", "kind", "found", "IoU",
                "plainLD", "plainSS", "LD", "SSIM", "flattened", "ms", "cPlainLD", "cLD", "cSSIM");
    for (const auto& [name, t] : kinds) {
        const double n = std::max(1, t.found);
        std::printf(
            "%-12s %2d/%-2d %6.3f %8.2f %8.3f | %8.2f %8.3f %6d/%-2d %7.1f | %8.2f %8.2f %8.3f\n",
            name.c_str(), t.found, t.pages, t.overlap / n, t.plainLocal / n, t.plainSsim / n,
            t.local / n, t.ssim / n, t.flattened, t.found, t.ms / n, t.truePlain / n,
            t.trueLocal / n, t.trueSsim / n);
    }
    const double n = std::max(1, bentAll.found);
    std::printf("%-12s %5d %6.3f %8.2f %8.3f | %8.2f %8.3f %9s %7.1f | %8.2f %8.2f %8.3f\n",
                "all bent", bentAll.found, bentAll.overlap / n, bentAll.plainLocal / n,
                bentAll.plainSsim / n, bentAll.local / n, bentAll.ssim / n, "", bentAll.ms / n,
                bentAll.truePlain / n, bentAll.trueLocal / n, bentAll.trueSsim / n);
    std::printf("(c...: with the page's true corners in place of the finder's)\n");
    if (time)
        TimeLargePhoto();
    return 0;
}
