#include "page/PrintedPictures.h"

#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// The value below which `share` of `values` lie.
float Quantile(std::vector<float>& values, double share) {
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(share * (values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

// Floyd and Steinberg's error diffusion of `tone` (8 bits) inside `inside`,
// rows in alternate directions so that the error does not drift to one side.
// Pixels outside take no error and pass none on. Writes 255 into `ink` where
// a dot is black.
void Diffuse(const cv::Mat& tone, const cv::Mat& inside, cv::Mat ink) {
    const int width = tone.cols;
    std::vector<float> here(std::size_t(width + 2), 0), below(here.size(), 0);
    for (int y = 0; y < tone.rows; ++y) {
        const uchar* level = tone.ptr<uchar>(y);
        const uchar* in = inside.ptr<uchar>(y);
        uchar* out = ink.ptr<uchar>(y);
        const bool forward = y % 2 == 0;
        const int step = forward ? 1 : -1;
        std::fill(below.begin(), below.end(), 0.0f);
        for (int i = 0; i < width; ++i) {
            const int x = forward ? i : width - 1 - i;
            // The buffers are one wider on each side: x + 1 is x's place.
            const std::size_t at = std::size_t(x + 1);
            if (!in[x]) {
                here[at] = 0;
                continue;
            }
            const float value = level[x] + here[at];
            const bool black = value < 128;
            out[x] = black ? 255 : 0;
            const float error = value - (black ? 0 : 255);
            here[at + step] += error * (7.0f / 16);
            below[at - step] += error * (3.0f / 16);
            below[at] += error * (5.0f / 16);
            below[at + step] += error * (1.0f / 16);
        }
        std::swap(here, below);
    }
}

} // namespace

PrintedPictures::PrintedPictures(const PaperEstimate& paper) {
    CV_Assert(paper.Reduced().picture.channels() == 1);
    const cv::Mat reduced = paper.ReducedPictures();
    if (cv::countNonZero(reduced) == 0)
        return;
    m_around = paper.AroundPictures();
    cv::Mat closed, tone;
    paper.Closed().convertTo(closed, CV_32F);
    cv::divide(closed, m_around->Estimate(), tone);
    cv::Mat labels, stats, centroids;
    const int count =
        cv::connectedComponentsWithStats(reduced, labels, stats, centroids, 4, CV_32S);
    // The tone is read away from the border, which mixes with the paper.
    cv::Mat inner;
    cv::erode(reduced, inner, cv::Mat(), {-1, -1}, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    // The reduced page against its closing: how much darker than what lies
    // around it each point is, which lines of text make deep and a
    // photograph shallow but for its few small details.
    cv::Mat detail;
    paper.Reduced().picture.convertTo(detail, CV_32F);
    cv::divide(detail, closed, detail);
    detail = 1 - detail;
    std::vector<double> depth(std::size_t(count), 0);
    std::vector<std::vector<float>> tones{std::size_t(count)};
    for (int y = 0; y < labels.rows; ++y) {
        const int* label = labels.ptr<int>(y);
        const uchar* keep = inner.ptr<uchar>(y);
        const float* t = tone.ptr<float>(y);
        for (int x = 0; x < labels.cols; ++x) {
            if (label[x] && keep[x]) {
                tones[std::size_t(label[x])].push_back(t[x]);
                depth[std::size_t(label[x])] += detail.at<float>(y, x);
            }
        }
    }
    const ReducedPage& page = paper.Reduced();
    cv::Mat kept(reduced.size(), CV_8UC1, cv::Scalar(0));
    for (int k = 1; k < count; ++k) {
        std::vector<float>& values = tones[std::size_t(k)];
        if (values.empty() || Quantile(values, 0.9) - Quantile(values, 0.1) < LeastSpread ||
            depth[std::size_t(k)] / values.size() > MostDetail)
            continue;
        // The region is where the picture is darker than the paper; its
        // light parts (a face within dark hair) are inside its hull.
        std::vector<std::vector<cv::Point>> outlines;
        cv::findContours(labels == k, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        std::vector<cv::Point> points, hull;
        for (const auto& outline : outlines)
            points.insert(points.end(), outline.begin(), outline.end());
        cv::convexHull(points, hull);
        cv::fillConvexPoly(kept, hull, 255);
        const cv::Rect box(stats.at<int>(k, cv::CC_STAT_LEFT) * page.factor,
                           stats.at<int>(k, cv::CC_STAT_TOP) * page.factor,
                           stats.at<int>(k, cv::CC_STAT_WIDTH) * page.factor,
                           stats.at<int>(k, cv::CC_STAT_HEIGHT) * page.factor);
        m_areas.push_back(box & cv::Rect({0, 0}, page.page));
    }
    if (m_areas.empty())
        return;
    // Each reduced pixel stands for its square of page pixels; the few page
    // pixels past the last whole square belong to none.
    cv::Mat whole;
    cv::resize(kept, whole, {}, page.factor, page.factor, cv::INTER_NEAREST);
    m_mask = cv::Mat(page.page, CV_8UC1, cv::Scalar(0));
    const cv::Rect common({0, 0}, cv::Size(std::min(whole.cols, page.page.width),
                                           std::min(whole.rows, page.page.height)));
    whole(common).copyTo(m_mask(common));
}

void PrintedPictures::Dither(const cv::Mat& grey, cv::Mat& ink) const {
    CV_Assert(grey.type() == CV_8UC1 && ink.type() == CV_8UC1 && grey.size() == ink.size());
    for (const cv::Rect& area : m_areas)
        Diffuse(m_around->WhitenKeepingInk(grey, area), m_mask(area), ink(area));
}
