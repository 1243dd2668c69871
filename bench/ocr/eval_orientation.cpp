// How well the orientation search turns pages upright: each straightened,
// upright page given is made black and white as the bw filter makes it,
// turned by each quarter, and searched; a turn is right when the quarter
// turns found bring the page back upright (for a page without text, when
// none are found).
//
// build/release/bench/ocr/eval_orientation [--dpi N] [--no-text] PAGE...
//   --no-text  the pages hold no text: right is no turn at all
#include "ocr/OrientationFinder.h"
#include "page/PageFilter.h"

#include "core/ImageFile.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    double dpi = 300;
    bool noText = false;
    std::vector<std::string> pages;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--dpi" && k + 1 < argc)
            dpi = std::stod(argv[++k]);
        else if (arg == "--no-text")
            noText = true;
        else
            pages.push_back(arg);
    }
    if (pages.empty()) {
        std::cerr << "usage: eval_orientation [--dpi N] [--no-text] PAGE...\n";
        return 2;
    }
    OrientationFinder finder;
    int right = 0, all = 0;
    double totalMs = 0;
    std::printf("%-40s %6s %6s %6s %6s   (found turn / margin, per quarter turned)\n", "page",
                "0", "90", "180", "270");
    for (const std::string& path : pages) {
        const cv::Mat picture = DecodeFile(path);
        if (picture.empty()) {
            std::cerr << "cannot read " << path << '\n';
            return 1;
        }
        const cv::Mat bw = FilterPage(picture, {PageFilter::Bw, false}).picture;
        std::printf("%-40s", std::filesystem::path(path).filename().string().c_str());
        for (int turned = 0; turned < 4; ++turned) {
            const cv::Mat page = TurnedClockwise(bw, turned);
            const auto start = std::chrono::steady_clock::now();
            const TextOrientation found = finder.Find(page, dpi);
            totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                 start)
                           .count();
            const bool ok = noText ? found.quarterTurns == 0
                                   : (turned + found.quarterTurns) % 4 == 0;
            right += ok;
            ++all;
            std::printf(" %3d/%4.1f%s", found.quarterTurns * 90, found.confidence, ok ? " " : "!");
        }
        std::printf("\n");
    }
    std::printf("right %d/%d, %.0f ms per search\n", right, all, totalMs / all);
    return right == all ? 0 : 1;
}
