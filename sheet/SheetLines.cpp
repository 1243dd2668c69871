#include "sheet/SheetLines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include <opencv2/ximgproc/fast_line_detector.hpp>

namespace {

// Segments are merged when their directions differ by less than this...
constexpr double MergeAngle = 2.5 * std::numbers::pi / 180;
// ...and both ends lie this close to the line, in reduced pixels.
constexpr double MergeDistance = 2.0;
// Bins of direction (of the full turn, 5 degrees each) for finding lines to
// merge with; wider than MergeAngle.
constexpr std::size_t DirectionBins = 72;
// The pieces of a chain turn from each other by at least ChainLeastTurn (an
// edge that bends less is followed along one line) and at most ChainTurn.
// Where one ends and the next begins, both lie within ChainGap of the shorter
// piece's length (and at least ChainReach pixels) of the bend, and may
// overlap by ChainOverlap pixels.
constexpr double ChainLeastTurn = 2.5 * std::numbers::pi / 180;
constexpr double ChainTurn = 20 * std::numbers::pi / 180;
constexpr double ChainGap = 0.25;
constexpr double ChainReach = 8;
constexpr double ChainOverlap = 4;
// Each piece of a chain is at least this share of the chain's length.
constexpr double ChainShare = 0.2;

// The segments (or points) of one line, summed so that the line can be
// fitted again as each joins: weight, first and second moments of all their
// points.
// A segment enters by Simpson's rule (ends 1/6, middle 4/6 of its length),
// which is exact for moments up to the second.
class LineFit {
  public:
    void Add(cv::Point2d a, cv::Point2d b) {
        const double length = cv::norm(b - a);
        Take(a, length / 6);
        Take((a + b) * 0.5, length * 4 / 6);
        Take(b, length / 6);
        m_seen += length;
        m_weight += length * length;
    }

    // One point of weight w.
    void Take(cv::Point2d p, double w) {
        m_w += w;
        m_x += w * p.x;
        m_y += w * p.y;
        m_xx += w * p.x * p.x;
        m_xy += w * p.x * p.y;
        m_yy += w * p.y * p.y;
    }

    // The best line in the least-squares sense, directed like `sense`.
    SheetLine Line(cv::Point2d sense) const {
        const cv::Point2d mean(m_x / m_w, m_y / m_w);
        const double xx = m_xx / m_w - mean.x * mean.x;
        const double xy = m_xy / m_w - mean.x * mean.y;
        const double yy = m_yy / m_w - mean.y * mean.y;
        const double angle = 0.5 * std::atan2(2 * xy, xx - yy);
        cv::Point2d direction(std::cos(angle), std::sin(angle));
        if (direction.dot(sense) < 0)
            direction = -direction;
        return {mean, direction, m_seen, m_weight, false, 0, 0};
    }

  private:
    double m_w = 0, m_x = 0, m_y = 0, m_xx = 0, m_xy = 0, m_yy = 0;
    double m_seen = 0;
    double m_weight = 0;
};

struct Segment {
    cv::Point2d a, b;
    double Length() const { return cv::norm(b - a); }
};

bool Joins(const SheetLine& line, const Segment& s) {
    const cv::Point2d d = (s.b - s.a) / s.Length();
    // Directed: the detector turns each segment so that its brighter side is
    // on one hand, and the two edges of a thin stroke must stay apart.
    if (d.dot(line.direction) < std::cos(MergeAngle))
        return false;
    const cv::Point2d n = line.Normal();
    return std::abs((s.a - line.point).dot(n)) < MergeDistance &&
           std::abs((s.b - line.point).dot(n)) < MergeDistance;
}

} // namespace

