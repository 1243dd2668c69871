// How well the orientation search turns pages upright: each straightened,
// upright page given is made black and white as the bw filter makes it,
// turned by each quarter, and searched; a turn is right when the quarter
// turns found bring the page back upright (for a page without text, when
// none are found). A page left as it is when it should have turned is
// counted apart from one turned a wrong way, which must never happen.
// --rendered adds pages drawn here that the engine's model is often unsure
// of: handwriting-like script in wavy lines and narrow receipts.
//
// build/release/bench/ocr/eval_orientation [--dpi N] [--no-text] [--rendered] PAGE...
//   --no-text  the pages hold no text: right is no turn at all
#include "ocr/LineLayout.h"
#include "ocr/OrientationFinder.h"
#include "page/PageFilter.h"

#include "core/ImageFile.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

struct Page {
    std::string name;
    cv::Mat picture; // 8 bits, straightened and upright
    double ppi = 300;
};

std::string Word(cv::RNG& rng) {
    static const char* syllables[] = {"ta",  "ren", "mo",  "li",  "sar", "ve",  "qu",  "on",
                                      "del", "pri", "ca",  "ust", "ne",  "bo",  "fra", "gi",
                                      "ent", "ho",  "mis", "ar",  "lo",  "tem", "du",  "by"};
    std::string word;
    for (int k = rng.uniform(1, 4); k > 0; --k)
        word += syllables[rng.uniform(0, 24)];
    return word;
}

// A page of handwriting-like script at 150 pixels per inch: each word a
// little off the line and aslant, the lines a little uneven in pitch.
Page Handwriting(int seed) {
    cv::RNG rng(static_cast<std::uint64_t>(seed) * 977 + 5);
    cv::Mat page(1754, 1240, CV_8UC1, cv::Scalar(255));
    const double scale = rng.uniform(1.0, 1.5);
    const int thickness = rng.uniform(2, 4);
    int y = 160;
    const int lines = rng.uniform(8, 20);
    for (int line = 0; line < lines && y < 1600; ++line) {
        int x = 110 + rng.uniform(0, 40);
        while (x < 1050) {
            const std::string word = Word(rng);
            const cv::Size size =
                cv::getTextSize(word, cv::FONT_HERSHEY_SCRIPT_SIMPLEX, scale, thickness, nullptr);
            if (x + size.width > 1150)
                break;
            cv::Mat piece(size.height * 3, size.width + 20, CV_8UC1, cv::Scalar(0));
            cv::putText(piece, word, {10, size.height * 2}, cv::FONT_HERSHEY_SCRIPT_SIMPLEX, scale,
                        255, thickness, cv::LINE_AA);
            const cv::Mat slant = (cv::Mat_<double>(2, 3) << 1, -0.25, 0.25 * size.height * 2, 0, 1,
                                   rng.uniform(-4.0, 4.0));
            cv::warpAffine(piece, piece, slant, piece.size());
            const cv::Rect at(x, y - size.height * 2, piece.cols, piece.rows);
            if ((at & cv::Rect(0, 0, page.cols, page.rows)) == at)
                page(at).setTo(30, piece > 128);
            x += size.width + rng.uniform(18, 40);
        }
        y += static_cast<int>(60 * scale) + rng.uniform(-6, 10);
    }
    return {"handwriting-" + std::to_string(seed), page, 150};
}

