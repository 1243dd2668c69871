#include "sheet/PaperEdges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace {

// A side is looked at across this many samples along its middle, clear of
// its corners (blunt, dog-eared or covered).
constexpr int Samples = 48;
constexpr double EndSkip = 0.1;
// Sides shorter than this many pixels are left as they are.
constexpr double ShortestSide = 16;
// The paper's edge is looked for inside the side, up to this share of the
// picture's shorter side (and at most SpanShare of the way to the outline's
// centre) and at least InnerFrom pixels in: a shadow or a halo is a few
// millimetres wide, a second sheet shows a little more.
constexpr double BandShare = 0.06;
constexpr double SpanShare = 0.3;
constexpr double InnerFrom = 2.5;
// What lies beyond the side is read this far outside it.
constexpr int OutsideNear = 2, OutsideFar = 6;
// A change across the side counts as an edge where it rises by this many grey
// levels over two pixels, after a light blur.
constexpr double MinimumRise = 1.5;
// A line through the edge's points lies within this many pixels of at least
// LeastShare of the samples, and turns from the side by at most MaximumTurn.
constexpr double Tolerance = 1.0;
constexpr double LeastShare = 0.6;
constexpr double MaximumTurn = 8 * std::numbers::pi / 180;
// Lines through two peaks drawn at random (from a fixed seed, so that a
// picture always gives the same outline) are tried this many times.
constexpr int Trials = 160;
// The paper's edge is a step of at least StripStep grey levels from the
// strip beyond it to the paper, with paper just inside it: the palest grey
// from InsideNear to InsideFar pixels further in (past a rule printed there)
// is at least PaperShare of the inside's level, and from FlatNear to FlatFar
// pixels in the grey varies by at most FlatShare of the step (a rule is a
// valley, not a step). At most StripPaper of the strip lies nearer the
// paper's grey than its own: a strip that holds paper is a margin.
constexpr double StripStep = 6;
constexpr int InsideNear = 2, InsideFar = 7;
constexpr double PaperShare = 0.85;
constexpr int FlatNear = 3, FlatFar = 8;
constexpr double FlatShare = 0.5;
constexpr double StripPaper = 0.15;
// A shadow or a halo is darker than the paper and than what lies beyond it,
// by ShadowStep and ShadowShare of it (the paper's own rim, a thin dark line
// on a white desk, is no shadow), but not by more than 1 - InkBeyond of it.
constexpr double ShadowStep = 4;
constexpr double ShadowShare = 0.08;
constexpr double InkBeyond = 0.4;
// A shadow darkens evenly, or fades outwards: the strip's spread between its
// quartiles is at most ShadowSpread of the step (print is not even).
constexpr double ShadowSpread = 1;
// A second sheet is pale, at least PaleShare of the paper's level, no darker
// than what lies beyond it, as even as the paper's edge is flat, and within
// SheetLevels of the paper's level: a strip much paler than the paper inside
// it is the same paper in brighter light.
constexpr double PaleShare = 0.8;
constexpr double SheetLevels = 0.15;
// Inside a second sheet's strip lies the paper that fills the outline: at
// least SheetPaper of its level, and nearer it than the strip is (a pale band
// printed along a card's edge is at the paper's level, what lies inside it is
// print).
constexpr double SheetPaper = 0.95;
// A side printed on the sheet: paper beyond a strip of ink (what lies beyond
// within FrameLevel of the paper's level, the strip below InkShare of it), or
// a margin of paper just beyond the side, paler than what lies further out by
// MarginShare of the step from there to the paper.
constexpr double FrameLevel = 0.06;
constexpr double InkShare = 0.55;
constexpr double MarginShare = 0.25;
// The level of the inside's paper: this percentile of its grey.
constexpr double LevelPercentile = 0.85;

