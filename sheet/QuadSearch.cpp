#include "sheet/QuadSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include <opencv2/imgproc.hpp>

namespace {

constexpr double Degree = std::numbers::pi / 180;

// A sample of a line shows an edge when its plane changes across the line by
// at least the plane's threshold per pixel (after the light blur, averaged
// over AlongWindow samples along the line) and clearly more across than along
// it. The threshold follows the plane's own noise, NoiseFactor times its
// median gradient, within MinimumEdge and MaximumEdge: a white sheet on a
// white desk differs by a few grey levels, wood grain by dozens.
constexpr double MaximumEdge = 2.5;
constexpr double MinimumEdge = 1.0;
constexpr double NoiseFactor = 3.0;
constexpr double AcrossDominance = 1.5;
constexpr int AlongWindow = 9;
// A side that shows this support in grey is judged on grey alone.
constexpr double ClearInGrey = 0.9;
// The edge is looked for this many pixels either side of the line: a curled
// sheet's side bows away from the straight line through it.
constexpr int AcrossReach = 2;
// Beyond the stretch a line was seen on, its edge is followed as it bows: the
// course may turn by a pixel every FollowEvery samples, towards where the next
// FollowAhead samples show the change more strongly (and at least
// FollowFloor times the threshold), up to FollowLimit pixels off the line.
constexpr int FollowEvery = 4;
constexpr int FollowAhead = 5;
constexpr double FollowFloor = 1.0;
constexpr int FollowLimit = 10;

// Paper against what is not paper: this far either side of a side, the plane
// differs by at least PaperStep in the side's sense. A rule printed on the
// paper has paper on both sides; a quad with such a side scores
// PrintedPenalty for it, so the paper's own edge wins where it shows.
constexpr double BandOffset = 5;
constexpr double PaperStep = 4;
constexpr double PrintedPenalty = 0.5;
// Along those bands, steps of BandStep pixels jump by more than BandJump on
// most of a side where a pattern's line runs (a tablecloth's checks): it has
// a pattern on both sides, where a sheet's side has paper on one, plain or
// printed, and a desk on the other. A side rough on both sides on more than
// MaximumRoughness of it is no sheet's side.
constexpr int BandStep = 2;
constexpr double BandJump = 12;
constexpr double MaximumRoughness = 0.15;
// The grey this far inside a side, or this far where that is paler, is the
// paper's (or its printed frame's); an outline's darkest inside is at least
// this share of its palest.
constexpr double MarginOffset = 2;
constexpr double MarginFarOffset = 6;
constexpr double MarginLikeness = 0.5;

// The heaviest lines that end inside the picture take part, and a few of the
// heaviest that cross the picture from edge to edge (within CrossingSlack of
// the shorter side).
constexpr std::size_t CandidateCount = 90;
constexpr std::size_t CrossingCount = 8;
constexpr double CrossingSlack = 0.03;

// Opposite sides differ in direction by at most this (perspective makes them
// converge); sides of the two pairs cross at least at this angle.
constexpr double OppositeAngle = 50 * Degree;
constexpr double CrossingAngle = 25 * Degree;
constexpr double MinimumInterior = 20 * Degree;
constexpr double MaximumInterior = 160 * Degree;
// The shorter of two opposite sides is at least this share of the longer.
constexpr double MinimumSideRatio = 0.4;
// Opposite sides lie at least this far apart, as a share of the shorter side.
constexpr double MinimumSeparation = 0.1;
// The outline covers at least this share of the picture.
constexpr double MinimumArea = 0.05;
// Corners may lie outside the picture by this share of its longer side.
constexpr double CornerMargin = 0.3;
// Each real side lies inside the picture for at least this share of its
// length. Its support, the share of its inside part showing an edge of its
// sense less the share showing the other sense, is at least MinimumSupport
// over the whole side and at least MinimumEndSupport over the third at each
// end, but for at most MaximumWeakEnds ends of the quad.
constexpr double MinimumInside = 0.3;
constexpr double MinimumSupport = 0.5;
constexpr double MinimumEndSupport = 0.3;
constexpr int MaximumWeakEnds = 2;
// The sides' support is on average at least this.
constexpr double MinimumMeanSupport = 0.75;
constexpr double MinimumColourSupport = 0.85;
// A side is judged in this many pieces too; a piece shows its edge with at
// least PieceSupport, and at most MaximumGap pieces in a row may not.
constexpr std::size_t Pieces = 10;
constexpr double PieceSupport = 0.25;
constexpr std::size_t MaximumGap = 3;
// Near its corners a side is not judged: corners are blunt, and covered often.
constexpr double CornerSkip = 0.04;
// A side along the picture's border is a guess; the quad's score pays for it.
constexpr double BorderPenalty = 0.6;
// Its real sides must be all the clearer: each shows at least this support.
constexpr double BorderSideSupport = 0.8;
// A corner where only one of its sides shows its edge costs the quad this.
constexpr double RunOnPenalty = 0.6;
// A quad scores its area times its mean support to this power: the outermost
// quad wins unless a smaller one is much better seen.
constexpr double SupportPower = 2;
constexpr double WeakestPower = 1;

// Evidence of an edge along one line: for each unit step of the line's part
// inside the picture, whether the grey grows across it in the sense of the
// line's normal (plus) or against it (minus), as running counts.
struct Profile {
    double first = 0; // position along the line of sample 0
    std::vector<int> plus{0};
    std::vector<int> minus{0};
    // Running sums of the plane BandOffset off the line, on the normal's side
    // and on the other.
    std::vector<double> bandPlus{0};
    std::vector<double> bandMinus{0};
    // Running counts of steps along those bands where the plane jumps, on
    // both of them at once.
    std::vector<int> roughBoth{0};
    // Running sums of the plane just off the line on either side.
    std::vector<double> greyPlus{0};
    std::vector<double> greyMinus{0};

