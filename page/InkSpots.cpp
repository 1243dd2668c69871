#include "page/InkSpots.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Calls visit(x) for each x of the row's ink, passing over paper eight
// pixels at a time: counting every pixel, the background's count would be a
// chain of increments of one number, each waiting for the one before.
template <typename Visit> void ForEachInk(const uchar* row, int cols, Visit visit) {
    int x = 0;
    for (; x + 8 <= cols; x += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, row + x, sizeof eight);
        if (eight == 0)
            continue;
        for (int k = x; k < x + 8; ++k) {
            if (row[k])
                visit(k);
        }
    }
    for (; x < cols; ++x) {
        if (row[x])
            visit(x);
    }
}

// Rows of the page labelled at a time: the labels of a band stay in the
// processor's cache, where those of a whole page would not.
constexpr int BandRows = 256;

// Removes the specks that have pixels in rows [y0, y1). A speck of fewer than
// `least` pixels reaches at most least - 1 rows beyond them, so the band is
// labelled with that margin; a piece that the margin's edge cuts reaches
// further and is no speck.
void RemoveSpotsInBand(cv::Mat& ink, int least, int y0, int y1, cv::Mat& labels) {
    const int margin = least - 1;
    const int top = std::max(0, y0 - margin);
    const int bottom = std::min(ink.rows, y1 + margin);
    const cv::Mat band = ink.rowRange(top, bottom);
    // The labels alone, with the areas counted here: the library's statistics
    // take several times as long, for boxes and centres of the paper too.
    const int count = cv::connectedComponents(band, labels, 8, CV_32S);
    std::vector<int> area(static_cast<std::size_t>(count), 0);
    for (int y = 0; y < band.rows; ++y) {
        const int* label = labels.ptr<int>(y);
        ForEachInk(band.ptr<uchar>(y), band.cols,
                   [&](int x) { ++area[static_cast<std::size_t>(label[x])]; });
    }
    const auto cut = [&](int row) {
        const int* label = labels.ptr<int>(row);
        ForEachInk(band.ptr<uchar>(row), band.cols,
                   [&](int x) { area[static_cast<std::size_t>(label[x])] = least; });
    };
    if (top > 0)
        cut(0);
    if (bottom < ink.rows)
        cut(band.rows - 1);
    std::vector<uchar> speck(area.size(), 0);
    bool any = false;
    for (std::size_t label = 1; label < area.size(); ++label) {
        speck[label] = area[label] < least;
        any = any || speck[label];
    }
    if (!any)
        return;
    for (int y = y0; y < y1; ++y) {
        const int* label = labels.ptr<int>(y - top);
        uchar* row = ink.ptr<uchar>(y);
        ForEachInk(row, ink.cols, [&](int x) {
            if (speck[static_cast<std::size_t>(label[x])])
                row[x] = 0;
        });
    }
}

} // namespace

void RemoveInkSpots(cv::Mat& ink, int least) {
    CV_Assert(ink.type() == CV_8UC1);
    if (ink.empty() || least <= 1)
        return;
    // Each band reads the rows of its neighbours' margins while they may be
    // changing, so the bands run one after another; the labelling inside is
    // what takes the time.
    cv::Mat labels; // the bands' labels, in one buffer used again
    for (int y0 = 0; y0 < ink.rows; y0 += BandRows)
        RemoveSpotsInBand(ink, least, y0, std::min(ink.rows, y0 + BandRows), labels);
}
