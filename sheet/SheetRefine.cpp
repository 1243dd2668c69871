#include "sheet/SheetRefine.h"

#include "sheet/PaperEdges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// Samples along a side, and how much of each end is left out: corners are
// blunt, rounded or dog-eared, and often covered.
constexpr int MaximumSamples = 240;
constexpr double EndSkip = 0.015;
// The line through the whole side leaves out this much more of each end; the
// lines near each end take this share of the side there.
constexpr double WholeSkip = 0.05;
constexpr double EndStretch = 0.15;
// The edge is first looked for along this much of the side either side of
// its middle.
constexpr double MiddleStretch = 0.1;
// A peak of the change across a side counts when it rises by this many grey
// levels over two search steps, and by this share of the strongest one.
constexpr double MinimumRise = 2.0;
constexpr double PeakShare = 0.15;
// Searched positions across the side, in source pixels, as far as this many
// reduced pixels and a little more either side of the found line.
constexpr double SearchStep = 0.5;
constexpr double SearchReach = 4;
// Following the edge from one sample to the next, it is looked for this many
// reduced pixels and a little more either side of where it was.
constexpr double FollowReach = 1.5;
// A refined side that turns more than this from the found one is not kept;
// near its ends a bowed side may turn a little more.
constexpr double MaximumTurn = 2.0 * std::numbers::pi / 180;
constexpr double MaximumEndTurn = 10.0 * std::numbers::pi / 180;
// A corner lifted off the desk turns the stretch of this share of the side
// nearest it by up to MaximumFlareTurn.
constexpr double FlareStretch = 0.075;
constexpr double MaximumFlareTurn = 25.0 * std::numbers::pi / 180;
// What lies beyond a side is read at this many points; two stretches show the
// same desk where their grey differs by at most DeskLevels or DeskShare of it,
// and their colour by DeskColour.
constexpr int DeskSamples = 8;
constexpr double DeskLevels = 10;
constexpr double DeskShare = 0.1;
constexpr double DeskColour = 8;
// Samples of a line's edge strength near a corner.
constexpr int StrengthSamples = 24;

cv::Point2d ToPoint(const PointF& p) {
    return {p.x, p.y};
}

// A line of the reduced picture in source pixels. Lines along the reduced
// picture's border go along the source picture's border.
SheetLine InSource(const SheetPicture& picture, const SheetLine& line) {
    const cv::Point2d a = picture.ReducedToSource(line.point);
    const cv::Point2d b = picture.ReducedToSource(line.point + line.direction * 100.0);
    SheetLine mapped{a, (b - a) / cv::norm(b - a)};
    if (line.border) {
        const cv::Size source = picture.Source().size();
        if (line.direction.x == 0)
            mapped.point.x = line.point.x == 0 ? 0 : source.width - 1;
        else
            mapped.point.y = line.point.y == 0 ? 0 : source.height - 1;
    }
    return mapped;
}

std::optional<cv::Point2d> Meet(const SheetLine& a, const SheetLine& b) {
    cv::Point2d where;
    if (!Intersect(a, b, where))
        return std::nullopt;
    return where;
}

// Where across the side the grey changes most steeply in the outline's sense
// near position `at` on the side; offsets are along `inward`.
std::optional<cv::Point2d> EdgePoint(const SheetPicture& picture, std::size_t plane, cv::Point2d at,
                                     cv::Point2d along, cv::Point2d inward, double reach,
                                     double sense) {
    const int steps = static_cast<int>(std::ceil(reach / SearchStep));
    const int count = 2 * steps + 1;
    // Grey across the side, averaged along it over about one reduced pixel
    // each way, so that noise and paper texture count less.
    const double spread = std::max(1.0, picture.Scale());
    std::vector<double> grey(count);
    for (int i = 0; i < count; ++i) {
        const cv::Point2d p = at + inward * ((i - steps) * SearchStep);
        grey[i] = (picture.SourcePlane(plane, p.x, p.y) +
                   picture.SourcePlane(plane, p.x + along.x * spread, p.y + along.y * spread) +
                   picture.SourcePlane(plane, p.x - along.x * spread, p.y - along.y * spread)) /
                  3;
    }
    // Change of grey inwards, in the outline's sense: positive at its edge.
    std::vector<double> rise(count, 0);
    for (int i = 1; i + 1 < count; ++i)
        rise[i] = sense * (grey[i + 1] - grey[i - 1]);

    double strongest = 0;
    for (double r : rise)
        strongest = std::max(strongest, r);
    // A step of a few grey levels over one pixel; anything less is noise.
    if (strongest < MinimumRise)
        return std::nullopt;
    // Of the clear peaks, the one nearest the found side: a printed frame or
    // a table line just inside the paper's edge has a peak of its own, often
    // far stronger than the paper's edge on a pale desk.
    int chosen = -1;
    for (int i = 2; i + 2 < count; ++i) {
        if (rise[i] < std::max(MinimumRise, PeakShare * strongest) || rise[i] < rise[i - 1] ||
            rise[i] < rise[i + 1])
            continue;
        if (chosen < 0 || std::abs(i - steps) < std::abs(chosen - steps))
            chosen = i;
    }
    if (chosen < 0)
        return std::nullopt;
    const double a = rise[chosen - 1], b = rise[chosen], c = rise[chosen + 1];
    const double bend = a - 2 * b + c;
    const double shift = bend < 0 ? std::clamp(0.5 * (a - c) / bend, -0.5, 0.5) : 0.0;
    return at + inward * ((chosen - steps + shift) * SearchStep);
}