    double Last() const { return first + static_cast<double>(plus.size()) - 2; }
};

// The shares of a stretch of line showing an edge in each sense, the mean of
// the plane in the bands and just off it on either side, and how many unit
// samples of it lie inside the picture.
struct Shares {
    double plus = 0;
    double minus = 0;
    double bandPlus = 0;
    double bandMinus = 0;
    double roughBoth = 0;
    double greyPlus = 0;
    double greyMinus = 0;
    double seen = 0;
};

// What one side of a quad shows: the share of its length inside the picture,
// and the edge shares of its inside part and of its thirds at each end.
struct SideEvidence {
    double inside = 0;
    Shares whole;
    std::array<Shares, 2> ends;
    // The side cut into equal pieces, from position ta to tb.
    std::array<Shares, Pieces> pieces;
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

// One plane of the reduced picture with its gradients, in grey levels per
// pixel, and the change per pixel that counts as an edge on it.
struct Plane {
    cv::Mat value;
    cv::Mat gx, gy;
    double threshold = MaximumEdge;
    // Plane pixels per reduced pixel: colour planes are smaller.
    double scale = 1;

    // A reduced position in plane pixels.
    cv::Point2d At(cv::Point2d reduced) const {
        return {(reduced.x + 0.5) * scale - 0.5, (reduced.y + 0.5) * scale - 0.5};
    }
};

class EdgeEvidence {
  public:
    // planes[0] has the reduced picture's size, the others may be smaller.
    explicit EdgeEvidence(const std::vector<cv::Mat>& planes) : m_size(planes.front().size()) {
        for (const cv::Mat& value : planes) {
            Plane plane;
            plane.value = value;
            plane.scale = static_cast<double>(value.cols) / m_size.width;
            // Sobel's kernel weighs 8: scaled by 1/8 it gives levels per plane
            // pixel, and by the scale levels per reduced pixel.
            cv::Sobel(value, plane.gx, CV_32F, 1, 0, 3, plane.scale / 8);
            cv::Sobel(value, plane.gy, CV_32F, 0, 1, 3, plane.scale / 8);
            plane.threshold =
                std::clamp(NoiseFactor * MedianGradient(plane), MinimumEdge, MaximumEdge);
            m_planes.push_back(std::move(plane));
        }
    }

