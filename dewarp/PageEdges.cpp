#include "dewarp/PageEdges.h"

#include "sheet/SheetPicture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// The edges are followed on a reduced copy of this long side: fine enough for
// a fraction of a pixel at the sizes pages are measured at, and quick.
constexpr int FollowLongSide = 1000;

// Sides shorter than this (reduced pixels) are left straight.
constexpr double ShortestSide = 24;

// A value of `grey` (32-bit float) at a sub-pixel position, bilinear; NaN
// outside the picture.
float Sample(const cv::Mat& grey, cv::Point2d at) {
    const double x = at.x, y = at.y;
    if (!(x >= 0 && y >= 0 && x <= grey.cols - 1 && y <= grey.rows - 1))
        return std::numeric_limits<float>::quiet_NaN();
    const int x0 = std::min(int(x), grey.cols - 2 < 0 ? 0 : grey.cols - 2);
    const int y0 = std::min(int(y), grey.rows - 2 < 0 ? 0 : grey.rows - 2);
    const int x1 = std::min(x0 + 1, grey.cols - 1), y1 = std::min(y0 + 1, grey.rows - 1);
    const double fx = x - x0, fy = y - y0;
    const float* top = grey.ptr<float>(y0);
    const float* bottom = grey.ptr<float>(y1);
    return float((1 - fy) * ((1 - fx) * top[x0] + fx * top[x1]) +
                 fy * ((1 - fx) * bottom[x0] + fx * bottom[x1]));
}

// The points of one side found across it: position along the side (0 at its
// first corner, 1 at the next) and the point itself, reduced pixels.
struct EdgeSamples {
    std::vector<double> at;
    std::vector<cv::Point2d> points;
};