// A side moved onto the edge it follows: the line through the whole side and,
// where the edge shows there, the lines through the stretch near each of its
// ends. A curled sheet's side bows, and its corners lie where the sides meet
// near them, not where lines through whole sides meet.
struct RefinedSide {
    std::optional<SheetLine> whole;
    std::array<std::optional<SheetLine>, 2> ends; // near a, near b
    // Whether the line near an end was fitted to the nearer half of the
    // stretch only, where the side turns sharply short of its corner.
    std::array<bool, 2> flared{};
};

// The line through `points`, fitted again without those that lie off it (a
// covered stretch, a stray peak); nothing when fewer than `least` stay, or
// when it turns more than `turn` from `line` or lies beyond `reach` of it.
std::optional<SheetLine> RobustFit(const std::vector<cv::Point2d>& points, const SheetLine& line,
                                   double tolerance, std::size_t least, double turn, double reach) {
    if (points.size() < least)
        return std::nullopt;
    SheetLine fitted = FitLine(points, line.direction);
    for (int round = 0; round < 2; ++round) {
        std::vector<cv::Point2d> kept;
        for (const cv::Point2d& p : points)
            if (fitted.Distance(p) <= tolerance * (2 - round))
                kept.push_back(p);
        if (kept.size() < least)
            return std::nullopt;
        fitted = FitLine(kept, line.direction);
    }
    if (std::acos(std::min(1.0, fitted.direction.dot(line.direction))) > turn)
        return std::nullopt;
    if (line.Distance(fitted.point) > reach)
        return std::nullopt;
    return fitted;
}