    std::size_t Planes() const { return m_planes.size(); }

    Profile Measure(const SheetLine& line, std::size_t which) const {
        const Plane& plane = m_planes[which];
        Profile profile;
        double lo = 0, hi = 0;
        if (!ClipLine(line, m_size, lo, hi))
            return profile;
        const cv::Point2d n = line.Normal();
        profile.first = std::ceil(lo);
        const int count = static_cast<int>(std::floor(hi) - profile.first) + 1;
        profile.plus.assign(count + 1, 0);
        profile.minus.assign(count + 1, 0);
        std::vector<double> change(count, 0);
        for (std::vector<double>* sums :
             {&profile.bandPlus, &profile.bandMinus, &profile.greyPlus, &profile.greyMinus})
            sums->reserve(count + 1);
        profile.roughBoth.reserve(count + 1);
        std::array<std::vector<double>, 2> band{std::vector<double>(count),
                                                std::vector<double>(count)};
        const std::vector<int> course = Course(line, plane, profile.first, count);
        for (int i = 0; i < count; ++i) {
            const cv::Point2d q = line.point + (profile.first + i) * line.direction + course[i] * n;
            band[0][i] = Value(plane, q + BandOffset * n);
            band[1][i] = Value(plane, q - BandOffset * n);
            profile.bandPlus.push_back(profile.bandPlus.back() + band[0][i]);
            profile.bandMinus.push_back(profile.bandMinus.back() + band[1][i]);
            const auto rough = [&](int side) {
                return i >= BandStep &&
                       std::abs(band[side][i] - band[side][i - BandStep]) > BandJump;
            };
            profile.roughBoth.push_back(profile.roughBoth.back() + (rough(0) && rough(1)));
            // Print is darker than its paper: of two points just off the
            // line, the paler shows the paper, past a rule printed near its edge.
            profile.greyPlus.push_back(profile.greyPlus.back() +
                                       std::max(Value(plane, q + MarginOffset * n),
                                                Value(plane, q + MarginFarOffset * n)));
            profile.greyMinus.push_back(profile.greyMinus.back() +
                                        std::max(Value(plane, q - MarginOffset * n),
                                                 Value(plane, q - MarginFarOffset * n)));
            // The line may sit a pixel or two off the edge's steepest point:
            // the nearest point that shows an edge counts, so that a printed
            // rule just inside the paper's edge does not stand in for it.
            double nearest = 0;
            for (int k = 0; k <= 2 * AcrossReach; ++k) {
                const int offset = (k % 2 == 1 ? -1 : 1) * ((k + 1) / 2); // 0, -1, 1, -2, 2, ...
                const double across = Across(plane, line, q, offset);
                if (std::abs(across) > std::abs(nearest))
                    nearest = across;
                if (std::abs(nearest) >= plane.threshold)
                    break;
            }
            change[i] = nearest;
        }
        // Averaged over a few samples along the line, the change across it
        // keeps its sign through noise that would flip single samples.
        double window = 0;
        for (int i = 0; i < count; ++i) {
            window += change[i];
            if (i >= AlongWindow)
                window -= change[i - AlongWindow];
            const int centre = i - AlongWindow / 2;
            if (centre < 0)
                continue;
            const double mean = window / AlongWindow;
            profile.plus[centre + 1] = mean >= plane.threshold;
            profile.minus[centre + 1] = mean <= -plane.threshold;
        }
        for (int i = 0; i < count; ++i) {
            profile.plus[i + 1] += profile.plus[i];
            profile.minus[i + 1] += profile.minus[i];
        }
        return profile;
    }

