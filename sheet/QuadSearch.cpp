#include "sheet/QuadSearch.h"

#include "sheet/EdgeEvidence.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include <opencv2/imgproc.hpp>

namespace {

constexpr double Degree = std::numbers::pi / 180;

// A side that shows this support in grey is judged on grey alone.
constexpr double ClearInGrey = 0.9;

// Paper against what is not paper: either side of a side, the plane differs
// by at least PaperStep in the side's sense. A rule printed on the
// paper has paper on both sides; a quad with such a side scores
// PrintedPenalty for it, so the paper's own edge wins where it shows.
constexpr double PaperStep = 4;
constexpr double PrintedPenalty = 0.5;
// A pattern's line (a tablecloth's checks) is rough on both sides on most of
// it, where a sheet's side has paper on one, plain or printed, and a desk on
// the other. A side rough on both sides on more than MaximumRoughness of it is
// no sheet's side.
constexpr double MaximumRoughness = 0.15;
// The grey just inside each side is the paper's (or its printed frame's); an
// outline's darkest inside is at least this share of its palest.
constexpr double MarginLikeness = 0.5;

// The heaviest lines that end inside the picture take part, the longest few of
// the others, and a few of the heaviest that cross the picture from edge to
// edge (within CrossingSlack of the shorter side).
constexpr std::size_t CandidateCount = 90;
constexpr std::size_t CrossingCount = 8;
constexpr std::size_t LongestCount = 12;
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
// The sides' support is on average at least this, and at least
// MinimumColourSupport where a side is judged on a colour plane.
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
// A quad scores its area times its mean support to SupportPower and its
// weakest side's support to WeakestPower.
constexpr double SupportPower = 2;
// Quads scoring less than this share of the best are not kept; quads whose
// corners all lie within SameCorners of the picture's diagonal of a better
// one's are the same quad.
constexpr double KeptShare = 0.3;
constexpr double SameCorners = 0.01;
constexpr double WeakestPower = 1;

// Of the candidate lines at least ChainPiece of the picture's shorter side
// long, chains that follow a bending edge take part too, the MostChains
// longest of them. An outline with a chain for a side has all its corners in
// the picture: the outline of a curved thing (a silhouette's back) closed by
// lines that meet beyond the picture is no sheet, and nothing there shows
// where a bent side would lead.
constexpr double ChainPiece = 0.1;
constexpr std::size_t MostChains = 16;
// A side that bends is a guess beside one that runs straight: where a
// straight side shows about as well, it wins.
constexpr double ChainPenalty = 0.85;

// A hand holding a sheet up lies across its sides: the palm behind the paper
// beside its edge, the fingers over it. Where a piece of a side lacks its edge
// but the grey just outside is darker than the paper and differs from what
// lies beyond the side's well-shown pieces by CoverStep (a share of that
// grey, and at least LeastCoverStep levels), while just inside the paper goes
// on within SamePaper of its grey along those pieces (and a few levels more,
// BandSlack), the side is covered there, not missing. A piece darker than the
// paper on both hands is covered too (fingers across the edge), but at a
// side's end only where the side beside it is covered at their corner as well:
// a hand over a corner hides both sides near it, while a side that merely runs
// on past the sheet's corner shows nothing of the kind on the other side. The
// paper must look the same inside SamePaperShare of the well-shown pieces, of
// which there are at least LeastShown; a side is judged on the pieces not
// covered, at least MinimumShown of them.
constexpr double CoverStep = 0.15;
constexpr double LeastCoverStep = 20;
constexpr double SamePaper = 0.08;
constexpr std::size_t MinimumShown = 6;
constexpr std::size_t LeastShown = 4;
constexpr double BandSlack = 6;
constexpr double SamePaperShare = 0.75;

// What one side of a quad shows: the share of its length inside the picture,
// and the edge shares of its inside part and of its thirds at each end.
struct SideEvidence {
    double inside = 0;
    Shares whole;
    std::array<Shares, 2> ends;
    // The side cut into equal pieces, from position ta to tb.
    std::array<Shares, Pieces> pieces;
};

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

// The median of a few values.
// The median of the first `count` of `values`.
double Median(std::array<double, Pieces> values, std::size_t count) {
    std::nth_element(values.begin(), values.begin() + count / 2, values.begin() + count);
    return values[count / 2];
}

// Which pieces of a side are covered (see CoverStep), and which of them only
// if the side beside it at that end is covered there too (at its first end,
// at its last).
struct Cover {
    std::array<bool, Pieces> covered{};
    std::array<std::array<bool, Pieces>, 2> atCorner{};
};

// The cover of a side, given its evidence on the grey plane, which of its
// pieces show its edge, and on which hand the sheet lies (`inward`: on the
// normal's).
Cover Covered(const SideEvidence& grey, const std::array<bool, Pieces>& shown, bool inward) {
    Cover cover;
    std::array<bool, Pieces>& covered = cover.covered;
    const auto inner = [&](const Shares& s) { return inward ? s.bandPlus : s.bandMinus; };
    const auto outer = [&](const Shares& s) { return inward ? s.bandMinus : s.bandPlus; };
    std::array<double, Pieces> ins{}, outs{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < Pieces; ++i) {
        if (shown[i]) {
            ins[count] = inner(grey.pieces[i]);
            outs[count++] = outer(grey.pieces[i]);
        }
    }
    if (count < LeastShown)
        return cover;
    const double in = Median(ins, count), out = Median(outs, count);
    // Paper shows inside the well-shown pieces, the same all along: a side
    // with something else inside on much of it tells nothing of what a
    // piece of paper looks like there.
    const auto paper = [&](double value) {
        return std::abs(value - in) <= SamePaper * in + BandSlack;
    };
    if (static_cast<double>(std::count_if(ins.begin(), ins.begin() + count, paper)) <
        SamePaperShare * static_cast<double>(count))
        return cover;
    const auto differs = [](double value, double reference) {
        return std::abs(value - reference) > std::max(LeastCoverStep, CoverStep * reference);
    };
    const std::size_t firstShown =
        static_cast<std::size_t>(std::find(shown.begin(), shown.end(), true) - shown.begin());
    const std::size_t lastShown =
        Pieces - 1 -
        static_cast<std::size_t>(std::find(shown.rbegin(), shown.rend(), true) - shown.rbegin());
    for (std::size_t i = 0; i < Pieces; ++i) {
        const Shares& piece = grey.pieces[i];
        // A hand or a sleeve is darker than the paper it holds; a paler thing
        // beside a line (a sheet held before a window's frame) is no hand.
        if (shown[i] || piece.seen == 0 || !differs(outer(piece), out) ||
            outer(piece) > in - LeastCoverStep)
            continue;
        // Fingers over the paper are darker than it, as the palm is.
        const bool over = inner(piece) < in - std::max(LeastCoverStep, CoverStep * in);
        covered[i] = paper(inner(piece)) || over;
        if (covered[i] && !paper(inner(piece)) && (i < firstShown || i > lastShown))
            cover.atCorner[i < firstShown ? 0 : 1][i] = true;
    }
    return cover;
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
    std::vector<std::size_t> rest;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const SheetLine& line = lines[k];
        if (AlongBorder(line, size))
            continue;
        if (!Crossing(line, size)) {
            if (chosen.size() < CandidateCount)
                chosen.push_back(line);
            else
                rest.push_back(k);
        } else if (crossing.size() < CrossingCount) {
            crossing.push_back(line);
        }
    }
    // A paper's edge against a pattern shows in many short pieces, as long in
    // all as a heavy line but lighter: the longest of the rest take part too.
    std::stable_sort(rest.begin(), rest.end(),
                     [&](std::size_t p, std::size_t q) { return lines[p].seen > lines[q].seen; });
    for (std::size_t k = 0; k < rest.size() && k < LongestCount; ++k)
        chosen.push_back(lines[rest[k]]);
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

// Positions along a chain's line where its pieces meet; none for a straight
// line.
std::vector<double> Bends(const SheetLine& line) {
    std::vector<double> bends;
    for (std::size_t k = 1; k < line.pieces.size(); ++k)
        bends.push_back(line.At(Bend(line.pieces[k - 1], line.pieces[k])));
    return bends;
}

// Where two lines meet in a corner. A chain meets another line with its
// first piece or its last, where that line crosses it before its first bend
// or after its last.
bool Corner(const SheetLine& a, const SheetLine& b, cv::Point2d& where) {
    if (a.pieces.empty() && b.pieces.empty())
        return Intersect(a, b, where);
    struct End {
        const SheetLine* piece;
        double lo, hi; // where along the line the corner may lie
    };
    const auto ends = [](const SheetLine& line) {
        constexpr double Far = 1e18;
        if (line.pieces.empty())
            return std::vector<End>{{&line, -Far, Far}};
        const std::vector<double> bends = Bends(line);
        return std::vector<End>{{&line.pieces.front(), -Far, bends.front()},
                                {&line.pieces.back(), bends.back(), Far}};
    };
    for (const End& p : ends(a)) {
        for (const End& q : ends(b)) {
            cv::Point2d meet;
            if (!Intersect(*p.piece, *q.piece, meet))
                continue;
            const double s = a.At(meet), t = b.At(meet);
            if (s >= p.lo && s <= p.hi && t >= q.lo && t <= q.hi) {
                where = meet;
                return true;
            }
        }
    }
    return false;
}

// Whether p lies inside the convex quad `corners` (going round it in either
// sense), or on its sides.
bool InsideQuad(cv::Point2d p, const std::array<cv::Point2d, 4>& corners) {
    int sense = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const double cross = Cross(corners[(k + 1) % 4] - corners[k], p - corners[k]);
        if (cross == 0)
            continue;
        if (sense == 0)
            sense = cross > 0 ? 1 : -1;
        else if ((cross > 0) != (sense > 0))
            return false;
    }
    return true;
}