// The side along `line` from a to b, moved onto the edge it follows.
RefinedSide RefineSide(const SheetPicture& picture, std::size_t plane, const SheetLine& line,
                       cv::Point2d a, cv::Point2d b, cv::Point2d centre, double sense) {
    RefinedSide refined;
    const double length = cv::norm(b - a);
    if (length < 8)
        return refined;
    const cv::Point2d along = (b - a) / length;
    cv::Point2d inward(-along.y, along.x);
    if ((centre - a).dot(inward) < 0)
        inward = -inward;

    // The found line may lie a few reduced pixels off a bowed edge: the
    // middle of the side is looked for that far off it, and from there the
    // edge is followed towards each end, each search near where the last
    // found it, so that the search keeps to a side that bows further.
    const double reach = SearchReach * picture.Scale() + 3;
    const double follow = FollowReach * picture.Scale() + 2;
    const cv::Size size = picture.Source().size();
    const int samples = std::clamp(static_cast<int>(length / picture.Scale()), 16, MaximumSamples);
    const auto position = [&](int s) { return EndSkip + (1 - 2 * EndSkip) * (s + 0.5) / samples; };
    const auto inPicture = [&](cv::Point2d at, double margin) {
        return at.x >= margin && at.y >= margin && at.x <= size.width - 1 - margin &&
               at.y <= size.height - 1 - margin;
    };
    // Offsets of the edge from the found line, by sample; NaN where not found.
    std::vector<double> offset(static_cast<std::size_t>(samples), std::nan(""));
    std::vector<double> middle;
    for (int s = 0; s < samples; ++s) {
        const double t = position(s);
        const cv::Point2d at = a + (b - a) * t;
        if (std::abs(t - 0.5) > MiddleStretch || !inPicture(at, reach))
            continue;
        if (auto p = EdgePoint(picture, plane, at, along, inward, reach, sense)) {
            offset[static_cast<std::size_t>(s)] = (*p - at).dot(inward);
            middle.push_back(offset[static_cast<std::size_t>(s)]);
        }
    }
    if (middle.empty())
        return refined;
    std::nth_element(middle.begin(),
                     middle.begin() + static_cast<std::ptrdiff_t>(middle.size() / 2), middle.end());
    const double start = middle[middle.size() / 2];
    for (int direction : {-1, 1}) {
        double last = start;
        for (int s = samples / 2; s >= 0 && s < samples; s += direction) {
            const double t = position(s);
            if (std::abs(t - 0.5) <= MiddleStretch &&
                std::abs(offset[static_cast<std::size_t>(s)] - last) <= follow) {
                last = offset[static_cast<std::size_t>(s)];
                continue;
            }
            const cv::Point2d at = a + (b - a) * t + inward * last;
            offset[static_cast<std::size_t>(s)] = std::nan("");
            if (!inPicture(at, follow))
                continue;
            if (auto p = EdgePoint(picture, plane, at, along, inward, follow, sense)) {
                last = (*p - (a + (b - a) * t)).dot(inward);
                offset[static_cast<std::size_t>(s)] = last;
            }
        }
    }

    std::vector<cv::Point2d> points;
    std::array<std::vector<cv::Point2d>, 2> near, nearer;
    std::array<int, 2> nearSamples{}, nearerSamples{};
    for (int s = 0; s < samples; ++s) {
        const double t = position(s);
        const int end = t < EndStretch ? 0 : t > 1 - EndStretch ? 1 : -1;
        const bool closer = std::min(t, 1 - t) < FlareStretch;
        const cv::Point2d at = a + (b - a) * t;
        if (!inPicture(at, follow))
            continue;
        if (end >= 0)
            ++nearSamples[end];
        if (end >= 0 && closer)
            ++nearerSamples[end];
        const double o = offset[static_cast<std::size_t>(s)];
        if (std::isnan(o))
            continue;
        const cv::Point2d p = at + inward * o;
        if (t >= WholeSkip && t <= 1 - WholeSkip)
            points.push_back(p);
        if (end >= 0)
            near[end].push_back(p);
        if (end >= 0 && closer)
            nearer[end].push_back(p);
    }
    const double tolerance = std::max(1.0, 0.5 * picture.Scale());
    if (points.size() * 3 >= static_cast<std::size_t>(samples))
        refined.whole = RobustFit(points, line, tolerance, 6, MaximumTurn, reach);
    for (int end = 0; end < 2; ++end) {
        if (near[end].size() * 2 >= static_cast<std::size_t>(nearSamples[end]))
            refined.ends[end] = RobustFit(near[end], line, tolerance, 5, MaximumEndTurn, 3 * reach);
        // A corner lifted off the desk turns the last stretch of its sides
        // by more than a bow does: no line fits the whole stretch near the
        // corner, one fits its nearer half.
        if (!refined.ends[end] &&
            nearer[end].size() * 2 >= static_cast<std::size_t>(nearerSamples[end])) {
            refined.ends[end] =
                RobustFit(nearer[end], line, tolerance, 4, MaximumFlareTurn, 3 * reach);
            refined.flared[end] = refined.ends[end].has_value();
        }
    }
    return refined;
}

// The straight piece of a side nearest one of its corners, in source pixels:
// its line, the stretch of the side along it from a to b (corner to corner,
// or between a corner and the side's bend), and the piece moved onto its edge.
struct SidePiece {
    SheetLine line;
    cv::Point2d a, b;
    RefinedSide refined{};
};

// How strongly the picture changes across `line` in the side's sense, on
// average over the stretch of the side from corner a to b between shares t0
// and t1 of its length: the picture's own word on which of several lines a
// side's edge takes near a corner.
double EdgeStrength(const SheetPicture& picture, std::size_t plane, const SheetLine& line,
                    cv::Point2d a, cv::Point2d b, double t0, double t1, cv::Point2d centre,
                    double sense) {
    cv::Point2d inward = line.Normal();
    if ((centre - line.point).dot(inward) < 0)
        inward = -inward;
    const double across = std::max(1.0, picture.Scale());
    const cv::Size size = picture.Source().size();
    double sum = 0;
    int count = 0;
    for (int i = 0; i < StrengthSamples; ++i) {
        const cv::Point2d on = a + (b - a) * (t0 + (t1 - t0) * (i + 0.5) / StrengthSamples);
        const cv::Point2d p = line.point + line.At(on) * line.direction;
        if (p.x < 0 || p.y < 0 || p.x > size.width - 1 || p.y > size.height - 1)
            continue;
        const cv::Point2d in = p + inward * across, out = p - inward * across;
        sum += sense *
               (picture.SourcePlane(plane, in.x, in.y) - picture.SourcePlane(plane, out.x, out.y));
        ++count;
    }
    return count > 0 ? sum / count : 0;
}

