#include "sheet/QuadSearch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <opencv2/imgproc.hpp>

namespace {

constexpr double Degree = std::numbers::pi / 180;

// A sample of a line shows an edge when the grey changes across the line by
// at least this much per pixel (after the light blur) and clearly more across
// than along it.
constexpr double EdgeThreshold = 4.0;
constexpr double AcrossDominance = 1.5;

// The longest lines take part, plus the outermost long line of each
// direction, so that a sheet among many table lines keeps its sides.
constexpr std::size_t CandidateCount = 40;
constexpr double OutermostLength = 0.1; // of the picture's shorter side

// Opposite sides differ in direction by at most this (perspective makes them
// converge); sides of the two pairs cross at least at this angle.
constexpr double OppositeAngle = 50 * Degree;
constexpr double CrossingAngle = 25 * Degree;
constexpr double MinimumInterior = 20 * Degree;
constexpr double MaximumInterior = 160 * Degree;
// Opposite sides lie at least this far apart, as a share of the shorter side.
constexpr double MinimumSeparation = 0.1;
// The outline covers at least this share of the picture.
constexpr double MinimumArea = 0.05;
// Corners may lie outside the picture by this share of its longer side.
constexpr double CornerMargin = 0.3;
// Each real side lies inside the picture for at least this share of its
// length. Its support, the share of its inside part showing an edge of the
// outline's sense less the share showing the other sense, is at least this,
// over the whole side and over the third at each end.
constexpr double MinimumInside = 0.5;
constexpr double MinimumSupport = 0.6;
constexpr double MinimumEndSupport = 0.3;
// Near its corners a side is not judged: corners are blunt, and covered often.
constexpr double CornerSkip = 0.04;
// A side along the picture's border is a guess; the quad's score pays for it.
constexpr double BorderPenalty = 0.8;

// Evidence of an edge along one line: for each unit step of the line's part
// inside the picture, whether the grey grows across it in the sense of the
// line's normal (plus) or against it (minus), as running counts.
struct Profile {
    double first = 0; // position along the line of sample 0
    std::vector<int> plus{0};
    std::vector<int> minus{0};

    double Last() const { return first + static_cast<double>(plus.size()) - 2; }
};

// The shares of a stretch of line showing an edge in each sense; `seen` is
// false when none of the stretch lies inside the picture.
struct Shares {
    double plus = 0;
    double minus = 0;
    bool seen = false;
};

// What one side of a quad shows: the share of its length inside the picture,
// and the edge shares of its inside part and of its thirds at each end.
struct SideEvidence {
    double inside = 0;
    Shares whole;
    std::array<Shares, 2> ends;
};

// The part of a line inside [0, w - 1] x [0, h - 1] as positions along it;
// false when it misses the picture.
bool ClipLine(const SheetLine& line, cv::Size size, double& lo, double& hi) {
    lo = -1e18;
    hi = 1e18;
    const double p[2] = {line.point.x, line.point.y};
    const double d[2] = {line.direction.x, line.direction.y};
    const double top[2] = {size.width - 1.0, size.height - 1.0};
    for (int axis = 0; axis < 2; ++axis) {
        if (std::abs(d[axis]) < 1e-12) {
            if (p[axis] < 0 || p[axis] > top[axis])
                return false;
            continue;
        }
        double t1 = (0 - p[axis]) / d[axis];
        double t2 = (top[axis] - p[axis]) / d[axis];
        if (t1 > t2)
            std::swap(t1, t2);
        lo = std::max(lo, t1);
        hi = std::min(hi, t2);
    }
    return lo <= hi;
}

class EdgeEvidence {
  public:
    explicit EdgeEvidence(const cv::Mat& smooth) {
        // Sobel's kernel weighs 8: scaled by 1/8 it gives grey levels per pixel.
        cv::Sobel(smooth, m_gx, CV_32F, 1, 0, 3, 1.0 / 8);
        cv::Sobel(smooth, m_gy, CV_32F, 0, 1, 3, 1.0 / 8);
    }