// A receipt at 300 pixels per inch, 80 mm wide: a heading, items with their
// prices at the right, a total.
Page Receipt(int seed) {
    cv::RNG rng(static_cast<std::uint64_t>(seed) * 4409 + 1);
    const int items = rng.uniform(5, 16);
    cv::Mat page(500 + items * 60, 945, CV_8UC1, cv::Scalar(255));
    const int font = seed % 2 ? cv::FONT_HERSHEY_SIMPLEX : cv::FONT_HERSHEY_PLAIN;
    const double scale = font == cv::FONT_HERSHEY_PLAIN ? 2.4 : 1.1;
    cv::putText(page, "MARKET " + Word(rng), {220, 140}, font, scale * 1.4, 0, 3, cv::LINE_AA);
    int y = 260;
    for (int k = 0; k < items; ++k, y += 60) {
        std::string item = Word(rng);
        for (char& c : item)
            c = static_cast<char>(std::toupper(c));
        cv::putText(page, item, {60, y}, font, scale, 0, 2, cv::LINE_AA);
        const std::string price =
            std::to_string(rng.uniform(1, 60)) + "." + std::to_string(rng.uniform(10, 99));
        cv::putText(page, price, {720, y}, font, scale, 0, 2, cv::LINE_AA);
    }
    cv::putText(page, "TOTAL", {60, y + 60}, font, scale * 1.2, 0, 3, cv::LINE_AA);
    cv::putText(page, std::to_string(rng.uniform(20, 300)) + ".00", {700, y + 60}, font,
                scale * 1.2, 0, 3, cv::LINE_AA);
    return {"receipt-" + std::to_string(seed), page, 300};
}

} // namespace

int main(int argc, char** argv) {
    double dpi = 300;
    bool noText = false, rendered = false;
    std::vector<Page> pages;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--dpi" && k + 1 < argc)
            dpi = std::stod(argv[++k]);
        else if (arg == "--no-text")
            noText = true;
        else if (arg == "--rendered")
            rendered = true;
        else
            pages.push_back({arg, {}, 0});
    }
    for (Page& page : pages) {
        const cv::Mat picture = DecodeFile(page.name);
        if (picture.empty()) {
            std::cerr << "cannot read " << page.name << '\n';
            return 1;
        }
        page.picture = FilterPage(picture, {PageFilter::Bw, false}).picture;
        if (page.picture.channels() == 3)
            cv::cvtColor(page.picture, page.picture, cv::COLOR_BGR2GRAY);
        page.name = std::filesystem::path(page.name).filename().string();
        page.ppi = dpi;
    }
    if (rendered)
        for (int seed = 1; seed <= 6; ++seed) {
            pages.push_back(Handwriting(seed));
            pages.push_back(Receipt(seed));
        }
    if (pages.empty()) {
        std::cerr << "usage: eval_orientation [--dpi N] [--no-text] [--rendered] PAGE...\n";
        return 2;
    }
    OrientationFinder finder;
    int right = 0, unturned = 0, wrong = 0, all = 0;
    double totalMs = 0;
    std::printf("%-20s %-36s %-36s %-36s %-36s\n", "page", "0", "90", "180", "270");
    std::printf("%-20s %s\n", "",
                "(each: found turn / margin, L where by layout; rows/columns spread, pieces whose "
                "neighbour is across/down, balance)");
    for (const Page& upright : pages) {
        std::printf("%-20s", upright.name.c_str());
        for (int turned = 0; turned < 4; ++turned) {
            const cv::Mat page = TurnedClockwise(upright.picture, turned);
            const auto start = std::chrono::steady_clock::now();
            const TextOrientation found = finder.Find(page, upright.ppi);
            totalMs +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            const bool ok =
                noText ? found.quarterTurns == 0 : (turned + found.quarterTurns) % 4 == 0;
            const bool left = !ok && found.quarterTurns == 0;
            right += ok;
            unturned += left;
            wrong += !ok && !left;
            ++all;
            const LineLayout layout = MeasureLineLayout(page, upright.ppi);
            const cv::Mat across = TurnedClockwise(page, 1);
            const auto balance = AscenderBalance(across, upright.ppi);
            const NeighbourLayout neighbours = MeasureNeighbours(page, upright.ppi);
            std::printf(" %3d/%4.1f%s%s %.2f/%.2f %4d/%-4d %5.2f", found.quarterTurns * 90,
                        found.confidence, found.byLayout ? "L" : " ", ok ? " " : (left ? "-" : "!"),
                        layout.rows, layout.columns, neighbours.across, neighbours.down,
                        balance ? *balance : 0.0);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("right %d/%d, left as they were %d, turned a wrong way %d; %.0f ms per search\n",
                right, all, unturned, wrong, totalMs / all);
    std::printf("balance: AscenderBalance of the page turned a quarter clockwise (0: none)\n");
    return wrong == 0 ? 0 : 1;
}