// Whether every corner of one outline lies within `near` of a corner of the
// other, whichever way round and from whichever corner they go.
bool SameCornersAs(const SheetOutline& x, const SheetOutline& y, double near) {
    return std::all_of(x.corners.begin(), x.corners.end(), [&](const cv::Point2d& c) {
        return std::any_of(y.corners.begin(), y.corners.end(),
                           [&](const cv::Point2d& d) { return cv::norm(c - d) <= near; });
    });
}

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
                    m_meets[i * n + j] = Corner(lines[i], lines[j], m_crossings[i * n + j]);
    }

    // Whether lines i and j cross steeply enough to make a corner.
    bool Meets(std::size_t i, std::size_t j) const { return m_meets[i * m_lines.size() + j] != 0; }

    // Judges the quad whose sides run along lines q[0] to q[3] in turn; its
    // score when it is convincing and beats `best`, else nothing. A quad that
    // lies inside `nest` need only beat `nestedBest`.
    std::optional<SheetOutline> Judge(const std::array<std::size_t, 4>& q, double best,
                                      const SheetOutline* nest, double nestedBest,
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
        if (nest && std::all_of(c.begin(), c.end(),
                                [&](cv::Point2d p) { return InsideQuad(p, nest->corners); }))
            best = nestedBest;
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
        std::array<std::size_t, 4> planeOf{};
        double support = 0, weakest = 1;
        int real = 0, weakEnds = 0, printed = 0, chained = 0;
        // For each corner, how many of the real sides meeting there show no
        // edge near it.
        std::array<int, 4> weakNear{}, realNear{};
        std::array<bool, 4> printedSide{};
        double palest = 0, darkest = 255;

        // What each side shows and where it is covered, before it is judged:
        // a corner hidden by a hand must be hidden on both its sides.
        std::array<bool, 4> inwardOf{};
        std::array<SideEvidence, 4> evidence;
        std::array<Cover, 4> cover;
        for (int k = 0; k < 4; ++k) {
            const SheetLine& line = m_lines[q[k]];
            if (line.border)
                continue;
            // Plus means brighter towards the normal; is the inside there?
            const bool inward = (centre - line.point).dot(line.Normal()) > 0;
            inwardOf[k] = inward;
            const double ta = line.At(c[k]), tb = line.At(c[(k + 1) % 4]);
            // A chain is a side only from end to end: its pieces' own lines
            // make the quads of a part of it.
            if (!line.pieces.empty()) {
                ++chained;
                const std::vector<double> bends = Bends(line);
                if (std::min(ta, tb) >= bends.front() || std::max(ta, tb) <= bends.back() ||
                    std::count_if(c.begin(), c.end(), within) < 4)
                    return std::nullopt;
            }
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
            const SideEvidence& e = evidence[k] = Evidence(Measured(q[k], planeOf[k]), ta, tb);
            if (e.inside < MinimumInside)
                return std::nullopt;
            std::array<bool, Pieces> shown{};
            for (std::size_t i = 0; i < Pieces; ++i) {
                const Shares& s = e.pieces[i];
                const double n =
                    (inward ? s.plus - s.minus : s.minus - s.plus) * (brighterInside[k] ? 1 : -1);
                shown[i] = s.seen > 0 && n >= PieceSupport;
            }
            if (e.whole.roughBoth > MaximumRoughness)
                return std::nullopt;
            if (std::find(shown.begin(), shown.end(), false) == shown.end())
                continue;
            cover[k] =
                Covered(planeOf[k] == 0 ? e : Evidence(Measured(q[k], 0), ta, tb), shown, inward);
            // Covered pieces lack their edge: the side shows at most as well
            // as it does with every piece that might be covered left out, and
            // at least the pieces covered whatever its neighbours show stay
            // covered.
            double sum = 0, seen = 0;
            std::size_t surely = 0;
            for (std::size_t i = 0; i < Pieces; ++i) {
                const Shares& p = e.pieces[i];
                surely +=
                    cover[k].covered[i] && !cover[k].atCorner[0][i] && !cover[k].atCorner[1][i];
                if (cover[k].covered[i])
                    continue;
                sum += (inward ? p.plus - p.minus : p.minus - p.plus) *
                       (brighterInside[k] ? 1 : -1) * p.seen;
                seen += p.seen;
            }
            if (surely > Pieces - MinimumShown ||
                (seen > 0 && sum / seen < (usesBorder ? BorderSideSupport : MinimumSupport)))
                return std::nullopt;
        }
        // Side k meets side k - 1 at corner k with its first piece, side k + 1
        // at corner k + 1 with its last.
        const std::array<Cover, 4> found = cover;
        const auto coveredAt = [&](int side, int end) {
            const std::array<bool, Pieces>& covered = found[(side + 4) % 4].covered;
            return end == 0 ? covered.front() : covered.back();
        };
        for (int k = 0; k < 4; ++k) {
            for (int end = 0; end < 2; ++end) {
                const bool confirmed = end == 0 ? coveredAt(k - 1, 1) : coveredAt(k + 1, 0);
                if (confirmed)
                    continue;
                for (std::size_t i = 0; i < Pieces; ++i)
                    if (cover[k].atCorner[end][i])
                        cover[k].covered[i] = false;
            }
        }

        for (int k = 0; k < 4; ++k) {
            const SheetLine& line = m_lines[q[k]];
            if (line.border)
                continue;
            const bool inward = inwardOf[k];
            const double ta = line.At(c[k]), tb = line.At(c[(k + 1) % 4]);
            const SideEvidence& e = evidence[k];
            const auto net = [&](const Shares& s) {
                const double n = inward ? s.plus - s.minus : s.minus - s.plus;
                return brighterInside[k] ? n : -n;
            };
            const std::array<bool, Pieces>& covered = cover[k].covered;
            // The support of the stretch of pieces from `a` to `b` not covered;
            // `seen` tells whether any of it is.
            const auto uncovered = [&](std::size_t a, std::size_t b, bool& seen) {
                double sum = 0, count = 0;
                for (std::size_t i = a; i < b; ++i) {
                    if (covered[i])
                        continue;
                    sum += net(e.pieces[i]) * e.pieces[i].seen;
                    count += e.pieces[i].seen;
                }
                seen = count > 0;
                return seen ? sum / count : 0.0;
            };
            bool anySeen = false;
            const std::size_t coveredCount =
                static_cast<std::size_t>(std::count(covered.begin(), covered.end(), true));
            const double sideSupport =
                coveredCount == 0 ? net(e.whole) : uncovered(0, Pieces, anySeen);
            if (coveredCount > Pieces - MinimumShown)
                return std::nullopt;
            if (sideSupport < (usesBorder ? BorderSideSupport : MinimumSupport))
                return std::nullopt;
            if (e.whole.roughBoth > MaximumRoughness)
                return std::nullopt;
            // Paper against what is not paper, or a rule printed on it.
            const double step = (inward ? e.whole.bandPlus - e.whole.bandMinus
                                        : e.whole.bandMinus - e.whole.bandPlus) *
                                (brighterInside[k] ? 1 : -1);
            printedSide[k] = step < PaperStep;
            printed += printedSide[k];
            const Shares grey = Stretch(Measured(q[k], 0), std::min(ta, tb), std::max(ta, tb));
            const double margin = inward ? grey.greyPlus : grey.greyMinus;
            palest = std::max(palest, margin);
            darkest = std::min(darkest, margin);

            // Both ends must show the edge too, where they are in the picture,
            // and the edge must stop at the corners: a sheet's side ends there,
            // while a line of a pattern (a tablecloth's checks, a table's
            // rules, wood grain) runs on through them.
            for (int end = 0; end < 2; ++end) {
                bool endSeen = e.ends[end].seen > 0;
                const double endSupport = coveredCount == 0 ? net(e.ends[end])
                                          : end == 0
                                              ? uncovered(0, Pieces / 3, endSeen)
                                              : uncovered(Pieces - Pieces / 3, Pieces, endSeen);
                if (endSeen && endSupport < MinimumEndSupport && ++weakEnds > MaximumWeakEnds)
                    return std::nullopt;
            }
            // No long stretch of a side may lack its edge: a side that runs on
            // past the sheet's corner, or that was found in place of a faint
            // one, shows a gap; a thumb over a corner leaves a short one. Where
            // a side meets a border line the sheet runs out of the picture, and
            // the side's edge must show right up to the border.
            std::size_t gap = 0, longest = 0;
            for (std::size_t i = 0; i < Pieces; ++i) {
                const Shares& piece = e.pieces[i];
                gap = piece.seen > 0 && !covered[i] && net(piece) < PieceSupport ? gap + 1 : 0;
                longest = std::max(longest, gap);
            }
            if (longest > MaximumGap)
                return std::nullopt;
            const Shares& first = e.pieces.front();
            const Shares& last = e.pieces.back();
            weakNear[k] += first.seen > 0 && !covered.front() && net(first) < PieceSupport;
            weakNear[(k + 1) % 4] += last.seen > 0 && !covered.back() && net(last) < PieceSupport;
            ++realNear[k];
            ++realNear[(k + 1) % 4];
            if ((m_lines[q[(k + 3) % 4]].border && first.seen > 0 && net(first) < PieceSupport) ||
                (m_lines[q[(k + 1) % 4]].border && last.seen > 0 && net(last) < PieceSupport))
                return std::nullopt;
            support += sideSupport;
            weakest = std::min(weakest, sideSupport);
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
                std::pow(PrintedPenalty, printed) * std::pow(RunOnPenalty, runOn) *
                std::pow(ChainPenalty, chained);
        if (score <= best)
            return std::nullopt;

        SheetOutline outline;
        for (int k = 0; k < 4; ++k)
            outline.lines[k] = m_lines[q[k]];
        outline.corners = c;
        outline.brighterInside = brighterInside;
        outline.plane = planeOf;
        outline.support = support;
        outline.score = score;
        outline.printed = printedSide;
        return outline;
    }

  private:
    const double MaximumInteriorCosine = std::cos(MinimumInterior);
    const double MinimumInteriorCosine = std::cos(MaximumInterior);

    // The profile of line `line` on plane `plane`, measured on first use.
    const Profile& Measured(std::size_t line, std::size_t plane) const {
        std::optional<Profile>& profile = m_profiles[line * m_planes + plane];
        if (!profile)
            profile = m_lines[line].border ? Profile{} : m_edges.Measure(m_lines[line], plane);
        return *profile;
    }

    bool IsBorder(const std::array<std::size_t, 4>& q) const {
        return std::any_of(q.begin(), q.end(), [&](std::size_t k) { return m_lines[k].border; });
    }

    const std::vector<SheetLine>& m_lines;
    const EdgeEvidence& m_edges;
    mutable std::vector<std::optional<Profile>> m_profiles;
    std::size_t m_planes;
    cv::Size m_size;
    std::vector<char> m_meets;
    std::vector<cv::Point2d> m_crossings;
};

} // namespace

