#include "sheet/PaperRegion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <opencv2/imgproc.hpp>

namespace {

// The maps are this long on their longer side: a region's look needs no
// detail finer than a few millimetres of paper.
constexpr double MapLongSide = 320;
// The brightest grey within this many reduced pixels of a point is the
// paper's level there: more than a stroke's width and the gap between two
// lines of print, less than a light's gradient.
constexpr int NearbyRadius = 6;
// A point lies at the paper's level when it is no darker than the level near
// it by this share of that level (and a few grey levels more).
constexpr double BackgroundDrop = 0.12;
constexpr double BackgroundSlack = 6;
// Paper is pale: the brightest grey near a background point is at least this
// share of the paper's level (a tablet's black frame is smooth, not paper).
constexpr double PaleShare = 0.7;
// A point is on an edge when the grey within a pixel of it spans this much.
constexpr int EdgeSpan = 14;
// An edge spans at least this many times the picture's median span.
constexpr double NoiseSpans = 3;
// The inside is measured on the outline shrunk by this share towards its
// centre, clear of its sides.
constexpr double InsideShrink = 0.05;
// The margin is what lies between the outline shrunk by InsideShrink and by this.
constexpr double MarginShrink = 0.12;
// The paper's level is this percentile of the inside's grey: print covers
// less than the rest.
constexpr double LevelPercentile = 0.85;
// The ring between two outlines starts this share outside the inner one,
// clear of its edge.
constexpr double RingGap = 0.02;

// 0 below `low`, 1 above `high`, linear between.
double Ramp(double value, double low, double high) {
    return std::clamp((value - low) / (high - low), 0.0, 1.0);
}

std::vector<cv::Point> Scaled(const std::array<cv::Point2d, 4>& corners, double grow,
                              double scale) {
    const cv::Point2d centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25;
    std::vector<cv::Point> points;
    for (const cv::Point2d& c : corners) {
        const cv::Point2d p = (centre + (c - centre) * grow) * scale;
        // Far beyond the map a corner only needs to stay beyond it.
        points.emplace_back(cvRound(std::clamp(p.x, -1e5, 1e5)),
                            cvRound(std::clamp(p.y, -1e5, 1e5)));
    }
    return points;
}

cv::Mat Mask(cv::Size size, const std::vector<cv::Point>& polygon) {
    cv::Mat mask = cv::Mat::zeros(size, CV_8U);
    cv::fillConvexPoly(mask, polygon, cv::Scalar(255));
    return mask;
}

// The level below which `share` of a histogram's `count` points lie.
int Quantile(const int (&histogram)[256], int count, double share) {
    const double wanted = share * count;
    int below = 0;
    for (int level = 0; level < 256; ++level) {
        below += histogram[level];
        if (below >= wanted)
            return level;
    }
    return 255;
}

// The grey below which `share` of the masked points lie.
double Percentile(const cv::Mat& grey, const cv::Mat& mask, double share) {
    int histogram[256] = {};
    int count = 0;
    for (int y = 0; y < grey.rows; ++y) {
        const std::uint8_t* g = grey.ptr<std::uint8_t>(y);
        const std::uint8_t* m = mask.ptr<std::uint8_t>(y);
        for (int x = 0; x < grey.cols; ++x)
            if (m[x]) {
                ++histogram[g[x]];
                ++count;
            }
    }
    return Quantile(histogram, count, share);
}

// The median of an 8-bit picture, from every few pixels.
double MedianSpan(const cv::Mat& span) {
    int histogram[256] = {};
    int count = 0;
    for (int y = 0; y < span.rows; y += 3) {
        const std::uint8_t* s = span.ptr<std::uint8_t>(y);
        for (int x = y % 3; x < span.cols; x += 3, ++count)
            ++histogram[s[x]];
    }
    return Quantile(histogram, count, 0.5);
}

} // namespace