    Profile Measure(const SheetLine& line) const {
        Profile profile;
        double lo = 0, hi = 0;
        if (!ClipLine(line, m_gx.size(), lo, hi))
            return profile;
        const cv::Point2d n = line.Normal();
        profile.first = std::ceil(lo);
        const int count = static_cast<int>(std::floor(hi) - profile.first) + 1;
        profile.plus.reserve(count + 1);
        profile.minus.reserve(count + 1);
        for (int i = 0; i < count; ++i) {
            const cv::Point2d q = line.point + (profile.first + i) * line.direction;
            bool plus = false, minus = false;
            // The line may sit a pixel off the edge's steepest point.
            for (int offset = -1; offset <= 1; ++offset) {
                const int x = static_cast<int>(std::lround(q.x + offset * n.x));
                const int y = static_cast<int>(std::lround(q.y + offset * n.y));
                if (x < 0 || y < 0 || x >= m_gx.cols || y >= m_gx.rows)
                    continue;
                const double gx = m_gx.at<float>(y, x), gy = m_gy.at<float>(y, x);
                const double across = gx * n.x + gy * n.y;
                const double along = gx * line.direction.x + gy * line.direction.y;
                if (std::abs(across) < AcrossDominance * std::abs(along))
                    continue;
                plus = plus || across >= EdgeThreshold;
                minus = minus || across <= -EdgeThreshold;
            }
            profile.plus.push_back(profile.plus.back() + plus);
            profile.minus.push_back(profile.minus.back() + minus);
        }
        return profile;
    }

  private:
    cv::Mat m_gx, m_gy;
};

// The edge shares of the stretch from position `from` to `to` of a line.
Shares Stretch(const Profile& profile, double from, double to) {
    Shares shares;
    from = std::max(from, profile.first);
    to = std::min(to, profile.Last());
    if (to < from)
        return shares;
    const auto i0 = static_cast<std::size_t>(std::ceil(from - profile.first));
    const auto i1 = static_cast<std::size_t>(std::floor(to - profile.first));
    if (i1 < i0)
        return shares;
    const double count = static_cast<double>(i1 - i0 + 1);
    shares.plus = (profile.plus[i1 + 1] - profile.plus[i0]) / count;
    shares.minus = (profile.minus[i1 + 1] - profile.minus[i0]) / count;
    shares.seen = true;
    return shares;
}

// The evidence for the side of a line from position ta to position tb.
SideEvidence Evidence(const Profile& profile, double ta, double tb) {
    SideEvidence evidence;
    const double length = std::abs(tb - ta);
    if (length <= 0 || profile.plus.size() < 2)
        return evidence;
    const double lo = std::min(ta, tb), hi = std::max(ta, tb);
    evidence.inside =
        std::max(0.0, std::min(hi, profile.Last()) - std::max(lo, profile.first)) / length;

    const double skip = std::max(2.0, CornerSkip * length);
    evidence.whole = Stretch(profile, lo + skip, hi - skip);
    const Shares low = Stretch(profile, lo + skip, lo + length / 3);
    const Shares high = Stretch(profile, hi - length / 3, hi - skip);
    evidence.ends = ta <= tb ? std::array{low, high} : std::array{high, low};
    return evidence;
}

double Cross(cv::Point2d a, cv::Point2d b) {
    return a.x * b.y - a.y * b.x;
}

// The angle between two undirected lines, 0 to 90 degrees.
double LineAngle(const SheetLine& a, const SheetLine& b) {
    return std::acos(std::min(1.0, std::abs(a.direction.dot(b.direction))));
}

std::vector<SheetLine> Candidates(const std::vector<SheetLine>& lines, cv::Size size) {
    std::vector<SheetLine> chosen(
        lines.begin(),
        lines.begin() + static_cast<std::ptrdiff_t>(std::min(lines.size(), CandidateCount)));
    // The outermost long line of each of the four directions (a line's
    // direction also tells which side is brighter).
    const cv::Point2d centre((size.width - 1) / 2.0, (size.height - 1) / 2.0);
    const double minimum = OutermostLength * std::min(size.width, size.height);
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const SheetLine* outermost = nullptr;
        double farthest = -1;
        for (const SheetLine& line : lines) {
            const double angle =
                std::atan2(line.direction.y, line.direction.x) + std::numbers::pi / 4;
            const int q = static_cast<int>(std::floor(angle / (std::numbers::pi / 2)) + 4) % 4;
            const double distance = std::abs((centre - line.point).dot(line.Normal()));
            if (q == quadrant && line.seen >= minimum && distance > farthest) {
                farthest = distance;
                outermost = &line;
            }
        }
        if (outermost != nullptr &&
            std::find_if(chosen.begin(), chosen.end(), [&](const SheetLine& l) {
                return l.point == outermost->point && l.direction == outermost->direction;
            }) == chosen.end())
            chosen.push_back(*outermost);
    }
    // The picture's own border, standing in for a side beyond it.
    const double right = size.width - 1.0, bottom = size.height - 1.0;
    chosen.push_back({{0, 0}, {1, 0}, 0, true});
    chosen.push_back({{right, 0}, {0, 1}, 0, true});
    chosen.push_back({{right, bottom}, {-1, 0}, 0, true});
    chosen.push_back({{0, bottom}, {0, -1}, 0, true});
    return chosen;
}