std::vector<SheetOutline> ConvincingOutlines(const std::vector<SheetLine>& found,
                                             const std::vector<cv::Mat>& planes, std::size_t most,
                                             const Sureness& sure) {
    const cv::Size size = planes.front().size();
    std::vector<SheetLine> lines = Candidates(found, size);
    const std::vector<SheetLine> chains =
        ChainLines(lines, ChainPiece * std::min(size.width, size.height), MostChains);
    lines.insert(lines.end(), chains.begin(), chains.end());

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

    // Every quad that scores at least KeptShare of the best so far is kept,
    // while the best is not surely the sheet; once it is, a quad must beat it,
    // or lie inside it where it runs out of the picture: a white door or a
    // bright window behind a sheet held up before it is as pale as paper.
    std::vector<SheetOutline> kept;
    double top = 0;
    bool topSure = false;
    std::optional<SheetOutline> sureTop;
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
            const double floor = topSure ? top : KeptShare * top;
            if (auto outline =
                    judge.Judge({first.a, second.a, first.b, second.b}, floor,
                                topSure && sureTop ? &*sureTop : nullptr, KeptShare * top, score)) {
                kept.push_back(*outline);
                if (score > top) {
                    top = score;
                    topSure = sure(*outline);
                    if (topSure && LeansOnBorder(*outline, size))
                        sureTop = *outline;
                    else
                        sureTop.reset();
                }
            }
        }
    }
    std::sort(kept.begin(), kept.end(),
              [](const SheetOutline& x, const SheetOutline& y) { return x.score > y.score; });
    // Of quads with nearly the same corners (lines a pixel apart) the best
    // stands for all.
    const double near = SameCorners * std::hypot(size.width, size.height);
    std::vector<SheetOutline> distinct;
    for (const SheetOutline& outline : kept) {
        if (distinct.size() == most || outline.score < KeptShare * top)
            break;
        const auto same = [&](const SheetOutline& other) {
            return SameCornersAs(outline, other, near);
        };
        if (std::none_of(distinct.begin(), distinct.end(), same))
            distinct.push_back(outline);
    }
    return distinct;
}

bool LeansOnBorder(const SheetOutline& outline, cv::Size size) {
    const auto beyond = [&](const cv::Point2d& c) {
        return c.x < 0 || c.y < 0 || c.x > size.width - 1 || c.y > size.height - 1;
    };
    return std::any_of(outline.lines.begin(), outline.lines.end(),
                       [](const SheetLine& line) { return line.border; }) ||
           std::any_of(outline.corners.begin(), outline.corners.end(), beyond);
}
