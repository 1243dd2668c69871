#include "ocr/LineLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// The layout is read at about this resolution: a line of body text some
// ten pixels high, its ascenders a few.
constexpr double LayoutPpi = 100;
// The strips across which the profiles are taken: narrow enough that a line
// slanting by a few degrees stays within a few pixels across one.
constexpr int Strips = 6;
// The margin of the page left out: what is left of the desk, a punch hole.
constexpr double MarginShare = 0.06;

// The ink's density (0 to 1, 32-bit floats) at about LayoutPpi, the margin
// left out.
cv::Mat InkDensity(const cv::Mat& page, double ppi) {
    CV_Assert(page.type() == CV_8UC1 && ppi > 0);
    cv::Mat ink;
    cv::compare(page, 128, ink, cv::CMP_LT);
    ink.convertTo(ink, CV_32F, 1.0 / 255);
    const double scale = std::min(1.0, LayoutPpi / ppi);
    if (scale < 1)
        cv::resize(ink, ink, {}, scale, scale, cv::INTER_AREA);
    const int dx = static_cast<int>(ink.cols * MarginShare);
    const int dy = static_cast<int>(ink.rows * MarginShare);
    return ink(cv::Rect(dx, dy, ink.cols - 2 * dx, ink.rows - 2 * dy)).clone();
}

// The ink of each row of the `s`th of the vertical strips of `ink`, a column
// of 32-bit floats; empty where the strip is too narrow to tell.
cv::Mat StripProfile(const cv::Mat& ink, int s) {
    const int left = ink.cols * s / Strips, right = ink.cols * (s + 1) / Strips;
    cv::Mat profile;
    if (right - left >= 2)
        cv::reduce(ink.colRange(left, right), profile, 1, cv::REDUCE_SUM, CV_32F);
    return profile;
}

// The spread of the row profiles of vertical strips of `ink`, weighted by
// the ink in each strip.
double RowSpread(const cv::Mat& ink) {
    double spread = 0, weight = 0;
    for (int s = 0; s < Strips; ++s) {
        const cv::Mat profile = StripProfile(ink, s);
        if (profile.empty())
            continue;
        cv::Scalar mean, deviation;
        cv::meanStdDev(profile, mean, deviation);
        if (mean[0] <= 0)
            continue;
        const double mass = mean[0] * profile.rows;
        spread += deviation[0] / mean[0] * mass;
        weight += mass;
    }
    return weight > 0 ? spread / weight : 0;
}

} // namespace

LineLayout MeasureLineLayout(const cv::Mat& page, double ppi) {
    const cv::Mat ink = InkDensity(page, ppi);
    if (ink.empty())
        return {};
    return {RowSpread(ink), RowSpread(ink.t())};
}

std::optional<double> AscenderBalance(const cv::Mat& page, double ppi) {
    const cv::Mat ink = InkDensity(page, ppi);
    double above = 0, below = 0;
    int lines = 0;
    for (int s = 0; s < Strips; ++s) {
        const cv::Mat profile = StripProfile(ink, s);
        if (profile.empty())
            continue;
        const float* p = profile.ptr<float>();
        const int n = profile.rows;
        double peak = 0;
        for (int y = 0; y < n; ++y)
            peak = std::max(peak, double(p[y]));
        if (peak <= 0)
            continue;
        // A line is a run of rows with ink; its core, the rows at half its
        // own peak or more, is the band of its small letters.
        const double floor = 0.04 * peak;
        for (int y = 0; y < n;) {
            if (p[y] <= floor) {
                ++y;
                continue;
            }
            const int top = y;
            double linePeak = 0;
            while (y < n && p[y] > floor)
                linePeak = std::max(linePeak, double(p[y++]));
            const int bottom = y; // one past
            if (bottom - top < 4 || linePeak < 0.2 * peak)
                continue;
            int coreTop = top, coreBottom = bottom - 1;
            while (p[coreTop] < 0.5 * linePeak)
                ++coreTop;
            while (p[coreBottom] < 0.5 * linePeak)
                --coreBottom;
            for (int r = top; r < coreTop; ++r)
                above += p[r];
            for (int r = coreBottom + 1; r < bottom; ++r)
                below += p[r];
            ++lines;
        }
    }
    // Each line is counted once in each strip it crosses.
    if (lines < MinLines * Strips / 2 || above + below <= 0)
        return std::nullopt;
    return (above - below) / (above + below);
}

NeighbourLayout MeasureNeighbours(const cv::Mat& page, double ppi) {
    cv::Mat ink = InkDensity(page, ppi);
    ink = ink >= 0.5f;
    const double perMm = std::min(ppi, LayoutPpi) / 25.4;
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
    // Pieces the size of characters: no specks, no rules or frames.
    std::vector<cv::Point2d> pieces;
    for (int k = 1; k < count; ++k) {
        const int w = stats.at<int>(k, cv::CC_STAT_WIDTH), h = stats.at<int>(k, cv::CC_STAT_HEIGHT);
        if (stats.at<int>(k, cv::CC_STAT_AREA) >= 3 && std::max(w, h) <= 8 * perMm)
            pieces.emplace_back(centroids.at<double>(k, 0), centroids.at<double>(k, 1));
    }
    NeighbourLayout layout;
    const double reach = 10 * perMm;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        double nearest = reach * reach;
        cv::Point2d step;
        for (std::size_t j = 0; j < pieces.size(); ++j) {
            const cv::Point2d d = pieces[j] - pieces[i];
            const double distance = d.dot(d);
            if (j != i && distance < nearest) {
                nearest = distance;
                step = d;
            }
        }
        if (nearest >= reach * reach)
            continue;
        if (std::abs(step.x) > std::abs(step.y))
            ++layout.across;
        else
            ++layout.down;
    }
    return layout;
}

bool SidewaysLines(const cv::Mat& page, double ppi) {
    const LineLayout layout = MeasureLineLayout(page, ppi);
    return layout.columns > 0 && layout.columns >= SidewaysShare * layout.rows;
}

bool SidewaysCharacters(const cv::Mat& page, double ppi) {
    const NeighbourLayout neighbours = MeasureNeighbours(page, ppi);
    return neighbours.across + neighbours.down >= MinPieces &&
           neighbours.down >= NeighbourShare * neighbours.across;
}