struct Pair {
    std::size_t a, b;
};

class QuadJudge {
  public:
    QuadJudge(const std::vector<SheetLine>& lines, const std::vector<Profile>& profiles,
              cv::Size size)
        : m_lines(lines), m_profiles(profiles), m_size(size) {
        const std::size_t n = lines.size();
        m_meets.assign(n * n, false);
        m_crossings.assign(n * n, {});
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                if (i != j && LineAngle(lines[i], lines[j]) >= CrossingAngle)
                    m_meets[i * n + j] = Intersect(lines[i], lines[j], m_crossings[i * n + j]);
    }

    // Judges the quad whose sides run along lines q[0] to q[3] in turn; its
    // score when it is convincing and beats `best`, else nothing.
    std::optional<SheetOutline> Judge(const std::array<std::size_t, 4>& q, double best,
                                      double& score) const {
        const std::size_t n = m_lines.size();
        std::array<cv::Point2d, 4> c;
        const double margin = CornerMargin * std::max(m_size.width, m_size.height);
        for (int k = 0; k < 4; ++k) {
            const std::size_t before = q[(k + 3) % 4], at = q[k];
            if (!m_meets[before * n + at])
                return std::nullopt;
            c[k] = m_crossings[before * n + at];
            if (c[k].x < -margin || c[k].y < -margin || c[k].x > m_size.width - 1 + margin ||
                c[k].y > m_size.height - 1 + margin)
                return std::nullopt;
        }

        double area = 0;
        for (int k = 0; k < 4; ++k)
            area += Cross(c[k], c[(k + 1) % 4]);
        area = std::abs(area) / 2;
        const double border = IsBorder(q) ? BorderPenalty : 1.0;
        if (area < MinimumArea * m_size.area() || area * border <= best)
            return std::nullopt;

        // Convex, with every interior angle plausible for a photographed rectangle.
        double turn = 0;
        for (int k = 0; k < 4; ++k) {
            const cv::Point2d e1 = c[(k + 1) % 4] - c[k], e2 = c[(k + 2) % 4] - c[(k + 1) % 4];
            const double cross = Cross(e1, e2);
            if (cross == 0 || (turn != 0 && (cross > 0) != (turn > 0)))
                return std::nullopt;
            turn = cross;
            const double interior =
                std::acos(std::clamp(-e1.dot(e2) / (cv::norm(e1) * cv::norm(e2)), -1.0, 1.0));
            if (interior < MinimumInterior || interior > MaximumInterior)
                return std::nullopt;
        }

        // A side's support is the share of it showing an edge of the quad's
        // sense less the share showing the other: a real outline shows one
        // sense all along, a row of squares of a pattern both in turn.
        const cv::Point2d centre = (c[0] + c[1] + c[2] + c[3]) * 0.25;
        double brighter = 0, darker = 0, weakestBrighter = 1, weakestDarker = 1;
        double weakestEndBrighter = 1, weakestEndDarker = 1;
        int real = 0;
        for (int k = 0; k < 4; ++k) {
            const SheetLine& line = m_lines[q[k]];
            if (line.border)
                continue;
            const SideEvidence e =
                Evidence(m_profiles[q[k]], line.At(c[k]), line.At(c[(k + 1) % 4]));
            if (e.inside < MinimumInside)
                return std::nullopt;
            // Plus means brighter towards the normal; is the inside there?
            const bool inward = (centre - line.point).dot(line.Normal()) > 0;
            const auto net = [inward](const Shares& s) {
                return inward ? s.plus - s.minus : s.minus - s.plus;
            };
            const double b = net(e.whole);
            // Both ends must show the edge too, where they are in the picture:
            // a line that runs on past the sheet's corner makes no side.
            for (const Shares& end : e.ends) {
                if (!end.seen)
                    continue;
                weakestEndBrighter = std::min(weakestEndBrighter, net(end));
                weakestEndDarker = std::min(weakestEndDarker, -net(end));
            }
            brighter += b;
            darker -= b;
            weakestBrighter = std::min(weakestBrighter, b);
            weakestDarker = std::min(weakestDarker, -b);
            ++real;
        }
        const bool brighterInside = weakestBrighter >= weakestDarker;
        if ((brighterInside ? weakestBrighter : weakestDarker) < MinimumSupport ||
            (brighterInside ? weakestEndBrighter : weakestEndDarker) < MinimumEndSupport)
            return std::nullopt;
        const double support = (brighterInside ? brighter : darker) / real;
        score = area * support * support * border;
        if (score <= best)
            return std::nullopt;

        SheetOutline outline;
        for (int k = 0; k < 4; ++k)
            outline.lines[k] = m_lines[q[k]];
        outline.corners = c;
        outline.brighterInside = brighterInside;
        return outline;
    }