// Follows the paper's edge across the straight side from a to b, whose
// outward normal is `out`: at evenly spaced places along it, the strength of
// the step from paper to what lies beyond at each offset across it, and the
// one path through those offsets that is strong and changes little from place
// to place (dynamic programming). Empty when the edge does not show along most
// of the side.
EdgeSamples FollowSide(const cv::Mat& grey, cv::Point2d a, cv::Point2d b, cv::Point2d out) {
    const double length = cv::norm(b - a);
    const cv::Point2d along = (b - a) / length;
    const int count = std::clamp(int(length / 8), 16, 80);
    const int reach = std::clamp(int(std::lround(0.05 * length)), 5, 60);
    const int offsets = 2 * reach + 1;

    // Whether the paper is brighter than what lies beyond: by the mean of the
    // inner and the outer halves of the search band.
    double inner = 0, outer = 0;
    int innerCount = 0, outerCount = 0;
    std::vector<double> place(count);
    for (int i = 0; i < count; ++i) {
        place[i] = 0.06 + 0.88 * i / (count - 1);
        const cv::Point2d p = a + along * (place[i] * length);
        for (int o = 2; o <= reach; ++o) {
            const float in = Sample(grey, p - out * o), beyond = Sample(grey, p + out * o);
            if (!std::isnan(in))
                inner += in, ++innerCount;
            if (!std::isnan(beyond))
                outer += beyond, ++outerCount;
        }
    }
    if (innerCount == 0 || outerCount == 0)
        return {};
    const double sense = inner / innerCount >= outer / outerCount ? 1 : -1;

    // score[i][o]: how strongly the picture steps down outwards (or up, for a
    // darker paper) at offset o - reach, in grey levels per pixel.
    std::vector<float> score(std::size_t(count) * offsets, 0.f);
    for (int i = 0; i < count; ++i) {
        const cv::Point2d p = a + along * (place[i] * length);
        for (int o = 0; o < offsets; ++o) {
            const double offset = o - reach;
            const float before = Sample(grey, p + out * (offset - 1));
            const float after = Sample(grey, p + out * (offset + 1));
            if (!std::isnan(before) && !std::isnan(after))
                score[i * offsets + o] = float(std::max(0.0, sense * (before - after) / 2));
        }
    }

    // The best path: a step of a pixel between neighbouring places costs as
    // much as a pixel of edge strength; farther steps are not taken.
    const double spacing = 0.88 * length / (count - 1);
    const int stride = std::max(1, int(std::lround(0.3 * spacing)));
    std::vector<float> total(score.begin(), score.begin() + offsets);
    std::vector<int> from(std::size_t(count) * offsets, 0);
    for (int i = 1; i < count; ++i) {
        std::vector<float> next(offsets, -std::numeric_limits<float>::infinity());
        for (int o = 0; o < offsets; ++o) {
            for (int p = std::max(0, o - stride); p <= std::min(offsets - 1, o + stride); ++p) {
                const float value = total[p] - 1.0f * std::abs(o - p);
                if (value > next[o])
                    next[o] = value, from[i * offsets + o] = p;
            }
            next[o] += score[i * offsets + o];
        }
        total = std::move(next);
    }
    std::vector<int> path(count);
    path[count - 1] = int(std::max_element(total.begin(), total.end()) - total.begin());
    for (int i = count - 1; i > 0; --i)
        path[i - 1] = from[i * offsets + path[i]];

    // Places where the edge shows weakly are left out; too few that show, and
    // the side is not followed.
    std::vector<float> strengths(count);
    for (int i = 0; i < count; ++i)
        strengths[i] = score[i * offsets + path[i]];
    std::vector<float> sorted = strengths;
    std::nth_element(sorted.begin(), sorted.begin() + count / 2, sorted.end());
    const float weak = std::max(3.0f, 0.35f * sorted[count / 2]);
    EdgeSamples samples;
    for (int i = 0; i < count; ++i) {
        if (strengths[i] < weak)
            continue;
        const int o = path[i];
        double offset = o - reach;
        if (o > 0 && o + 1 < offsets) {
            // The step's peak between offsets, from a parabola through three.
            const double l = score[i * offsets + o - 1], c = score[i * offsets + o],
                         r = score[i * offsets + o + 1];
            const double curvature = l - 2 * c + r;
            if (curvature < 0)
                offset += std::clamp(0.5 * (l - r) / curvature, -0.5, 0.5);
        }
        samples.at.push_back(place[i]);
        samples.points.push_back(a + along * (place[i] * length) + out * offset);
    }
    if (samples.at.size() < std::size_t(0.6 * count))
        return {};

    // A lone place that jumps off its neighbours is a mark near the edge, not
    // the edge: each offset is replaced by the median of five around it.
    std::vector<double> across(samples.points.size());
    for (std::size_t i = 0; i < across.size(); ++i)
        across[i] = (samples.points[i] - a).dot(out);
    for (std::size_t i = 0; i < across.size(); ++i) {
        const std::size_t lo = i < 2 ? 0 : i - 2, hi = std::min(across.size(), i + 3);
        std::vector<double> window(across.begin() + lo, across.begin() + hi);
        std::nth_element(window.begin(), window.begin() + window.size() / 2, window.end());
        const cv::Point2d foot = a + along * (samples.at[i] * length);
        samples.points[i] = foot + out * window[window.size() / 2];
    }
    return samples;
}

// The straight line through points (at least two), as a point and a unit
// direction.
void LineThrough(const std::vector<cv::Point2d>& points, cv::Point2d& point,
                 cv::Point2d& direction) {
    cv::Vec4d line;
    std::vector<cv::Point2f> floats(points.begin(), points.end());
    cv::fitLine(floats, line, cv::DIST_L2, 0, 0.01, 0.01);
    direction = {line[0], line[1]};
    point = {line[2], line[3]};
}

// Where the line through the last points of one side meets the line through
// the first points of the next; false when they are nearly parallel.
bool EndsMeet(const std::vector<cv::Point2d>& before, const std::vector<cv::Point2d>& after,
              cv::Point2d& where) {
    const std::size_t n = std::min<std::size_t>(6, std::min(before.size(), after.size()));
    if (n < 2)
        return false;
    cv::Point2d p, u, q, v;
    LineThrough({before.end() - n, before.end()}, p, u);
    LineThrough({after.begin(), after.begin() + n}, q, v);
    const double cross = u.x * v.y - u.y * v.x;
    if (std::abs(cross) < 0.2)
        return false;
    const cv::Point2d w = q - p;
    where = p + u * ((w.x * v.y - w.y * v.x) / cross);
    return true;
}

} // namespace

