#include "sheet/SheetChoice.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace {

// An outline whose inside is less like paper than this is no sheet; insides at
// least PaperEnough like paper are all paper, and below it an outline ranks
// lower the less paper it holds.
constexpr double MinimumLikeness = 0.2;
constexpr double PaperEnough = 0.5;
// An outline gives way to one inside it (within InnerSlack reduced pixels)
// that covers at least InnerFrom of it, where its own inside is less like
// paper than DoubtfulLikeness (a sheet lit unevenly or printed with a dark band
// is paper all the same) and the inner one's is at least InnerLikeness, with
// sides that show with InnerSupport.
constexpr double InnerFrom = 0.2;
constexpr double InnerSlack = 3;
constexpr double DoubtfulLikeness = 0.7;
constexpr double InnerLikeness = 0.8;
constexpr double InnerSupport = 0.9;
// A ring round an outline is no paper when its level differs from the
// inside's by more than OtherLevel, less than OtherBackground of it lies at the
// paper's level, or its colour is OtherColour further from grey.
constexpr double OtherLevel = 0.2;
constexpr double OtherBackground = 0.4;
constexpr double OtherColour = 25;
// The confidence grows from nothing to full as the inside's likeness to paper,
// the sides' support and the share of the picture covered pass these ranges.
constexpr double LikenessFrom = 0.3, LikenessTo = 0.7;
constexpr double SupportFrom = 0.75, SupportTo = 0.9;
constexpr double AreaFrom = 0.04, AreaTo = 0.2;
// An outline that leans on the picture's border for a side, or has a corner
// beyond it, is that much less sure: a shelf or a wall closed by the border
// looks like a sheet cut by it.
constexpr double BorderDoubt = 0.7;
// An outline gives way to a larger one (at most OuterGrowth times its area)
// that shares three of its sides, within SameSide of the outline's diagonal,
// shows its own sides with OuterSupport and holds paper with OuterLikeness,
// where what lies between their fourth sides is the same paper printed on:
// its level within SameLevel of the inside's, its colour within SameColour,
// and between OuterBackgroundFrom and OuterBackgroundTo of it at the paper's
// level. A strip without marks may as well be a second sheet under the first,
// a pale desk or a wall.
constexpr double OuterGrowth = 2;
constexpr double SameSide = 0.015;
constexpr double OuterSupport = 0.85;
constexpr double OuterLikeness = 0.8;
constexpr double SameLevel = 0.08;
constexpr double SameColour = 10;
constexpr double OuterBackgroundFrom = 0.4, OuterBackgroundTo = 0.8;
// A choice less sure than this is no sheet.
constexpr double MinimumConfidence = 0.4;

// Whether a ring round an outline is clearly not the paper inside it: much
// darker or paler, mostly not at the paper's level, or of another colour.
bool NoPaper(const PaperRegion& ring, const PaperRegion& paper) {
    return std::abs(ring.level - paper.level) > OtherLevel * paper.level ||
           ring.background < OtherBackground || ring.colour > paper.colour + OtherColour;
}

double Area(const std::array<cv::Point2d, 4>& c) {
    double twice = 0;
    for (std::size_t k = 0; k < 4; ++k)
        twice += c[k].x * c[(k + 1) % 4].y - c[(k + 1) % 4].x * c[k].y;
    return std::abs(twice) / 2;
}

// Whether every corner of `inner` lies inside `outer`, or within `slack`
// reduced pixels of it.
bool Within(const std::array<cv::Point2d, 4>& inner, const std::array<cv::Point2d, 4>& outer,
            double slack) {
    const std::vector<cv::Point2f> polygon(outer.begin(), outer.end());
    return std::all_of(inner.begin(), inner.end(), [&](const cv::Point2d& p) {
        return cv::pointPolygonTest(polygon, cv::Point2f(p), true) >= -slack;
    });
}