  private:
    // The change of the plane across the line at sample q (reduced pixels),
    // offset by `offset` along the normal; 0 where it is not clearly across.
    static double Across(const Plane& plane, const SheetLine& line, cv::Point2d q, int offset) {
        const cv::Point2d n = line.Normal();
        const cv::Point2d at = plane.At(q + offset * n);
        const int x = cvRound(at.x);
        const int y = cvRound(at.y);
        if (x < 0 || y < 0 || x >= plane.gx.cols || y >= plane.gx.rows)
            return 0;
        const double gx = plane.gx.at<float>(y, x), gy = plane.gy.at<float>(y, x);
        const double across = gx * n.x + gy * n.y;
        const double along = gx * line.direction.x + gy * line.direction.y;
        return std::abs(across) >= AcrossDominance * std::abs(along) ? across : 0;
    }

    // Where the line's edge lies off the line at each of `count` unit samples
    // from position `first`, in whole reduced pixels along the normal. Along
    // the stretch its segments were seen on, the line is the edge; beyond it,
    // the edge of the same sense is followed as it bows away, a pixel at a
    // time, so that a curled sheet's side is judged along the side itself.
    std::vector<int> Course(const SheetLine& line, const Plane& plane, double first,
                            int count) const {
        std::vector<int> course(static_cast<std::size_t>(count), 0);
        if (line.border || line.to <= line.from)
            return course;
        const auto sample = [&](int i) { return line.point + (first + i) * line.direction; };
        const int seenFrom =
            std::clamp(static_cast<int>(std::ceil(line.from - first)), 0, count - 1);
        const int seenTo = std::clamp(static_cast<int>(std::floor(line.to - first)), 0, count - 1);
        double sense = 0;
        for (int i = seenFrom; i <= seenTo; i += 2)
            sense += Across(plane, line, sample(i), 0);
        if (sense == 0)
            return course;
        sense = sense > 0 ? 1 : -1;
        // The mean change in the line's sense over the next few samples at an
        // offset.
        const auto ahead = [&](int i, int step, int offset) {
            double sum = 0;
            int n = 0;
            for (int j = i; j >= 0 && j < count && n < FollowAhead; j += step, ++n)
                sum += Across(plane, line, sample(j), offset);
            return n > 0 ? sense * sum / n : 0.0;
        };
        for (const int step : {1, -1}) {
            int offset = 0, since = 0;
            for (int i = step > 0 ? seenTo + 1 : seenFrom - 1; i >= 0 && i < count; i += step) {
                if (++since % FollowEvery == 0) {
                    const double here = ahead(i, step, offset);
                    int best = offset;
                    double strongest = std::max(here, FollowFloor * plane.threshold);
                    for (const int turn : {-1, 1}) {
                        const int next = offset + turn;
                        if (std::abs(next) > FollowLimit)
                            continue;
                        const double there = ahead(i, step, next);
                        if (there > strongest) {
                            strongest = there;
                            best = next;
                        }
                    }
                    offset = best;
                }
                course[static_cast<std::size_t>(i)] = offset;
            }
        }
        return course;
    }

    // The median of |gx| + |gy| over the plane, from every few pixels.
    static double MedianGradient(const Plane& plane) {
        std::vector<float> sample;
        for (int y = 0; y < plane.gx.rows; y += 4)
            for (int x = y % 4; x < plane.gx.cols; x += 4)
                sample.push_back(std::abs(plane.gx.at<float>(y, x)) +
                                 std::abs(plane.gy.at<float>(y, x)));
        if (sample.empty())
            return 0;
        const auto middle = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2);
        std::nth_element(sample.begin(), middle, sample.end());
        return *middle;
    }

    // The plane at the nearest pixel, the picture's edge standing in beyond it.
    static double Value(const Plane& plane, cv::Point2d reduced) {
        const cv::Point2d p = plane.At(reduced);
        const int x = std::clamp(cvRound(p.x), 0, plane.value.cols - 1);
        const int y = std::clamp(cvRound(p.y), 0, plane.value.rows - 1);
        return plane.value.at<float>(y, x);
    }

