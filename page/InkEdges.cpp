#include "page/InkEdges.h"

#include <algorithm>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Rows of the page taken at a time: the darkest and lightest greys of a band
// stay in the processor's cache and in buffers used again for the next band.
constexpr int BandRows = 128;

} // namespace

void TrimInkEdges(cv::Mat& ink, const cv::Mat& grey, int radius, int contrast, int paper) {
    CV_Assert(ink.type() == CV_8UC1 && grey.type() == CV_8UC1 && ink.size() == grey.size());
    if (ink.empty() || radius < 1)
        return;
    const cv::Mat square =
        cv::getStructuringElement(cv::MORPH_RECT, {2 * radius + 1, 2 * radius + 1});
    const int bands = (ink.rows + BandRows - 1) / BandRows;
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        cv::Mat darkest, lightest;
        // Local copies, which the writes through `out` cannot alias.
        const int cols = ink.cols, white = paper, least = contrast;
        for (int b = range.start; b < range.end; ++b) {
            const int y0 = b * BandRows;
            const int y1 = std::min(ink.rows, y0 + BandRows);
            // A band of rows is a part of the page to the image library,
            // whose filters read the rows above and below it.
            const cv::Mat band = grey.rowRange(y0, y1);
            cv::erode(band, darkest, square, {-1, -1}, 1, cv::BORDER_REPLICATE);
            cv::dilate(band, lightest, square, {-1, -1}, 1, cv::BORDER_REPLICATE);
            for (int y = y0; y < y1; ++y) {
                const uchar* g = grey.ptr<uchar>(y);
                const uchar* low = darkest.ptr<uchar>(y - y0);
                const uchar* high = lightest.ptr<uchar>(y - y0);
                uchar* out = ink.ptr<uchar>(y);
                for (int x = 0; x < cols; ++x) {
                    const int lightest = high[x] == 255 ? white : high[x];
                    const bool edge = lightest - low[x] >= least;
                    // Twice the grey against the sum of darkest and lightest:
                    // the middle without a division.
                    const bool lighter = 2 * g[x] >= low[x] + lightest;
                    out[x] = edge & lighter ? 0 : out[x];
                }
            }
        }
    });
}
