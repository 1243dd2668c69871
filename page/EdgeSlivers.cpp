#include "page/EdgeSlivers.h"

#include "page/PageScale.h"
#include "page/PaperEstimate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// On a colour page, a reduced pixel whose whitened channels lie this far
// apart (0 to 1) is of a colour clearly not the paper's: wood, cloth.
constexpr float ColourSpread = 0.12f;

// Whether a reduced pixel is not paper against `paper`, the estimate's level
// a sliver's depth farther in: too dark, or of another colour. The estimate
// at the edge itself is not trusted, since a wide sliver darkens it there.
bool NotPaper(const float* pixel, const float* paper, int channels) {
    if (channels == 1)
        return pixel[0] < EdgeSlivers::PaperShare * paper[0];
    float low = 1e9f, high = 0;
    for (int k = 0; k < 3; ++k) {
        const float whitened = pixel[k] / std::max(paper[k], 1.0f);
        low = std::min(low, whitened);
        high = std::max(high, whitened);
    }
    // BT.601 luma weights, as the grey conversion uses them.
    const float grey = 0.114f * pixel[0] + 0.587f * pixel[1] + 0.299f * pixel[2];
    const float paperGrey = 0.114f * paper[0] + 0.587f * paper[1] + 0.299f * paper[2];
    return grey < EdgeSlivers::PaperShare * paperGrey || high - low > ColourSpread;
}

// The paper's level a sliver's depth in from `start`: the estimate at the
// edge itself is not trusted, since a wide sliver darkens it there.
const float* PaperBeyond(const cv::Mat& estimate, cv::Point start, cv::Point step, int limit) {
    cv::Point reference = start + limit * step;
    reference.x = std::clamp(reference.x, 0, estimate.cols - 1);
    reference.y = std::clamp(reference.y, 0, estimate.rows - 1);
    return estimate.ptr<float>(reference.y) + reference.x * estimate.channels();
}

// The depth of the run of what is not paper from the edge at `start` inwards
// by `step`; 0 where there is none or where it goes on for `limit` pixels or
// more, as something larger than a sliver does.
int RunDepth(const cv::Mat& small, const float* paper, cv::Point start, cv::Point step, int limit) {
    const cv::Rect inside(0, 0, small.cols, small.rows);
    const int channels = small.channels();
    int depth = 0;
    cv::Point at = start;
    while (depth < limit && inside.contains(at) &&
           NotPaper(small.ptr<float>(at.y) + at.x * channels, paper, channels)) {
        at += step;
        ++depth;
    }
    return depth >= limit || !inside.contains(at) ? 0 : depth;
}

// One edge of the reduced page: its first position, the way along it and the
// way in.
struct Edge {
    cv::Point start, along, in;
    int length, limit;
};

// Marks the slivers of one edge in `slivers`, and the paper's level to paint
// them with in `fill`, there and one pixel beyond. A stretch of runs shorter
// than `least` along the edge is no sliver: where a shadow crosses the edge,
// the paper is darker for a short way.
void MarkEdge(const cv::Mat& small, const cv::Mat& estimate, const Edge& edge, int least,
              cv::Mat& slivers, cv::Mat& fill) {
    std::vector<int> depth(static_cast<std::size_t>(edge.length));
    for (int i = 0; i < edge.length; ++i) {
        const cv::Point start = edge.start + i * edge.along;
        depth[i] = RunDepth(small, PaperBeyond(estimate, start, edge.in, edge.limit), start,
                            edge.in, edge.limit);
    }
    const int channels = small.channels();
    for (int first = 0; first < edge.length;) {
        int end = first;
        while (end < edge.length && depth[end] > 0)
            ++end;
        if (end - first >= least) {
            for (int i = first; i < end; ++i) {
                const cv::Point start = edge.start + i * edge.along;
                const float* paper = PaperBeyond(estimate, start, edge.in, edge.limit);
                for (int k = 0; k <= depth[i]; ++k) {
                    const cv::Point p = start + k * edge.in;
                    if (k < depth[i])
                        slivers.at<uchar>(p) = 255;
                    std::copy(paper, paper + channels, fill.ptr<float>(p.y) + p.x * channels);
                }
            }
        }
        first = std::max(end, first + 1);
    }
}