    cv::Size m_size;
    std::vector<Plane> m_planes;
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
    shares.bandPlus = (profile.bandPlus[i1 + 1] - profile.bandPlus[i0]) / count;
    shares.bandMinus = (profile.bandMinus[i1 + 1] - profile.bandMinus[i0]) / count;
    shares.roughBoth = (profile.roughBoth[i1 + 1] - profile.roughBoth[i0]) / count;
    shares.greyPlus = (profile.greyPlus[i1 + 1] - profile.greyPlus[i0]) / count;
    shares.greyMinus = (profile.greyMinus[i1 + 1] - profile.greyMinus[i0]) / count;
    shares.seen = count;
    return shares;
}

// The evidence for the side of a line from position ta to position tb.
// The stretch of a side from position ta to tb that counts as its whole:
// near its corners a side is not judged.
std::pair<double, double> Judged(double ta, double tb) {
    const double length = std::abs(tb - ta);
    const double skip = std::max(2.0, CornerSkip * length);
    return {std::min(ta, tb) + skip, std::max(ta, tb) - skip};
}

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
    for (std::size_t i = 0; i < Pieces; ++i) {
        const double a = ta + (tb - ta) * static_cast<double>(i) / Pieces;
        const double b = ta + (tb - ta) * static_cast<double>(i + 1) / Pieces;
        evidence.pieces[i] = Stretch(profile, std::max(std::min(a, b), lo + skip),
                                     std::min(std::max(a, b), hi - skip));
    }
    return evidence;
}

double Cross(cv::Point2d a, cv::Point2d b) {
    return a.x * b.y - a.y * b.x;
}

// The angle between two undirected lines, 0 to 90 degrees.
double LineAngle(const SheetLine& a, const SheetLine& b) {
    return std::acos(std::min(1.0, std::abs(a.direction.dot(b.direction))));
}

// Whether a line hugs the picture's border, where the border lines stand in.
bool AlongBorder(const SheetLine& line, cv::Size size) {
    const double x = std::abs(line.direction.x), y = std::abs(line.direction.y);
    const double slack = 3;
    if (y < 0.05 && (line.point.y < slack || line.point.y > size.height - 1 - slack))
        return true;
    return x < 0.05 && (line.point.x < slack || line.point.x > size.width - 1 - slack);
}

// Whether a line's segments reach across the whole picture: the lines of a
// pattern do (a tablecloth's checks, planks, a horizon), a sheet's sides end
// at its corners.
bool Crossing(const SheetLine& line, cv::Size size) {
    double lo = 0, hi = 0;
    if (!ClipLine(line, size, lo, hi))
        return false;
    const double slack = CrossingSlack * std::min(size.width, size.height);
    return line.from <= lo + slack && line.to >= hi - slack;
}

std::vector<SheetLine> Candidates(const std::vector<SheetLine>& lines, cv::Size size) {
    // The heaviest lines that end inside the picture, and a few of the
    // heaviest that cross it: a side of a sheet cut by the edge, or one that
    // happens to line up with something beyond the sheet.
    std::vector<SheetLine> chosen, crossing;
    for (const SheetLine& line : lines) {
        if (AlongBorder(line, size))
            continue;
        if (!Crossing(line, size)) {
            if (chosen.size() < CandidateCount)
                chosen.push_back(line);
        } else if (crossing.size() < CrossingCount) {
            crossing.push_back(line);
        }
    }
    chosen.insert(chosen.end(), crossing.begin(), crossing.end());
    // The picture's own border, standing in for a side beyond it.
    const double right = size.width - 1.0, bottom = size.height - 1.0;
    chosen.push_back({{0, 0}, {1, 0}, 0, 0, true});
    chosen.push_back({{right, 0}, {0, 1}, 0, 0, true});
    chosen.push_back({{right, bottom}, {-1, 0}, 0, 0, true});
    chosen.push_back({{0, bottom}, {0, -1}, 0, 0, true});
    return chosen;
}