// Whether what lies just beyond `flare` on the stretch of the side from its
// corner `corner` towards `far` that the line was fitted to looks like what
// lies just beyond the side's `line` further along it: where a corner has
// risen off the desk, the desk shows in its place; a thumb or a cup over a
// corner is no desk.
bool DeskBeyond(const SheetPicture& picture, const SheetLine& flare, const SheetLine& line,
                cv::Point2d corner, cv::Point2d far, cv::Point2d centre) {
    const double off = std::max(2.0, 1.5 * picture.Scale());
    const std::size_t planes = picture.ColourPlanes().empty() ? 1 : 3;
    const auto beyond = [&](const SheetLine& on, double from, double to, std::size_t plane) {
        cv::Point2d inward = on.Normal();
        if ((centre - on.point).dot(inward) < 0)
            inward = -inward;
        double sum = 0;
        for (int i = 0; i < DeskSamples; ++i) {
            const cv::Point2d at =
                corner + (far - corner) * (from + (to - from) * (i + 0.5) / DeskSamples);
            const cv::Point2d p = on.point + on.At(at) * on.direction - inward * off;
            sum += picture.SourcePlane(plane, p.x, p.y);
        }
        return sum / DeskSamples;
    };
    for (std::size_t plane = 0; plane < planes; ++plane) {
        const double zone = beyond(flare, EndSkip, FlareStretch, plane);
        const double desk = beyond(line, EndStretch, 2 * EndStretch, plane);
        const double allowed = plane == 0 ? std::max(DeskLevels, DeskShare * desk) : DeskColour;
        if (std::abs(zone - desk) > allowed)
            return false;
    }
    return true;
}

} // namespace