double Sample(const cv::Mat& plane, cv::Point2d p) {
    const double x = std::clamp(p.x, 0.0, plane.cols - 1.0);
    const double y = std::clamp(p.y, 0.0, plane.rows - 1.0);
    const int x0 = std::min(static_cast<int>(x), plane.cols - 2 < 0 ? 0 : plane.cols - 2);
    const int y0 = std::min(static_cast<int>(y), plane.rows - 2 < 0 ? 0 : plane.rows - 2);
    const int x1 = std::min(x0 + 1, plane.cols - 1), y1 = std::min(y0 + 1, plane.rows - 1);
    const double fx = x - x0, fy = y - y0;
    const float* r0 = plane.ptr<float>(y0);
    const float* r1 = plane.ptr<float>(y1);
    return (1 - fy) * ((1 - fx) * r0[x0] + fx * r0[x1]) + fy * ((1 - fx) * r1[x0] + fx * r1[x1]);
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The paper's level inside the outline: a high percentile of the grey over a
// grid of its inside, clear of its sides.
double InsideLevel(const cv::Mat& plane, const std::array<cv::Point2d, 4>& c) {
    std::vector<double> grey;
    constexpr int Grid = 32;
    for (int i = 0; i < Grid; ++i) {
        for (int j = 0; j < Grid; ++j) {
            const double u = 0.1 + 0.8 * (i + 0.5) / Grid, v = 0.1 + 0.8 * (j + 0.5) / Grid;
            const cv::Point2d p =
                (1 - v) * ((1 - u) * c[0] + u * c[1]) + v * ((1 - u) * c[3] + u * c[2]);
            grey.push_back(Sample(plane, p));
        }
    }
    const auto at = grey.begin() + static_cast<std::ptrdiff_t>(LevelPercentile * (grey.size() - 1));
    std::nth_element(grey.begin(), at, grey.end());
    return *at;
}

// A straight edge inside a side: its offset from the side at each sample
// (pixels inwards), the samples that show it, and its sense (+1 brighter
// inwards).
struct InnerEdge {
    std::vector<double> offset;
    std::vector<int> shown;
    int sense = 0;
};

// The straight edges of one sense inside a side through the peaks found at
// each sample (offsets, by sample, at the shares `along` of the side's
// `length`), each shown by at least LeastShare of the samples.
std::vector<InnerEdge> StraightEdges(const std::vector<std::vector<double>>& peaks, int sense,
                                     const std::vector<double>& along, double length) {
    const int n = static_cast<int>(peaks.size());
    std::vector<InnerEdge> edges;
    std::mt19937 random(12345u + static_cast<unsigned>(sense + 1));
    std::vector<std::pair<int, double>> points;
    for (int j = 0; j < n; ++j)
        for (double o : peaks[j])
            points.emplace_back(j, o);
    if (points.size() < 2)
        return edges;
    const double turn = std::tan(MaximumTurn) * length;
    std::uniform_int_distribution<std::size_t> pick(0, points.size() - 1);
    for (int trial = 0; trial < Trials; ++trial) {
        const auto [j, oj] = points[pick(random)];
        const auto [k, ok] = points[pick(random)];
        if (std::abs(along[j] - along[k]) < 0.25)
            continue;
        const double slope = (ok - oj) / (along[k] - along[j]);
        if (std::abs(slope) > turn)
            continue;
        InnerEdge edge;
        edge.sense = sense;
        edge.offset.resize(static_cast<std::size_t>(n));
        for (int s = 0; s < n; ++s) {
            const double expected = oj + slope * (along[s] - along[j]);
            edge.offset[s] = expected;
            double nearest = 1e9;
            for (double o : peaks[s])
                if (std::abs(o - expected) < std::abs(nearest - expected))
                    nearest = o;
            if (std::abs(nearest - expected) <= Tolerance) {
                edge.offset[s] = nearest;
                edge.shown.push_back(s);
            }
        }
        if (edge.shown.size() < LeastShare * n)
            continue;
        // The same edge as one kept already keeps the better shown of the two.
        const double middle = edge.offset[n / 2];
        bool same = false;
        for (InnerEdge& kept : edges) {
            if (std::abs(kept.offset[n / 2] - middle) > 2 * Tolerance)
                continue;
            same = true;
            if (edge.shown.size() > kept.shown.size())
                kept = edge;
        }
        if (!same)
            edges.push_back(std::move(edge));
    }
    return edges;
}

// What lies either side of an inner edge, as medians over the samples that
// show it: the strip between the side and the edge, the paper just inside the
// edge, and what lies beyond the side.
struct StripLook {
    double strip = 0;        // the strip's grey
    double stripSpread = 0;  // between its quartiles
    double stripPaper = 0;   // the share of it nearer the inside's grey than its own
    double inside = 0;       // the palest grey just inside the edge
    double insideSpread = 0; // from its darkest to its palest a little further in
    double beyond = 0;       // the grey beyond the side
    double margin = 0;       // the palest grey just beyond the side
};

StripLook Look(const InnerEdge& edge, const std::vector<std::vector<double>>& across) {
    std::vector<double> strip, stripSpread, inside, insideSpread, beyond, margin;
    std::vector<std::vector<double>> strips;
    for (int s : edge.shown) {
        const std::vector<double>& grey = across[static_cast<std::size_t>(s)];
        const auto g = [&](double o) {
            const double i = std::clamp(o + OutsideFar, 0.0, grey.size() - 1.0);
            const auto lo = static_cast<std::size_t>(i);
            const std::size_t hi = std::min(lo + 1, grey.size() - 1);
            return grey[lo] + (i - lo) * (grey[hi] - grey[lo]);
        };
        const double c = edge.offset[static_cast<std::size_t>(s)];
        std::vector<double> between;
        for (double o = 1.5; o <= std::max(1.5, c - 1.5); o += 1)
            between.push_back(g(o));
        // The strip's spread between its quartiles: its ends lie on the
        // blurred edges either side.
        std::vector<double> sorted = between;
        std::sort(sorted.begin(), sorted.end());
        stripSpread.push_back(sorted[3 * (sorted.size() - 1) / 4] -
                              sorted[(sorted.size() - 1) / 4]);
        strip.push_back(Median(between));
        strips.push_back(std::move(between));
        double paper = 0;
        for (int o = InsideNear; o <= InsideFar; ++o)
            paper = std::max(paper, g(c + o));
        inside.push_back(paper);
        double low = 255, high = 0;
        for (int o = FlatNear; o <= FlatFar; ++o) {
            low = std::min(low, g(c + o));
            high = std::max(high, g(c + o));
        }
        insideSpread.push_back(high - low);
        std::vector<double> out;
        double pale = 0;
        for (int o = 1; o <= OutsideFar; ++o) {
            if (o >= OutsideNear)
                out.push_back(g(-o));
            if (o < OutsideFar)
                pale = std::max(pale, g(-o));
        }
        beyond.push_back(Median(out));
        margin.push_back(pale);
    }
    StripLook look;
    look.strip = Median(strip);
    look.stripSpread = Median(stripSpread);
    look.inside = Median(inside);
    look.insideSpread = Median(insideSpread);
    look.beyond = Median(beyond);
    look.margin = Median(margin);
    const double step = std::abs(look.inside - look.strip);
    std::vector<double> paperShare;
    for (std::size_t n = 0; n < strips.size(); ++n) {
        const auto near = std::count_if(strips[n].begin(), strips[n].end(), [&](double v) {
            return std::abs(v - inside[n]) < 0.5 * step;
        });
        paperShare.push_back(static_cast<double>(near) / static_cast<double>(strips[n].size()));
    }
    look.stripPaper = Median(paperShare);
    return look;
}

// What an inner edge of `sense` tells of the side outside it, for paper of
// level `paper`: the paper's own edge with a shadow, a halo or a second sheet
// beyond it; a side printed on the paper (a frame, a rule up to its edge),
// inside which nothing is the paper's edge; or neither.
enum class Verdict { PaperEdge, Printed, Other };

Verdict Judge(const StripLook& look, int sense, double paper) {
    const double s = look.strip, i = look.inside, o = look.beyond;
    const double step = std::abs(i - s);
    // A step from one level to another with paper inside it, not a rule (a
    // valley) and not a strip that holds paper too (a margin, and a rule
    // printed beside it).
    if (i < PaperShare * paper || step < StripStep || look.insideSpread > FlatShare * step ||
        (i > s) != (sense > 0) || look.stripPaper > StripPaper)
        return Verdict::Other;
    // Paper beyond a dark strip, or a strip far darker than a shadow makes
    // what it falls on (ink), or a thin margin of paper just beyond the side,
    // paler than what lies further out: the side is printed on the sheet.
    if ((std::abs(o - i) <= FrameLevel * i && s < InkShare * i) || s < InkBeyond * o ||
        (i > o && look.margin >= o + MarginShare * (i - o) + StripStep))
        return Verdict::Printed;
    const bool shadow = s < i && s < std::min(o - ShadowStep, (1 - ShadowShare) * o) &&
                        look.stripSpread <= ShadowSpread * step;
    const bool underlay = s >= PaleShare * paper && s >= o && step <= SheetLevels * i &&
                          i >= SheetPaper * paper && std::abs(i - paper) < std::abs(s - paper) &&
                          look.stripSpread <= FlatShare * step;
    return shadow || underlay ? Verdict::PaperEdge : Verdict::Other;
}

// The side from a to b moved onto the paper's edge inside it, with its sense;
// nothing where the side is the paper's own edge.
std::optional<std::pair<SheetLine, bool>> PaperEdge(const cv::Mat& plane, cv::Point2d a,
                                                    cv::Point2d b, cv::Point2d centre, double paper,
                                                    double band) {
    const double length = cv::norm(b - a);
    if (!(length >= ShortestSide))
        return std::nullopt;
    const cv::Point2d along = (b - a) / length;
    cv::Point2d inward(-along.y, along.x);
    if ((centre - a).dot(inward) < 0)
        inward = -inward;
    band = std::min(band, SpanShare * std::abs((centre - a).dot(inward)));
    if (band < InnerFrom + 3)
        return std::nullopt;
    const int deepest = static_cast<int>(band) + 8;

    // The grey across the side at each sample, from OutsideFar beyond it to
    // a little past the band, a pixel apart.
    std::vector<double> at(Samples);
    std::vector<std::vector<double>> across(Samples);
    std::array<std::vector<std::vector<double>>, 2> peaks; // falling, rising inwards
    peaks.fill(std::vector<std::vector<double>>(Samples));
    for (int s = 0; s < Samples; ++s) {
        at[s] = EndSkip + (1 - 2 * EndSkip) * (s + 0.5) / Samples;
        const cv::Point2d p = a + (b - a) * at[s];
        std::vector<double>& grey = across[s];
        for (int o = -OutsideFar; o <= deepest; ++o)
            grey.push_back(Sample(plane, p + inward * o));
        const auto g = [&](int o) { return grey[static_cast<std::size_t>(o + OutsideFar)]; };
        const auto rise = [&](int o) { return g(o + 1) - g(o - 1); };
        for (int o = static_cast<int>(std::floor(InnerFrom)); o <= band; ++o) {
            const double r = rise(o);
            if (std::abs(r) < MinimumRise || std::abs(r) < std::abs(rise(o - 1)) ||
                std::abs(r) < std::abs(rise(o + 1)))
                continue;
            const double l = std::abs(rise(o - 1)), m = std::abs(r), h = std::abs(rise(o + 1));
            const double bend = l - 2 * m + h;
            const double shift = bend < 0 ? std::clamp(0.5 * (l - h) / bend, -0.5, 0.5) : 0.0;
            peaks[r > 0][static_cast<std::size_t>(s)].push_back(o + shift);
        }
    }
    // Of the straight edges inside the side, the outermost with paper inside
    // it and a strip between that is not paper.
    std::vector<InnerEdge> edges = StraightEdges(peaks[0], -1, at, length);
    for (InnerEdge& edge : StraightEdges(peaks[1], 1, at, length))
        edges.push_back(std::move(edge));
    std::sort(edges.begin(), edges.end(), [](const InnerEdge& x, const InnerEdge& y) {
        return x.offset[Samples / 2] < y.offset[Samples / 2];
    });
    for (const InnerEdge& edge : edges) {
        if (*std::min_element(edge.offset.begin(), edge.offset.end()) < InnerFrom - 1)
            continue;
        const Verdict verdict = Judge(Look(edge, across), edge.sense, paper);
        if (verdict == Verdict::Printed)
            return std::nullopt;
        if (verdict == Verdict::Other)
            continue;
        std::vector<cv::Point2d> points;
        for (int k : edge.shown)
            points.push_back(a + (b - a) * at[k] + inward * edge.offset[k]);
        return std::pair{FitLine(points, along), edge.sense > 0};
    }
    return std::nullopt;
}

} // namespace