// Whether the stretches two roughly parallel lines were seen along lie side
// by side, as opposite sides of a sheet do, rather than one beyond the other.
bool Facing(const SheetLine& a, const SheetLine& b) {
    cv::Point2d along =
        a.direction.dot(b.direction) >= 0 ? a.direction + b.direction : a.direction - b.direction;
    along *= 1.0 / cv::norm(along);
    const auto span = [&](const SheetLine& line) {
        const double p = (line.point + line.from * line.direction).dot(along);
        const double q = (line.point + line.to * line.direction).dot(along);
        return std::pair{std::min(p, q), std::max(p, q)};
    };
    const auto [aLow, aHigh] = span(a);
    const auto [bLow, bHigh] = span(b);
    return std::max(aLow, bLow) <= std::min(aHigh, bHigh);
}

struct Pair {
    std::size_t a, b;
};

class QuadJudge {
  public:
    // Lines are measured on `edges` when a quad first needs them: most lines
    // take part in no quad that gets as far.
    QuadJudge(const std::vector<SheetLine>& lines, const EdgeEvidence& edges, cv::Size size)
        : m_lines(lines), m_edges(edges), m_planes(edges.Planes()), m_size(size) {
        m_profiles.resize(lines.size() * m_planes);
        const std::size_t n = lines.size();
        m_meets.assign(n * n, 0);
        m_crossings.assign(n * n, {});
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                if (i != j && LineAngle(lines[i], lines[j]) >= CrossingAngle)
                    m_meets[i * n + j] = Intersect(lines[i], lines[j], m_crossings[i * n + j]);
    }

    // Whether lines i and j cross steeply enough to make a corner.
    bool Meets(std::size_t i, std::size_t j) const { return m_meets[i * m_lines.size() + j] != 0; }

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

        // A sheet cut by the picture's edge keeps at least two corners in it;
        // a quad of lines that cross the whole picture (a tablecloth's checks)
        // has its corners on the edge, where nothing shows that they are
        // corners.
        const auto within = [&](cv::Point2d p) {
            return p.x >= 2 && p.y >= 2 && p.x <= m_size.width - 3 && p.y <= m_size.height - 3;
        };
        if (std::count_if(c.begin(), c.end(), within) < 2)
            return std::nullopt;