  private:
    bool IsBorder(const std::array<std::size_t, 4>& q) const {
        return std::any_of(q.begin(), q.end(), [&](std::size_t k) { return m_lines[k].border; });
    }

    const std::vector<SheetLine>& m_lines;
    const std::vector<Profile>& m_profiles;
    cv::Size m_size;
    std::vector<bool> m_meets;
    std::vector<cv::Point2d> m_crossings;
};

} // namespace

std::optional<SheetOutline> ChooseOutline(const std::vector<SheetLine>& found,
                                          const cv::Mat& smooth) {
    const cv::Size size = smooth.size();
    const std::vector<SheetLine> lines = Candidates(found, size);

    const EdgeEvidence edges(smooth);
    std::vector<Profile> profiles;
    profiles.reserve(lines.size());
    for (const SheetLine& line : lines)
        profiles.push_back(line.border ? Profile{} : edges.Measure(line));

    // Opposite sides: roughly parallel, well apart, and (for real lines)
    // directed against each other, since a line's direction tells which of
    // its sides is brighter and one outline is brighter inside all round.
    const double separation = MinimumSeparation * std::min(size.width, size.height);
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            const SheetLine &a = lines[i], &b = lines[j];
            if (a.border && b.border)
                continue;
            if (LineAngle(a, b) > OppositeAngle)
                continue;
            if (!a.border && !b.border && a.direction.dot(b.direction) >= 0)
                continue;
            if (std::abs((b.point - a.point).dot(a.Normal())) < separation)
                continue;
            pairs.push_back({i, j});
        }
    }

    const QuadJudge judge(lines, profiles, size);
    std::optional<SheetOutline> chosen;
    double best = 0;
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        for (std::size_t r = p + 1; r < pairs.size(); ++r) {
            const Pair &first = pairs[p], &second = pairs[r];
            if (first.a == second.a || first.a == second.b || first.b == second.a ||
                first.b == second.b)
                continue;
            const int borders = lines[first.a].border + lines[first.b].border +
                                lines[second.a].border + lines[second.b].border;
            if (borders > 1)
                continue;
            double score = 0;
            if (auto outline = judge.Judge({first.a, second.a, first.b, second.b}, best, score)) {
                chosen = outline;
                best = score;
            }
        }
    }
    return chosen;
}