// The sheet's own outline inside `chosen`, where chosen's inside is doubtful
// or chosen runs out of the picture (a white door or a bright window reaching
// beyond it is as pale as paper): the largest outline inside it whose inside
// is clearly paper and whose ring round it is clearly not (a sheet held up
// before a window, a page on a tablet). `inside` is updated to the chosen
// outline's region.
const SheetOutline* Inner(const std::vector<SheetOutline>& outlines, const PaperRegions& regions,
                          const SheetOutline* chosen, PaperRegion& inside, cv::Size picture) {
    for (;;) {
        // A pale outline that runs out of the picture gives way only to paper
        // no more colourful than its own inside: a picture printed on a sheet
        // cut by the border is no sheet of its own.
        const bool doubtful = inside.likeness < DoubtfulLikeness;
        if (!doubtful && !LeansOnBorder(*chosen, picture))
            break;
        const double area = Area(chosen->corners);
        const SheetOutline* next = nullptr;
        double nextArea = 0;
        for (const SheetOutline& o : outlines) {
            const double a = Area(o.corners);
            if (a < InnerFrom * area || a >= area || a <= nextArea || o.support < InnerSupport ||
                !Within(o.corners, chosen->corners, InnerSlack))
                continue;
            const PaperRegion r = regions.Measure(o.corners);
            if (r.likeness < InnerLikeness ||
                (!doubtful && r.colour > inside.colour + SameColour) ||
                !NoPaper(regions.Ring(chosen->corners, o.corners, r), r))
                continue;
            next = &o;
            nextArea = a;
        }
        if (!next)
            break;
        chosen = next;
        inside = regions.Measure(next->corners);
    }
    return chosen;
}

// How far `p` lies from the outline's sides.
double Off(const std::array<cv::Point2d, 4>& outline, cv::Point2d p) {
    const std::vector<cv::Point2f> polygon(outline.begin(), outline.end());
    return std::abs(cv::pointPolygonTest(polygon, cv::Point2f(p), true));
}

// Whether `larger` shares three sides with `outline` and reaches beyond its
// fourth: two corners in common, and the other two on larger's sides.
bool SharesThreeSides(const std::array<cv::Point2d, 4>& outline,
                      const std::array<cv::Point2d, 4>& larger, double near) {
    int common = 0, onSide = 0;
    for (const cv::Point2d& c : outline) {
        const bool same = std::any_of(larger.begin(), larger.end(),
                                      [&](const cv::Point2d& d) { return cv::norm(c - d) <= near; });
        common += same;
        onSide += !same && Off(larger, c) <= near;
    }
    return common == 2 && onSide == 2;
}

// The sheet across a rule printed on it: the largest outline that shares
// three sides with `chosen` and reaches beyond its fourth over more of the
// same printed paper (a table's top rule taken for the sheet's edge where a
// cup hides the sheet's own corner). `inside` is updated to the outline's
// region.
const SheetOutline* Outer(const std::vector<SheetOutline>& outlines, const PaperRegions& regions,
                          const SheetOutline* chosen, PaperRegion& inside) {
    const double area = Area(chosen->corners);
    const double near = SameSide * std::sqrt(2 * area);
    const SheetOutline* outer = nullptr;
    double outerArea = area;
    for (const SheetOutline& o : outlines) {
        const double a = Area(o.corners);
        if (a <= outerArea || a > OuterGrowth * area || o.support < OuterSupport ||
            !SharesThreeSides(chosen->corners, o.corners, near))
            continue;
        const PaperRegion strip = regions.Ring(o.corners, chosen->corners, inside);
        if (std::abs(strip.level - inside.level) > SameLevel * inside.level ||
            strip.colour > inside.colour + SameColour || strip.background < OuterBackgroundFrom ||
            strip.background > OuterBackgroundTo ||
            regions.Measure(o.corners).likeness < OuterLikeness)
            continue;
        outer = &o;
        outerArea = a;
    }
    if (!outer)
        return chosen;
    inside = regions.Measure(outer->corners);
    return outer;
}

} // namespace

bool SurelyPaper(const PaperRegion& inside) {
    return inside.likeness >= DoubtfulLikeness;
}

std::optional<SheetChoice> ChooseSheet(const std::vector<SheetOutline>& outlines,
                                       const PaperRegions& regions, cv::Size picture) {
    const SheetOutline* chosen = nullptr;
    PaperRegion inside;
    double best = 0;
    for (const SheetOutline& o : outlines) {
        const PaperRegion r = regions.Measure(o.corners);
        const double paper = std::min(1.0, r.likeness / PaperEnough);
        const double rank = o.score * paper * paper;
        if (r.likeness >= MinimumLikeness && rank > best) {
            best = rank;
            chosen = &o;
            inside = r;
        }
    }
    if (!chosen)
        return std::nullopt;
    chosen = Outer(outlines, regions, Inner(outlines, regions, chosen, inside, picture), inside);
    const double area = Area(chosen->corners) / picture.area();
    const double confidence = Ramp(inside.likeness, LikenessFrom, LikenessTo) *
                              Ramp(chosen->support, SupportFrom, SupportTo) *
                              Ramp(area, AreaFrom, AreaTo) *
                              (LeansOnBorder(*chosen, picture) ? BorderDoubt : 1.0);
    if (confidence < MinimumConfidence)
        return std::nullopt;
    return SheetChoice{*chosen, confidence};
}
