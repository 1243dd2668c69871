#include "page/SauvolaInk.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Rows of the page that one integral image serves, beyond those of the
// windows reaching into it from above and below.
constexpr int BandRows = 256;

struct Band {
    const cv::Mat& grey;
    cv::Mat& ink;
    int radius;
    float k;
    float range;
};

// The threshold for the pixels [from, to) of one page row. The window's
// columns are cut at the page's edges only in the first and last `radius`
// columns; between them the fixed offsets leave a loop the compiler
// vectorises. With d = g - m (1 - k) and c = m k / range, a pixel of grey g is
// ink where d < c s: where d < 0, or else d^2 < c^2 s^2, which needs no square
// root.
template <typename Sum, bool Edge>
void ThresholdRow(const Band& band, const Sum* sum0, const Sum* sum1, const double* sq0,
                  const double* sq1, float height, const uchar* grey, uchar* ink, int from,
                  int to) {
    const int cols = band.grey.cols;
    const int radius = band.radius;
    const float paperShare = 1 - band.k;
    const float slope = band.k / band.range;
    const float inverseCount = 1 / (height * static_cast<float>(2 * radius + 1));
    for (int x = from; x < to; ++x) {
        const int left = Edge ? std::max(0, x - radius) : x - radius;
        const int right = Edge ? std::min(cols, x + radius + 1) : x + radius + 1;
        const float inverse = Edge ? 1 / (height * static_cast<float>(right - left)) : inverseCount;
        const float mean =
            static_cast<float>(sum1[right] - sum1[left] - sum0[right] + sum0[left]) * inverse;
        const float square =
            static_cast<float>(sq1[right] - sq1[left] - sq0[right] + sq0[left]) * inverse;
        const float variance = square - mean * mean;
        const float d = grey[x] - mean * paperShare;
        const float c = mean * slope;
        const bool dark = (d < 0) | (d * d < c * c * variance);
        ink[x] = dark ? 255 : 0;
    }
}

template <typename Sum>
void ThresholdBand(const Band& band, int y0, int y1, cv::Mat& sum, cv::Mat& sq) {
    const cv::Mat& grey = band.grey;
    const int radius = band.radius;
    const int top = std::max(0, y0 - radius);
    const int bottom = std::min(grey.rows, y1 + radius + 1);
    cv::integral(grey.rowRange(top, bottom), sum, sq, cv::DataType<Sum>::depth, CV_64F);

    const int cols = grey.cols;
    const int inner = std::max(0, std::min(radius, cols));
    const int innerEnd = std::max(inner, cols - radius);
    for (int y = y0; y < y1; ++y) {
        const int w0 = std::max(0, y - radius) - top;
        const int w1 = std::min(grey.rows, y + radius + 1) - top;
        const Sum* s0 = sum.ptr<Sum>(w0);
        const Sum* s1 = sum.ptr<Sum>(w1);
        const double* q0 = sq.ptr<double>(w0);
        const double* q1 = sq.ptr<double>(w1);
        const float height = static_cast<float>(w1 - w0);
        const uchar* g = grey.ptr<uchar>(y);
        uchar* out = band.ink.ptr<uchar>(y);
        ThresholdRow<Sum, true>(band, s0, s1, q0, q1, height, g, out, 0, inner);
        ThresholdRow<Sum, false>(band, s0, s1, q0, q1, height, g, out, inner, innerEnd);
        ThresholdRow<Sum, true>(band, s0, s1, q0, q1, height, g, out, std::max(inner, innerEnd),
                                cols);
    }
}

} // namespace

cv::Mat SauvolaInk(const cv::Mat& grey, int radius, double k, double range) {
    CV_Assert(grey.type() == CV_8UC1 && radius >= 0 && range > 0);
    cv::Mat ink(grey.size(), CV_8UC1);
    if (grey.empty())
        return ink;
    const Band band{grey, ink, radius, static_cast<float>(k), static_cast<float>(range)};
    // Sums of 32-bit integers while a band's total cannot overflow them.
    const double bandTotal =
        255.0 * (std::min(BandRows, grey.rows) + 2.0 * radius + 1) * (grey.cols + 1.0);
    const bool narrow = bandTotal < std::numeric_limits<int>::max();
    const int bands = (grey.rows + BandRows - 1) / BandRows;
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        cv::Mat sum, sq;
        for (int b = range.start; b < range.end; ++b) {
            const int y0 = b * BandRows;
            const int y1 = std::min(grey.rows, y0 + BandRows);
            if (narrow)
                ThresholdBand<int>(band, y0, y1, sum, sq);
            else
                ThresholdBand<double>(band, y0, y1, sum, sq);
        }
    });
    return ink;
}