double PageEdges::Bend() const {
    double bend = 0;
    for (const std::vector<cv::Point2d>& side : sides) {
        const cv::Point2d a = side.front(), b = side.back();
        const double length = cv::norm(b - a);
        if (length <= 0)
            continue;
        const cv::Point2d normal((a.y - b.y) / length, (b.x - a.x) / length);
        for (const cv::Point2d& p : side)
            bend = std::max(bend, std::abs((p - a).dot(normal)) / length);
    }
    return bend;
}

std::optional<PageEdges> FollowEdges(const cv::Mat& picture, const QuadF& quad,
                                     const SheetPicture* reduced) {
    for (const PointF& corner : quad.corners)
        if (!std::isfinite(corner.x) || !std::isfinite(corner.y))
            return std::nullopt;
    if (picture.empty() || picture.channels() > 4)
        return std::nullopt;

    // The finder's copy is this one where it reduced the same pixels as far.
    const bool shared = reduced && reduced->LongSide() == FollowLongSide &&
                        reduced->Source().data == picture.data &&
                        reduced->Source().size() == picture.size() &&
                        reduced->Source().type() == picture.type() &&
                        reduced->Source().step == picture.step;
    std::optional<SheetPicture> own;
    if (!shared)
        own.emplace(picture, FollowLongSide);
    const SheetPicture& sheet = shared ? *reduced : *own;
    cv::Mat grey;
    sheet.Reduced().convertTo(grey, CV_32F);
    cv::GaussianBlur(grey, grey, cv::Size(), 1.2);
    const double scale = sheet.Scale();
    const auto toReduced = [&](const PointF& p) {
        return cv::Point2d((p.x + 0.5) / scale - 0.5, (p.y + 0.5) / scale - 0.5);
    };

    std::array<cv::Point2d, 4> corners;
    cv::Point2d centre(0, 0);
    for (std::size_t k = 0; k < 4; ++k) {
        corners[k] = toReduced(quad.corners[k]);
        centre += corners[k] / 4;
    }
    std::array<EdgeSamples, 4> found;
    for (std::size_t k = 0; k < 4; ++k) {
        const cv::Point2d a = corners[k], b = corners[(k + 1) % 4];
        const double length = cv::norm(b - a);
        if (length < ShortestSide)
            return std::nullopt;
        cv::Point2d out((b.y - a.y) / length, (a.x - b.x) / length);
        if ((centre - (a + b) / 2).dot(out) > 0)
            out = -out;
        found[k] = FollowSide(grey, a, b, out);
    }

    // A corner moves to where its two followed edges meet, unless that lies
    // far from where the finder put it (the ends of an edge seen badly).
    std::array<cv::Point2d, 4> moved = corners;
    for (std::size_t k = 0; k < 4; ++k) {
        const EdgeSamples& before = found[(k + 3) % 4];
        const EdgeSamples& after = found[k];
        cv::Point2d where;
        const double nearest = std::min(cv::norm(corners[k] - corners[(k + 1) % 4]),
                                        cv::norm(corners[k] - corners[(k + 3) % 4]));
        if (!before.points.empty() && !after.points.empty() &&
            EndsMeet(before.points, after.points, where) &&
            cv::norm(where - corners[k]) < 0.04 * nearest)
            moved[k] = where;
    }

    PageEdges edges;
    edges.picture = picture.size();
    const auto toSource = [&](cv::Point2d p) { return sheet.ReducedToSource(p); };
    for (std::size_t k = 0; k < 4; ++k) {
        const cv::Point2d s = toSource(moved[k]);
        edges.corners.corners[k] = {s.x, s.y};
        std::vector<cv::Point2d>& side = edges.sides[k];
        side.push_back(s);
        for (const cv::Point2d& p : found[k].points)
            side.push_back(toSource(p));
        side.push_back(toSource(moved[(k + 1) % 4]));
        edges.followed[k] = !found[k].points.empty();
    }
    return edges;
}
