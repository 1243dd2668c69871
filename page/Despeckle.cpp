#include "page/Despeckle.h"

#include <algorithm>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Rows of the page labelled at a time: the labels of a band stay in the
// processor's cache, where those of a whole page would not.
constexpr int BandRows = 256;

// Removes the specks that have pixels in rows [y0, y1). A speck of fewer than
// `least` pixels reaches at most least - 1 rows beyond them, so the band is
// labelled with that margin; a piece that the margin's edge cuts reaches
// further and is no speck.
void DespeckleBand(cv::Mat& ink, int least, int y0, int y1) {
    const int margin = least - 1;
    const int top = std::max(0, y0 - margin);
    const int bottom = std::min(ink.rows, y1 + margin);
    const cv::Mat band = ink.rowRange(top, bottom);
    // The labels alone, with the areas counted here: the library's statistics
    // take several times as long, for boxes and centres of the paper too.
    cv::Mat labels;
    const int count = cv::connectedComponents(band, labels, 8, CV_32S);
    std::vector<int> area(static_cast<std::size_t>(count), 0);
    for (int y = 0; y < band.rows; ++y) {
        const int* label = labels.ptr<int>(y);
        for (int x = 0; x < band.cols; ++x)
            ++area[static_cast<std::size_t>(label[x])];
    }
    const auto cut = [&](int row) {
        const int* label = labels.ptr<int>(row);
        for (int x = 0; x < band.cols; ++x)
            area[static_cast<std::size_t>(label[x])] = least;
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
        for (int x = 0; x < ink.cols; ++x) {
            if (speck[static_cast<std::size_t>(label[x])])
                row[x] = 0;
        }
    }
}

} // namespace

void Despeckle(cv::Mat& ink, int least) {
    CV_Assert(ink.type() == CV_8UC1);
    if (ink.empty() || least <= 1)
        return;
    // Each band reads the rows of its neighbours' margins while they may be
    // changing, so the bands run one after another; the labelling inside is
    // what takes the time.
    for (int y0 = 0; y0 < ink.rows; y0 += BandRows)
        DespeckleBand(ink, least, y0, std::min(ink.rows, y0 + BandRows));
}