// The reduced pixels of the slivers, widened by one for their soft edge, and
// in `fill` the paper's level to paint them with (32-bit floating point, the
// page's channels).
cv::Mat ReducedSlivers(const PaperEstimate& paper, cv::Mat& fill) {
    cv::Mat small;
    paper.Reduced().picture.convertTo(small, CV_32F);
    const cv::Mat& estimate = paper.Estimate();
    cv::Mat slivers = cv::Mat::zeros(small.size(), CV_8UC1);
    fill = estimate.clone();
    const int w = small.cols, h = small.rows;
    const int across = static_cast<int>(std::ceil(EdgeSlivers::DepthShare * w)) + 1;
    const int down = static_cast<int>(std::ceil(EdgeSlivers::DepthShare * h)) + 1;
    const double perMm = PageScale(paper.Reduced().page).pixelsPerMm / paper.Reduced().factor;
    const int least = std::max(2, static_cast<int>(std::lround(EdgeSlivers::LeastMm * perMm)));
    const Edge edges[] = {
        {{0, 0}, {0, 1}, {1, 0}, h, across},
        {{w - 1, 0}, {0, 1}, {-1, 0}, h, across},
        {{0, 0}, {1, 0}, {0, 1}, w, down},
        {{0, h - 1}, {1, 0}, {0, -1}, w, down},
    };
    for (const Edge& edge : edges)
        MarkEdge(small, estimate, edge, least, slivers, fill);
    if (cv::countNonZero(slivers) == 0)
        return slivers;
    cv::dilate(slivers, slivers, cv::Mat());
    return slivers;
}

// The page pixels of reduced pixel (column, row): a square of factor x
// factor, and at the right and bottom whatever the reduction left out.
cv::Rect PagePixels(int column, int row, const ReducedPage& reduced) {
    const int f = reduced.factor;
    const cv::Size small = reduced.picture.size();
    const int right = column == small.width - 1 ? reduced.page.width : (column + 1) * f;
    const int bottom = row == small.height - 1 ? reduced.page.height : (row + 1) * f;
    return {column * f, row * f, right - column * f, bottom - row * f};
}

} // namespace

cv::Mat EdgeSliverMask(const cv::Mat& page) {
    cv::Mat mask = cv::Mat::zeros(page.size(), CV_8UC1);
    if (page.empty())
        return mask;
    const PaperEstimate paper(Reduce(page));
    cv::Mat fill;
    const cv::Mat slivers = ReducedSlivers(paper, fill);
    for (int r = 0; r < slivers.rows; ++r) {
        for (int c = 0; c < slivers.cols; ++c) {
            if (slivers.at<uchar>(r, c))
                mask(PagePixels(c, r, paper.Reduced())).setTo(255);
        }
    }
    return mask;
}

cv::Mat ClearEdgeSlivers(const cv::Mat& page) {
    if (page.empty())
        return page;
    const PaperEstimate paper(Reduce(page));
    cv::Mat fill;
    const cv::Mat slivers = ReducedSlivers(paper, fill);
    if (cv::countNonZero(slivers) == 0)
        return page;
    cv::Mat cleared = page.clone();
    for (int r = 0; r < slivers.rows; ++r) {
        for (int c = 0; c < slivers.cols; ++c) {
            if (!slivers.at<uchar>(r, c))
                continue;
            const float* level = fill.ptr<float>(r) + c * fill.channels();
            cv::Scalar colour;
            for (int k = 0; k < fill.channels(); ++k)
                colour[k] = level[k];
            cleared(PagePixels(c, r, paper.Reduced())).setTo(colour);
        }
    }
    return cleared;
}