PaperRegions::PaperRegions(const cv::Mat& grey, const std::vector<cv::Mat>& colourPlanes) {
    // Marks and the paper between them are told apart at the reduced size,
    // where the gaps between lines of print still show.
    const cv::Mat square = cv::getStructuringElement(
        cv::MORPH_RECT, cv::Size(2 * NearbyRadius + 1, 2 * NearbyRadius + 1));
    cv::Mat nearby, span;
    cv::dilate(grey, nearby, square);
    cv::blur(nearby, nearby, cv::Size(2 * NearbyRadius + 1, 2 * NearbyRadius + 1));
    cv::morphologyEx(grey, span, cv::MORPH_GRADIENT, cv::Mat());
    // Sensor noise makes spans of its own: an edge stands out of them.
    const double edge = std::max<double>(EdgeSpan, NoiseSpans * MedianSpan(span));
    cv::Mat level;
    grey.convertTo(level, CV_32F);
    cv::Mat floor;
    nearby.convertTo(floor, CV_32F, 1 - BackgroundDrop, -BackgroundSlack);
    cv::Mat background, smooth;
    cv::compare(level, floor, background, cv::CMP_GE);
    smooth = background & (span < edge);

    m_scale = std::min(1.0, MapLongSide / std::max(grey.cols, grey.rows));
    const cv::Size size(std::max(1, cvRound(grey.cols * m_scale)),
                        std::max(1, cvRound(grey.rows * m_scale)));
    const auto shrink = [&](const cv::Mat& from, cv::Mat& to, int type, double unit) {
        cv::Mat wide;
        from.convertTo(wide, type, unit);
        cv::resize(wide, to, size, 0, 0, cv::INTER_AREA);
    };
    shrink(grey, m_grey, CV_8U, 1);
    shrink(nearby, m_nearby, CV_8U, 1);
    shrink(background, m_background, CV_32F, 1.0 / 255);
    shrink(smooth, m_smooth, CV_32F, 1.0 / 255);
    if (colourPlanes.size() == 2) {
        cv::Mat distance;
        cv::magnitude(colourPlanes[0], colourPlanes[1], distance);
        cv::resize(distance, distance, size, 0, 0, cv::INTER_AREA);
        distance.convertTo(m_colour, CV_8U);
    }
}

PaperRegions::Look PaperRegions::LookAt(const cv::Mat& mask, double level) const {
    Look look;
    int colours[256] = {};
    int coloured = 0;
    for (int y = 0; y < m_grey.rows; ++y) {
        const std::uint8_t* m = mask.ptr<std::uint8_t>(y);
        const std::uint8_t* n = m_nearby.ptr<std::uint8_t>(y);
        const float* b = m_background.ptr<float>(y);
        const float* s = m_smooth.ptr<float>(y);
        const std::uint8_t* c = m_colour.empty() ? nullptr : m_colour.ptr<std::uint8_t>(y);
        for (int x = 0; x < m_grey.cols; ++x) {
            if (!m[x])
                continue;
            ++look.points;
            if (n[x] < PaleShare * level)
                continue;
            look.background += b[x];
            look.smooth += s[x];
            if (c && b[x] >= 0.5f) {
                ++colours[c[x]];
                ++coloured;
            }
        }
    }
    look.colour = coloured > 0 ? Quantile(colours, coloured, 0.5) : 0;
    return look;
}

PaperRegion PaperRegions::Measure(const std::array<cv::Point2d, 4>& corners) const {
    PaperRegion region;
    const cv::Mat inside = Mask(m_grey.size(), Scaled(corners, 1 - InsideShrink, m_scale));
    if (cv::countNonZero(inside) == 0)
        return region;
    region.level = Percentile(m_grey, inside, LevelPercentile);
    // A page may carry large pictures; its margin, just inside its edge, is
    // paper all the same.
    cv::Mat margin = inside.clone();
    margin.setTo(0, Mask(m_grey.size(), Scaled(corners, 1 - MarginShrink, m_scale)));
    const Look whole = LookAt(inside, region.level);
    const Look edge = LookAt(margin, region.level);
    region.background = std::max(whole.background / whole.points,
                                 edge.points > 0 ? edge.background / edge.points : 0.0);
    region.smooth = whole.background > 0 ? whole.smooth / whole.background : 0;
    region.colour = whole.colour;
    region.likeness = Ramp(region.background, 0.4, 0.6) * Ramp(region.smooth, 0.3, 0.5) *
                      (1 - Ramp(region.colour, 35, 60));
    return region;
}

PaperRegion PaperRegions::Ring(const std::array<cv::Point2d, 4>& outer,
                               const std::array<cv::Point2d, 4>& inner,
                               const PaperRegion& paper) const {
    cv::Mat ring = Mask(m_grey.size(), Scaled(outer, 1, m_scale));
    ring.setTo(0, Mask(m_grey.size(), Scaled(inner, 1 + RingGap, m_scale)));
    if (cv::countNonZero(ring) == 0)
        return paper;
    PaperRegion region;
    region.level = Percentile(m_grey, ring, LevelPercentile);
    const Look look = LookAt(ring, paper.level);
    region.background = look.background / look.points;
    region.colour = look.colour;
    return region;
}