        double area = 0;
        for (int k = 0; k < 4; ++k)
            area += Cross(c[k], c[(k + 1) % 4]);
        area = std::abs(area) / 2;
        const bool usesBorder = IsBorder(q);
        const double border = usesBorder ? BorderPenalty : 1.0;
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
            // The interior angle lies within its bounds when its cosine does.
            const double cosine = -e1.dot(e2) / (cv::norm(e1) * cv::norm(e2));
            if (cosine > MaximumInteriorCosine || cosine < MinimumInteriorCosine)
                return std::nullopt;
        }
        // However steep the view, a rectangle's opposite sides do not shrink
        // to a small part of each other.
        for (int k = 0; k < 2; ++k) {
            const double one = cv::norm(c[k + 1] - c[k]),
                         other = cv::norm(c[(k + 3) % 4] - c[k + 2]);
            if (std::min(one, other) < MinimumSideRatio * std::max(one, other))
                return std::nullopt;
        }

        // A side's support is the share of it showing an edge of its sense
        // less the share showing the other: a sheet's side shows one sense all
        // along, a row of squares of a pattern both in turn. The sense may
        // change from side to side: a pale sheet on a pale desk is darker than
        // the desk on one side and brighter than its own shadow on another.
        const cv::Point2d centre = (c[0] + c[1] + c[2] + c[3]) * 0.25;
        std::array<bool, 4> brighterInside{true, true, true, true};
        // Border lines count as grey sides: they stand in for what is beyond.
        std::array<std::size_t, 4> planeOf{};
        double support = 0, weakest = 1;
        int real = 0, weakEnds = 0, printed = 0;
        // For each corner, how many of the real sides meeting there show no
        // edge near it.
        std::array<int, 4> weakNear{}, realNear{};
        double palest = 0, darkest = 255;

        for (int k = 0; k < 4; ++k) {
            const SheetLine& line = m_lines[q[k]];
            if (line.border)
                continue;
            // Plus means brighter towards the normal; is the inside there?
            const bool inward = (centre - line.point).dot(line.Normal()) > 0;
            const double ta = line.At(c[k]), tb = line.At(c[(k + 1) % 4]);
            // The side is judged on the plane where it shows best: brightness,
            // or a colour where paper and desk are alike in brightness.
            const auto [from, to] = Judged(ta, tb);
            double strongest = -1;
            for (std::size_t plane = 0; plane < m_planes && strongest < ClearInGrey; ++plane) {
                const Shares whole = Stretch(Measured(q[k], plane), from, to);
                if (std::abs(whole.plus - whole.minus) > strongest) {
                    strongest = std::abs(whole.plus - whole.minus);
                    planeOf[k] = plane;
                    brighterInside[k] = (whole.plus >= whole.minus) == inward;
                }
            }
            const SideEvidence e = Evidence(Measured(q[k], planeOf[k]), ta, tb);
            if (e.inside < MinimumInside)
                return std::nullopt;
            const auto net = [&](const Shares& s) {
                const double n = inward ? s.plus - s.minus : s.minus - s.plus;
                return brighterInside[k] ? n : -n;
            };
            if (net(e.whole) < (usesBorder ? BorderSideSupport : MinimumSupport))
                return std::nullopt;
            if (e.whole.roughBoth > MaximumRoughness)
                return std::nullopt;
            // Paper against what is not paper, or a rule printed on it.
            const double step = (inward ? e.whole.bandPlus - e.whole.bandMinus
                                        : e.whole.bandMinus - e.whole.bandPlus) *
                                (brighterInside[k] ? 1 : -1);
            printed += step < PaperStep;
            const Shares grey = Stretch(Measured(q[k], 0), std::min(ta, tb), std::max(ta, tb));
            const double margin = inward ? grey.greyPlus : grey.greyMinus;
            palest = std::max(palest, margin);
            darkest = std::min(darkest, margin);

            // Both ends must show the edge too, where they are in the picture,
            // and the edge must stop at the corners: a sheet's side ends there,
            // while a line of a pattern (a tablecloth's checks, a table's
            // rules, wood grain) runs on through them.
            for (int end = 0; end < 2; ++end) {
                if (e.ends[end].seen > 0 && net(e.ends[end]) < MinimumEndSupport &&
                    ++weakEnds > MaximumWeakEnds)
                    return std::nullopt;
            }
            // No long stretch of a side may lack its edge: a side that runs on
            // past the sheet's corner, or that was found in place of a faint
            // one, shows a gap; a thumb over a corner leaves a short one. Where
            // a side meets a border line the sheet runs out of the picture, and
            // the side's edge must show right up to the border.
            std::size_t gap = 0, longest = 0;
            for (const Shares& piece : e.pieces) {
                gap = piece.seen > 0 && net(piece) < PieceSupport ? gap + 1 : 0;
                longest = std::max(longest, gap);
            }
            if (longest > MaximumGap)
                return std::nullopt;
            const Shares& first = e.pieces.front();
            const Shares& last = e.pieces.back();
            weakNear[k] += first.seen > 0 && net(first) < PieceSupport;
            weakNear[(k + 1) % 4] += last.seen > 0 && net(last) < PieceSupport;
            ++realNear[k];
            ++realNear[(k + 1) % 4];
            if ((m_lines[q[(k + 3) % 4]].border && first.seen > 0 && net(first) < PieceSupport) ||
                (m_lines[q[(k + 1) % 4]].border && last.seen > 0 && net(last) < PieceSupport))
                return std::nullopt;
            support += net(e.whole);
            weakest = std::min(weakest, net(e.whole));
            ++real;
        }
        // A thumb or a mug hides one corner; sides that show no edge near two
        // corners run on past the sheet.
        if (std::count_if(weakNear.begin(), weakNear.end(), [](int n) { return n > 0; }) > 1)
            return std::nullopt;
        // Inside every side lies the same paper (or the same printed frame),
        // lit a little differently.
        if (darkest < MarginLikeness * palest)
            return std::nullopt;

        // A corner where one side shows its edge right up to it and the other
        // does not is most often no corner: the other side's line runs on
        // past the sheet's own corner (a desk's edge, a frame's rule). A hand
        // over a corner hides both sides near it.
        int runOn = 0;
        for (int k = 0; k < 4; ++k)
            runOn += realNear[k] == 2 && weakNear[k] == 1;
        support /= real;
        // Colour boundaries abound in pictures of things (a face, a flower):
        // a quad that rests on them must show them all the more clearly.
        const bool coloured =
            std::any_of(planeOf.begin(), planeOf.end(), [](std::size_t p) { return p != 0; });
        if (support < (coloured ? MinimumColourSupport : MinimumMeanSupport))
            return std::nullopt;
        score = area * std::pow(support, SupportPower) * std::pow(weakest, WeakestPower) * border *
                std::pow(PrintedPenalty, printed) * std::pow(RunOnPenalty, runOn);
        if (score <= best)
            return std::nullopt;

        SheetOutline outline;
        for (int k = 0; k < 4; ++k)
            outline.lines[k] = m_lines[q[k]];
        outline.corners = c;
        outline.brighterInside = brighterInside;
        outline.plane = planeOf;
        return outline;
    }

  private:
    const double MaximumInteriorCosine = std::cos(MinimumInterior);
    const double MinimumInteriorCosine = std::cos(MaximumInterior);

    bool IsBorder(const std::array<std::size_t, 4>& q) const {
        return std::any_of(q.begin(), q.end(), [&](std::size_t k) { return m_lines[k].border; });
    }

    const std::vector<SheetLine>& m_lines;
    const Profile& Measured(std::size_t line, std::size_t plane) const {
        std::optional<Profile>& profile = m_profiles[line * m_planes + plane];
        if (!profile)
            profile = m_lines[line].border ? Profile{} : m_edges.Measure(m_lines[line], plane);
        return *profile;
    }

    const EdgeEvidence& m_edges;
    mutable std::vector<std::optional<Profile>> m_profiles;
    std::size_t m_planes;
    cv::Size m_size;
    std::vector<char> m_meets;
    std::vector<cv::Point2d> m_crossings;
};

} // namespace