std::vector<SheetLine> FindSheetLines(const cv::Mat& grey, double minimumLength) {
    // Canny's thresholds are low: a white sheet on a pale desk has little
    // contrast, and what is not a sheet's side fails the support test later.
    const cv::Ptr<cv::ximgproc::FastLineDetector> detector = cv::ximgproc::createFastLineDetector(
        static_cast<int>(minimumLength), 1.414213562f, 10.0, 25.0, 3, false);
    std::vector<cv::Vec4f> found;
    detector->detect(grey, found);

    std::vector<Segment> segments;
    segments.reserve(found.size());
    for (const cv::Vec4f& f : found) {
        Segment s{{f[0], f[1]}, {f[2], f[3]}};
        if (s.Length() >= minimumLength)
            segments.push_back(s);
    }
    std::sort(segments.begin(), segments.end(),
              [](const Segment& p, const Segment& q) { return p.Length() > q.Length(); });

    std::vector<LineFit> fits;
    std::vector<SheetLine> lines;
    std::vector<std::size_t> lineOf;
    lineOf.reserve(segments.size());
    // Lines by direction, so that a segment is tried only against lines of
    // about its own direction; a line stays in the bin it was begun in, and
    // merging turns it by less than a bin.
    std::array<std::vector<std::size_t>, DirectionBins> binned;
    const auto binOf = [](cv::Point2d d) {
        const double turn = (std::atan2(d.y, d.x) + std::numbers::pi) / (2 * std::numbers::pi);
        return static_cast<std::size_t>(turn * DirectionBins) % DirectionBins;
    };
    for (const Segment& s : segments) {
        const std::size_t bin = binOf(s.b - s.a);
        std::size_t k = lines.size();
        for (std::size_t near : {bin + DirectionBins - 1, bin, bin + 1}) {
            for (std::size_t candidate : binned[near % DirectionBins]) {
                if (Joins(lines[candidate], s)) {
                    k = std::min(k, candidate);
                    break;
                }
            }
        }
        const bool fresh = k == lines.size();
        if (fresh) {
            fits.emplace_back();
            lines.emplace_back();
            binned[bin].push_back(k);
        }
        const cv::Point2d sense = fresh ? (s.b - s.a) / s.Length() : lines[k].direction;
        fits[k].Add(s.a, s.b);
        lines[k] = fits[k].Line(sense);
        lineOf.push_back(k);
    }
    // The stretch each line's segments cover, on the line as finally fitted.
    for (SheetLine& line : lines) {
        line.from = std::numeric_limits<double>::max();
        line.to = std::numeric_limits<double>::lowest();
    }
    for (std::size_t i = 0; i < segments.size(); ++i) {
        SheetLine& line = lines[lineOf[i]];
        for (const cv::Point2d end : {segments[i].a, segments[i].b}) {
            line.from = std::min(line.from, line.At(end));
            line.to = std::max(line.to, line.At(end));
        }
    }
    std::sort(lines.begin(), lines.end(),
              [](const SheetLine& p, const SheetLine& q) { return p.weight > q.weight; });
    return lines;
}

SheetLine Rescaled(const SheetLine& line, double scale) {
    SheetLine mapped = line;
    // Pixel centres at whole numbers in both pictures.
    mapped.point = (line.point + cv::Point2d(0.5, 0.5)) / scale - cv::Point2d(0.5, 0.5);
    mapped.from = line.from / scale;
    mapped.to = line.to / scale;
    mapped.seen = line.seen / scale;
    mapped.weight = line.weight / (scale * scale);
    return mapped;
}

void AddLines(std::vector<SheetLine>& lines, const std::vector<SheetLine>& more) {
    const std::size_t own = lines.size();
    for (const SheetLine& line : more) {
        const cv::Point2d a = line.point + line.from * line.direction;
        const cv::Point2d b = line.point + line.to * line.direction;
        const bool known = std::any_of(
            lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(own),
            [&](const SheetLine& other) {
                return std::abs(other.direction.dot(line.direction)) >= std::cos(MergeAngle) &&
                       other.Distance(a) < 2 * MergeDistance &&
                       other.Distance(b) < 2 * MergeDistance;
            });
        if (!known)
            lines.push_back(line);
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const SheetLine& p, const SheetLine& q) { return p.weight > q.weight; });
}