QuadF RefineOutline(const SheetPicture& picture, const SheetOutline& chosen) {
    // A shadow's, a halo's or a second sheet's edge beside the paper is no
    // side of the sheet: each side goes onto the paper's own edge first.
    const SheetOutline outline = OntoPaperEdges(chosen, picture.Reduced());
    std::array<SheetLine, 4> found;
    std::array<cv::Point2d, 4> corners;
    for (int k = 0; k < 4; ++k) {
        found[k] = InSource(picture, outline.lines[k]);
        corners[k] = picture.ReducedToSource(outline.corners[k]);
    }
    // A side that bends meets its neighbours with its end pieces, where the
    // search found the corners already.
    for (int k = 0; k < 4; ++k) {
        if (!outline.lines[(k + 3) % 4].pieces.empty() || !outline.lines[k].pieces.empty())
            continue;
        if (auto c = Meet(found[(k + 3) % 4], found[k]))
            corners[k] = *c;
    }
    const cv::Point2d centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25;
    // Each side's pieces nearest its two corners: the side itself where it is
    // straight, else the pieces of its chain from each corner to the bend.
    std::array<std::array<SidePiece, 2>, 4> near;
    for (int k = 0; k < 4; ++k) {
        const SheetLine& line = outline.lines[k];
        const cv::Point2d a = corners[k], b = corners[(k + 1) % 4];
        if (line.pieces.empty()) {
            near[k] = {SidePiece{found[k], a, b}, SidePiece{found[k], a, b}};
        } else {
            const std::vector<SheetLine>& pieces = line.pieces;
            const cv::Point2d first = picture.ReducedToSource(Bend(pieces[0], pieces[1]));
            const cv::Point2d last =
                picture.ReducedToSource(Bend(pieces[pieces.size() - 2], pieces.back()));
            const bool forward =
                line.At(outline.corners[k]) < line.At(outline.corners[(k + 1) % 4]);
            const SheetLine head = InSource(picture, pieces.front());
            const SheetLine tail = InSource(picture, pieces.back());
            near[k] = forward ? std::array{SidePiece{head, a, first}, SidePiece{tail, last, b}}
                              : std::array{SidePiece{tail, a, last}, SidePiece{head, first, b}};
        }
        if (line.border)
            continue;
        const double sense = outline.brighterInside[k] ? 1.0 : -1.0;
        for (int e = 0; e < 2; ++e) {
            if (e == 1 && line.pieces.empty()) {
                near[k][1].refined = near[k][0].refined;
                continue;
            }
            SidePiece& piece = near[k][e];
            piece.refined =
                RefineSide(picture, outline.plane[k], piece.line, piece.a, piece.b, centre, sense);
        }
    }

    // Corner k joins side k - 1 near its second end and side k near its
    // first, each along whichever of the line fitted near that end, the line
    // through the whole piece and the line found shows the edge most strongly
    // there: a fit near an end may have followed texture beside a faint edge.
    // A line fitted to the stretch nearest a lifted corner takes part where
    // `lifted` says so.
    const auto flared = [&](int k, int end) {
        return !outline.lines[k].border && near[k][end].refined.flared[end];
    };
    const auto nearEnd = [&](int k, int end, bool lifted) {
        const SidePiece& piece = near[k][end];
        if (outline.lines[k].border)
            return piece.line;
        const double sense = outline.brighterInside[k] ? 1.0 : -1.0;
        // Where the side turns short of its corner, the lines are judged on
        // the stretch nearest it, where the fit near the end was made.
        const bool flare = lifted && piece.refined.flared[end];
        const double stretch = flare ? FlareStretch : EndStretch;
        const double t0 = end == 0 ? EndSkip : 1 - stretch;
        const double t1 = end == 0 ? stretch : 1 - EndSkip;
        SheetLine best = piece.line;
        double strongest = -1e300;
        const std::optional<SheetLine> endFit =
            piece.refined.flared[end] && !flare ? std::nullopt : piece.refined.ends[end];
        for (const std::optional<SheetLine>& candidate :
             {endFit, piece.refined.whole, std::optional<SheetLine>(piece.line)}) {
            if (!candidate)
                continue;
            const double strength = EdgeStrength(picture, outline.plane[k], *candidate, piece.a,
                                                 piece.b, t0, t1, centre, sense);
            if (strength > strongest) {
                strongest = strength;
                best = *candidate;
            }
        }
        return best;
    };
    QuadF quad;
    for (int k = 0; k < 4; ++k) {
        const int before = (k + 3) % 4;
        cv::Point2d c = Meet(nearEnd(before, 1, false), nearEnd(k, 0, false)).value_or(corners[k]);
        // A corner lifted off the desk meets where the lines fitted nearest
        // it do, where the desk shows beyond them.
        if (flared(before, 1) || flared(k, 0)) {
            const std::optional<cv::Point2d> lifted =
                Meet(nearEnd(before, 1, true), nearEnd(k, 0, true));
            const auto desk = [&](int side, int end) {
                const SidePiece& piece = near[side][end];
                const cv::Point2d corner = end == 0 ? piece.a : piece.b;
                const cv::Point2d far = end == 0 ? piece.b : piece.a;
                return !flared(side, end) ||
                       DeskBeyond(picture, *piece.refined.ends[end],
                                  piece.refined.whole.value_or(piece.line), corner, far, centre);
            };
            if (lifted && desk(before, 1) && desk(k, 0))
                c = *lifted;
        }
        quad.corners[k] = {c.x, c.y};
    }
    return quad;
}

QuadF InQuadOrder(const QuadF& quad) {
    std::array<PointF, 4> c = quad.corners;
    // With y growing downwards, a positive shoelace sum goes clockwise.
    double turn = 0;
    for (int k = 0; k < 4; ++k)
        turn += c[k].x * c[(k + 1) % 4].y - c[(k + 1) % 4].x * c[k].y;
    if (turn < 0)
        std::reverse(c.begin(), c.end());

    int first = 0;
    double rightmost = -2;
    for (int k = 0; k < 4; ++k) {
        const cv::Point2d side = ToPoint(c[(k + 1) % 4]) - ToPoint(c[k]);
        const double rightward = side.x / std::max(cv::norm(side), 1e-12);
        if (rightward > rightmost) {
            rightmost = rightward;
            first = k;
        }
    }
    QuadF ordered;
    for (int k = 0; k < 4; ++k)
        ordered.corners[k] = c[(first + k) % 4];
    return ordered;
}