SheetOutline OntoPaperEdges(const SheetOutline& outline, const cv::Mat& grey) {
    SheetOutline moved = outline;
    if (grey.empty())
        return moved;
    cv::Mat plane;
    grey.convertTo(plane, CV_32F);
    cv::GaussianBlur(plane, plane, cv::Size(5, 5), 1.0);
    const std::array<cv::Point2d, 4>& c = outline.corners;
    const cv::Point2d centre = (c[0] + c[1] + c[2] + c[3]) * 0.25;
    const double paper = InsideLevel(plane, c);
    const double band = BandShare * std::min(grey.cols, grey.rows);
    std::array<bool, 4> shifted{};
    for (int k = 0; k < 4; ++k) {
        const SheetLine& line = outline.lines[k];
        const SheetLine& before = outline.lines[(k + 3) % 4];
        const SheetLine& after = outline.lines[(k + 1) % 4];
        if (line.border || !line.pieces.empty() || !before.pieces.empty() || !after.pieces.empty())
            continue;
        if (auto edge = PaperEdge(plane, c[k], c[(k + 1) % 4], centre, paper, band)) {
            moved.lines[k] = edge->first;
            moved.brighterInside[k] = edge->second;
            moved.plane[k] = 0;
            shifted[k] = true;
        }
    }
    for (int k = 0; k < 4; ++k) {
        if (!shifted[k] && !shifted[(k + 3) % 4])
            continue;
        cv::Point2d where;
        if (Intersect(moved.lines[(k + 3) % 4], moved.lines[k], where))
            moved.corners[k] = where;
    }
    return moved;
}