SheetLine FitLine(const std::vector<cv::Point2d>& points, cv::Point2d sense) {
    LineFit fit;
    for (const cv::Point2d& p : points)
        fit.Take(p, 1);
    return fit.Line(sense);
}

namespace {

cv::Point2d Start(const SheetLine& line) {
    return line.point + line.from * line.direction;
}

cv::Point2d End(const SheetLine& line) {
    return line.point + line.to * line.direction;
}

// Whether b goes on from where a ends, along the same edge bending.
bool Follows(const SheetLine& a, const SheetLine& b) {
    if (a.direction.dot(b.direction) < std::cos(ChainTurn))
        return false;
    const cv::Point2d end = End(a), start = Start(b);
    if (a.At(start) < a.to - ChainOverlap || b.At(end) > b.from + ChainOverlap)
        return false;
    const double reach = std::max(ChainReach, ChainGap * std::min(a.to - a.from, b.to - b.from));
    if (cv::norm(start - end) > reach)
        return false;
    cv::Point2d bend;
    return a.direction.dot(b.direction) <= std::cos(ChainLeastTurn) && Intersect(a, b, bend) &&
           cv::norm(bend - end) <= reach && cv::norm(bend - start) <= reach;
}

SheetLine Chained(const std::vector<SheetLine>& pieces) {
    const cv::Point2d start = Start(pieces.front()), end = End(pieces.back());
    SheetLine chain{start, (end - start) / cv::norm(end - start)};
    chain.to = cv::norm(end - start);
    for (const SheetLine& piece : pieces) {
        chain.seen += piece.seen;
        chain.weight += piece.weight;
    }
    chain.pieces = pieces;
    return chain;
}

} // namespace

std::vector<SheetLine> ChainLines(const std::vector<SheetLine>& lines, double shortest,
                                  std::size_t most) {
    std::vector<std::size_t> usable;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (!lines[k].border && lines[k].pieces.empty() && lines[k].to - lines[k].from >= shortest)
            usable.push_back(k);
    std::vector<std::vector<std::size_t>> next(lines.size());
    for (std::size_t a : usable)
        for (std::size_t b : usable)
            if (a != b && Follows(lines[a], lines[b]))
                next[a].push_back(b);
    std::vector<SheetLine> chains;
    for (std::size_t a : usable) {
        for (std::size_t b : next[a]) {
            chains.push_back(Chained({lines[a], lines[b]}));
            for (std::size_t c : next[b])
                if (c != a && chains.back().direction.dot(lines[c].direction) > 0)
                    chains.push_back(Chained({lines[a], lines[b], lines[c]}));
        }
    }
    // Each piece is a good part of its chain: a short piece at its end is more
    // often a shadow or a curl beside the corner than a panel's side.
    std::erase_if(chains, [](const SheetLine& chain) {
        return std::any_of(chain.pieces.begin(), chain.pieces.end(), [&](const SheetLine& piece) {
            return piece.to - piece.from < ChainShare * chain.to;
        });
    });
    std::stable_sort(chains.begin(), chains.end(),
                     [](const SheetLine& p, const SheetLine& q) { return p.seen > q.seen; });
    if (chains.size() > most)
        chains.resize(most);
    return chains;
}

cv::Point2d Bend(const SheetLine& a, const SheetLine& b) {
    const cv::Point2d middle = (End(a) + Start(b)) * 0.5;
    const double gap = cv::norm(End(a) - Start(b));
    cv::Point2d where;
    if (!Intersect(a, b, where) || cv::norm(where - middle) > gap + 2 * ChainReach)
        return middle;
    return where;
}

bool Intersect(const SheetLine& a, const SheetLine& b, cv::Point2d& where) {
    const double cross = a.direction.x * b.direction.y - a.direction.y * b.direction.x;
    if (std::abs(cross) < 1e-6)
        return false;
    const cv::Point2d d = b.point - a.point;
    const double t = (d.x * b.direction.y - d.y * b.direction.x) / cross;
    where = a.point + t * a.direction;
    return true;
}