std::optional<SheetOutline> ChooseOutline(const std::vector<SheetLine>& found,
                                          const std::vector<cv::Mat>& planes) {
    const cv::Size size = planes.front().size();
    const std::vector<SheetLine> lines = Candidates(found, size);

    const EdgeEvidence edges(planes);

    // Opposite sides: roughly parallel and well apart.
    const double separation = MinimumSeparation * std::min(size.width, size.height);
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            const SheetLine &a = lines[i], &b = lines[j];
            if (a.border && b.border)
                continue;
            if (LineAngle(a, b) > OppositeAngle)
                continue;
            if (!a.border && !b.border && !Facing(a, b))
                continue;
            if (std::abs((b.point - a.point).dot(a.Normal())) < separation)
                continue;
            pairs.push_back({i, j});
        }
    }

    const QuadJudge judge(lines, edges, size);
    // For each pair, the lines that make a corner with both of its lines: a
    // second pair is worth judging only when both its lines are among them.
    const std::size_t words = (lines.size() + 63) / 64;
    std::vector<std::uint64_t> meetsBoth(pairs.size() * words, 0);
    for (std::size_t p = 0; p < pairs.size(); ++p)
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (judge.Meets(pairs[p].a, k) && judge.Meets(pairs[p].b, k))
                meetsBoth[p * words + k / 64] |= std::uint64_t{1} << (k % 64);
    const auto crosses = [&](std::size_t p, std::size_t k) {
        return (meetsBoth[p * words + k / 64] >> (k % 64) & 1) != 0;
    };

    std::optional<SheetOutline> chosen;
    double best = 0;
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        for (std::size_t r = p + 1; r < pairs.size(); ++r) {
            const Pair &first = pairs[p], &second = pairs[r];
            if (!crosses(p, second.a) || !crosses(p, second.b))
                continue;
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
