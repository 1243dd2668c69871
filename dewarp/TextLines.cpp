#include "dewarp/TextLines.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace {

// The typical height of a mark: the median height of the small components
// of `marks`, letters and parts of them.
double MarkHeight(const cv::Mat& labels, const cv::Mat& stats, int count) {
    std::vector<int> heights;
    for (int k = 1; k < count; ++k) {
        const int h = stats.at<int>(k, cv::CC_STAT_HEIGHT), w = stats.at<int>(k, cv::CC_STAT_WIDTH);
        if (h >= 3 && h < labels.rows / 20 && w < labels.cols / 10)
            heights.push_back(h);
    }
    if (heights.size() < 10)
        return 0;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

} // namespace

std::vector<TextLine> FindTextLines(const cv::Mat& page) {
    std::vector<TextLine> lines;
    if (page.empty() || page.type() != CV_8UC1 || page.cols < 64 || page.rows < 64)
        return lines;

    // Dark marks: darker than their neighbourhood by a clear step, so that
    // shading across the page and the paper's tint do not count.
    const int block = std::max(15, (std::min(page.cols, page.rows) / 24) | 1);
    cv::Mat marks;
    cv::adaptiveThreshold(page, marks, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV,
                          block, 12);
    const int margin = std::max(3, std::min(page.cols, page.rows) / 40);
    marks.rowRange(0, margin).setTo(0);
    marks.rowRange(page.rows - margin, page.rows).setTo(0);
    marks.colRange(0, margin).setTo(0);
    marks.colRange(page.cols - margin, page.cols).setTo(0);

    cv::Mat labels, stats, centroids;
    int count = cv::connectedComponentsWithStats(marks, labels, stats, centroids, 8, CV_32S);
    const double height = MarkHeight(labels, stats, count);
    if (!(height > 0))
        return lines;
    // Marks too large for letters (rules, frames, pictures) leave the blobs.
    for (int y = 0; y < labels.rows; ++y) {
        const int* label = labels.ptr<int>(y);
        uchar* mark = marks.ptr<uchar>(y);
        for (int x = 0; x < labels.cols; ++x)
            if (label[x] > 0 && stats.at<int>(label[x], cv::CC_STAT_HEIGHT) > 3 * height)
                mark[x] = 0;
    }

    // Letters and words of a line join across the gaps between them, not
    // across the space between lines.
    const int join = int(std::lround(2.5 * height)) | 1;
    cv::morphologyEx(marks, marks, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(join, 1)));
    cv::morphologyEx(marks, marks, cv::MORPH_OPEN,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 1)));
    count = cv::connectedComponentsWithStats(marks, labels, stats, centroids, 8, CV_32S);

    const double step = std::max(4.0, 2 * height);
    for (int k = 1; k < count; ++k) {
        const int left = stats.at<int>(k, cv::CC_STAT_LEFT),
                  top = stats.at<int>(k, cv::CC_STAT_TOP);
        const int w = stats.at<int>(k, cv::CC_STAT_WIDTH), h = stats.at<int>(k, cv::CC_STAT_HEIGHT);
        // A line is long, and low where it runs: a line bent across the
        // page spans more than its height, but each piece of it does not.
        if (w < 8 * height || w < page.cols / 12 || h < 0.5 * height)
            continue;
        TextLine line;
        int pieces = 0;
        for (double x0 = left; x0 + 0.5 * step <= left + w; x0 += step) {
            const int a = int(x0), b = std::min(left + w, int(x0 + step));
            double sum = 0, sumX = 0, sumY = 0;
            for (int y = top; y < top + h; ++y) {
                const int* label = labels.ptr<int>(y);
                for (int x = a; x < b; ++x)
                    if (label[x] == k)
                        sum += 1, sumX += x, sumY += y;
            }
            ++pieces;
            // Thicker than a line: two lines run together here, or a picture.
            if (sum > 0 && sum / (b - a) <= 3 * height)
                line.push_back({sumX / sum, sumY / sum});
        }
        if (3 * line.size() < 2 * std::size_t(pieces))
            continue;
        if (line.size() >= 4)
            lines.push_back(std::move(line));
    }
    return lines;
}
