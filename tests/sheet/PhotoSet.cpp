#include "tests/sheet/PhotoSet.h"
#include "tests/sheet/HardPhotos.h"
#include "tests/sheet/HardScenes.h"
#include "tests/sheet/Scenery.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

// A scene is built in the sheet's plane and in picture pixels. The plane's unit is the sheet's
// long side, its origin the sheet's centre, x to the sheet's right and y down it; a homography
// takes it into the picture, whose pixel centres lie at integers.
//
// Every choice of the scene comes from one std::mt19937 seeded with kind and seed and drawn as
// often at any picture size; the page's print, fitted by pixel widths, draws from a generator
// it seeds. Draws are separate statements or elements of one braced list, never two arguments
// of one call, so their order is fixed whatever the compiler.

using namespace Scenery;

namespace {

constexpr int WorkLongSide = 1600;    // desks and scenes are drawn at most this large, then scaled
constexpr double PageLongSide = 2400; // the page raster's cap; larger sheets come out a little soft

// ---- The camera

struct Camera {
    double focal;       // pixels
    cv::Point2d centre; // the principal point, the picture's centre
};

// The sheet turned by `tilt` in its plane (clockwise on screen), then leaned by `lean` about the
// axis in the picture plane at angle `axis`; all in radians.
cv::Matx33d SheetRotation(double tilt, double lean, double axis) {
    const double x = std::cos(axis), y = std::sin(axis), c = std::cos(lean), s = std::sin(lean);
    const cv::Matx33d leaning(c + x * x * (1 - c), x * y * (1 - c), y * s, x * y * (1 - c),
                              c + y * y * (1 - c), -x * s, -y * s, x * s, c);
    return leaning * cv::Matx33d(std::cos(tilt), -std::sin(tilt), 0, std::sin(tilt), std::cos(tilt),
                                 0, 0, 0, 1);
}

// From the sheet's plane to picture pixels: the sheet turned by `r`, its centre at `depth` on
// the ray through the picture point `target`.
cv::Matx33d PlaneToPicture(const Camera& camera, const cv::Matx33d& r, double depth,
                           cv::Point2d target) {
    const cv::Point2d ray = (target - camera.centre) * (depth / camera.focal);
    const cv::Matx33d intrinsic(camera.focal, 0, camera.centre.x, 0, camera.focal, camera.centre.y,
                                0, 0, 1);
    return intrinsic *
           cv::Matx33d(r(0, 0), r(0, 1), ray.x, r(1, 0), r(1, 1), ray.y, r(2, 0), r(2, 1), depth);
}

// The depth at which the sheet, centred in the picture, covers `coverage` of it.
double DepthFor(double coverage, const Camera& camera, const cv::Matx33d& rotation,
                const cv::Rect2d& sheet, cv::Size size) {
    const double wanted = coverage * size.area();
    double depth = camera.focal * std::sqrt(sheet.area() / wanted);
    for (int k = 0; k < 4; ++k) {
        const cv::Matx33d h = PlaneToPicture(camera, rotation, depth, camera.centre);
        depth *= std::sqrt(Area(Project(h, sheet)) / wanted);
    }
    return depth;
}

// How the camera sees the sheet; angles in radians.
struct View {
    double tilt, lean, axis; // as SheetRotation takes them
    double coverage;         // the share of the picture the sheet covers
    cv::Point2d centre;      // where the sheet's centre falls, in shares of width and height
};

View ViewFor(PhotoKind kind, Random& random) {
    View view{Degrees(random, -5, 5),
              Degrees(random, 0, 10),
              Uniform(random, 0, 2 * Pi),
              Uniform(random, 0.2, 0.8),
              {Uniform(random, 0.4, 0.6), Uniform(random, 0.4, 0.6)}};
    switch (kind) {
    case PhotoKind::Plain:
        break;
    case PhotoKind::Tilted:
        view.tilt = Degrees(random, -45, 45);
        break;
    case PhotoKind::Perspective:
        view.tilt = Degrees(random, -10, 10);
        view.lean = Degrees(random, 20, 40);
        break;
    case PhotoKind::Textured:
        view.tilt = Degrees(random, -20, 20);
        view.lean = Degrees(random, 0, 25);
        break;
    case PhotoKind::Cut: // turned enough for one corner to stick out past its neighbours
        view.tilt = Degrees(random, 10, 30);
        view.tilt *= Chance(random, 0.5) ? 1 : -1;
        view.lean = Degrees(random, 0, 15);
        view.coverage = Uniform(random, 0.3, 0.6);
        break;
    case PhotoKind::FilledFrame:
        view.tilt = Degrees(random, -3, 3);
        view.lean = Degrees(random, 0, 8);
        view.coverage = Uniform(random, 0.6, 0.9);
        view.centre = {Uniform(random, 0.47, 0.53), Uniform(random, 0.47, 0.53)};
        break;
    case PhotoKind::HeldBeforeFrame: // held up, smaller than the frame behind it
        view.tilt = Degrees(random, -15, 15);
        view.lean = Degrees(random, 10, 30);
        view.coverage = Uniform(random, 0.15, 0.35);
        break;
    case PhotoKind::Tiles:
        view.tilt = Degrees(random, -20, 20);
        view.lean = Degrees(random, 0, 30);
        view.coverage = Uniform(random, 0.15, 0.5);
        break;
    case PhotoKind::OnDevice: // leaving room for the device round the page
        view.tilt = Degrees(random, -20, 20);
        view.lean = Degrees(random, 0, 25);
        view.coverage = Uniform(random, 0.15, 0.4);
        break;
    case PhotoKind::ShadowBeside:
        view.tilt = Degrees(random, -20, 20);
        view.lean = Degrees(random, 0, 20);
        view.coverage = Uniform(random, 0.2, 0.6);
        break;
    case PhotoKind::Folded:
        view.tilt = Degrees(random, -15, 15);
        view.lean = Degrees(random, 5, 25);
        view.coverage = Uniform(random, 0.2, 0.55);
        break;
    default:
        view.tilt = Degrees(random, -10, 10);
        view.lean = Degrees(random, 0, 15);
        break;
    }
    return view;
}

struct Placement {
    cv::Matx33d planeToPicture;
    Corners outline;
};

bool Inside(cv::Point2d p, cv::Size size, double margin) {
    return p.x >= margin && p.y >= margin && p.x <= size.width - 1 - margin &&
           p.y <= size.height - 1 - margin;
}

// Slides the sheet towards the picture's edge beside corner `corner` until the corner lies
// `overhang` pixels beyond it, trying the edge across x first when `acrossX`; empty when
// another corner would then come closer than `margin` to an edge.
std::optional<Placement> SlideOut(const Camera& camera, const cv::Matx33d& rotation, double depth,
                                  const cv::Rect2d& sheet, cv::Size size, double margin, int corner,
                                  double overhang, bool acrossX) {
    for (const bool x : {acrossX, !acrossX}) {
        const bool high = x ? corner == 1 || corner == 2 : corner >= 2;
        const double extent = x ? size.width : size.height;
        const auto place = [&](double at) {
            cv::Point2d target = camera.centre;
            (x ? target.x : target.y) = at;
            return PlaneToPicture(camera, rotation, depth, target);
        };
        const auto beyond = [&](double at) {
            const cv::Point2d p = Project(place(at), sheet)[corner];
            return high ? (x ? p.x : p.y) - extent : -(x ? p.x : p.y);
        };
        double inner = (extent - 1) / 2, outer = high ? 2 * extent : -extent;
        for (int step = 0; step < 50; ++step) {
            const double middle = (inner + outer) / 2;
            (beyond(middle) < overhang ? inner : outer) = middle;
        }
        const Placement placement{place(outer), Project(place(outer), sheet)};
        bool othersInside = true;
        for (int k = 0; k < 4; ++k)
            othersInside =
                othersInside && (k == corner || Inside(placement.outline[k], size, margin));
        if (othersInside)
            return placement;
    }
    return std::nullopt;
}

// Poses the sheet (the plane rectangle `sheet`) as `kind` wants it: wholly inside the picture,
// 2% of its short side or more from each edge, or for Cut with one corner beyond an edge by 3 to
// 15% of the short side.
Placement PlaceSheet(PhotoKind kind, const Camera& camera, cv::Size size, const cv::Rect2d& sheet,
                     Random& random) {
    const double span = std::min(size.width, size.height), margin = 0.02 * span;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        View view = ViewFor(kind, random);
        if (kind != PhotoKind::Cut)
            view.coverage *= std::pow(0.99, attempt);
        const cv::Matx33d rotation = SheetRotation(view.tilt, view.lean, view.axis);
        const double depth = DepthFor(view.coverage, camera, rotation, sheet, size);
        if (kind == PhotoKind::Cut) {
            const int corner = Choice(random, 4);
            const bool acrossX = Chance(random, 0.5);
            const double overhang = Uniform(random, 0.03, 0.15) * span;
            if (auto placement = SlideOut(camera, rotation, depth, sheet, size, margin, corner,
                                          overhang, acrossX))
                return *placement;
            continue;
        }
        const cv::Point2d target{view.centre.x * (size.width - 1),
                                 view.centre.y * (size.height - 1)};
        const cv::Matx33d h = PlaneToPicture(camera, rotation, depth, target);
        const Corners outline = Project(h, sheet);
        if (std::all_of(outline.begin(), outline.end(),
                        [&](cv::Point2d p) { return Inside(p, size, margin); }))
            return {h, outline};
    }
    throw std::logic_error("no pose puts the sheet where its kind wants it");
}

// ---- The photo

cv::Size PictureSize(std::uint32_t seed, int longSide) {
    const int shortSide = cvRound(longSide * (seed % 5 == 0 ? 9.0 / 16 : 3.0 / 4));
    return seed % 2 == 1 ? cv::Size(shortSide, longSide) : cv::Size(longSide, shortSide);
}

// The paper around a printed frame: the frame and all the picture shows of the plane, and more.
cv::Rect2d PaperAround(const cv::Rect2d& frame, const cv::Matx33d& planeToPicture, cv::Size size,
                       Random& random) {
    std::vector<cv::Point2f> seen{cv::Point2f(frame.tl()), cv::Point2f(frame.br())};
    for (cv::Point2d p : PictureCorners(size))
        seen.push_back(Apply(planeToPicture.inv(), p));
    const cv::Rect2f box = cv::boundingRect(seen);
    const double extra = Uniform(random, 0.01, 0.04);
    return {box.x - extra, box.y - extra, box.width + 2 * extra, box.height + 2 * extra};
}

// Darkens the desk beyond the line through corners a and b, on the side away from `inside`,
// as a desk's edge against the floor does; the line runs on past both corners.
void EdgeBeyond(cv::Mat& desk, cv::Point2d a, cv::Point2d b, cv::Point2d inside, double blur,
                double depth) {
    const cv::Point2d along = (b - a) / cv::norm(b - a);
    cv::Point2d out(-along.y, along.x);
    if ((inside - a).dot(out) > 0)
        out = -out;
    const double far = 4.0 * (desk.cols + desk.rows);
    Shadow(desk,
           {a - far * along, b + far * along, b + far * along + far * out,
            a - far * along + far * out},
           blur, depth);
}

} // namespace

std::string_view KindName(PhotoKind kind) {
    switch (kind) {
    case PhotoKind::Plain:
        return "Plain";
    case PhotoKind::Tilted:
        return "Tilted";
    case PhotoKind::Perspective:
        return "Perspective";
    case PhotoKind::Textured:
        return "Textured";
    case PhotoKind::UnevenLight:
        return "UnevenLight";
    case PhotoKind::Degraded:
        return "Degraded";
    case PhotoKind::Occluded:
        return "Occluded";
    case PhotoKind::Cut:
        return "Cut";
    case PhotoKind::FilledFrame:
        return "FilledFrame";
    case PhotoKind::NoSheet:
        return "NoSheet";
    case PhotoKind::Curled:
        return "Curled";
    case PhotoKind::PaleDesk:
        return "PaleDesk";
    case PhotoKind::RuledToEdge:
        return "RuledToEdge";
    case PhotoKind::RunOn:
        return "RunOn";
    case PhotoKind::HeldBeforeFrame:
        return "HeldBeforeFrame";
    case PhotoKind::Tiles:
        return "Tiles";
    case PhotoKind::OnDevice:
        return "OnDevice";
    case PhotoKind::ShadowBeside:
        return "ShadowBeside";
    case PhotoKind::Folded:
        return "Folded";
    case PhotoKind::NoDocument:
        return "NoDocument";
    }
    return "?";
}

Photo MakePhoto(PhotoKind kind, std::uint32_t seed, int longSide) {
    std::seed_seq sequence{static_cast<std::uint32_t>(kind), seed};
    Random random(sequence);
    cv::RNG rng(random());
    const cv::Size size = PictureSize(seed, longSide);
    const double span = std::min(size.width, size.height);
    const double scale = std::min(1.0, static_cast<double>(WorkLongSide) / longSide);
    const cv::Size work(cvRound(size.width * scale), cvRound(size.height * scale));
    const bool degraded = kind == PhotoKind::Degraded;
    const double blur = degraded ? Uniform(random, 0.8, 1.5) : Uniform(random, 0.4, 0.8);
    const double noise = degraded ? Uniform(random, 4, 10) : Uniform(random, 1.5, 3);
    const int quality = cvRound(degraded ? Uniform(random, 70, 85) : Uniform(random, 88, 95));
    Photo photo;
    if (kind == PhotoKind::NoSheet || kind == PhotoKind::NoDocument) {
        photo.image = kind == PhotoKind::NoSheet
                          ? SheetlessScene(size, work, std::max(0.3, blur * scale), random, rng)
                          : DocumentlessScene(size, work, std::max(0.3, blur * scale), random, rng);
        Light(photo.image, false, PictureCorners(size), random);
        Photograph(photo.image, noise, quality, random());
        return photo;
    }

    // The sheet, or for FilledFrame the printed frame, shaped about like the picture.
    const Camera camera{Uniform(random, 0.8, 1.5) * longSide,
                        {(size.width - 1) / 2.0, (size.height - 1) / 2.0}};
    const double aspects[] = {1.414, 1.294, 1.0, 1.5, 4.0 / 3};
    photo.aspect = aspects[Choice(random, 5)];
    if (Chance(random, 0.6))
        photo.aspect = 1 / photo.aspect;
    if (kind == PhotoKind::FilledFrame)
        photo.aspect = Uniform(random, 0.85, 1.15) * size.width / size.height;
    const cv::Rect2d subject = photo.aspect >= 1
                                   ? cv::Rect2d(-0.5, -0.5 / photo.aspect, 1, 1 / photo.aspect)
                                   : cv::Rect2d(-0.5 * photo.aspect, -0.5, photo.aspect, 1);
    const Placement placement = PlaceSheet(kind, camera, size, subject, random);
    photo.outline = QuadF{};
    for (std::size_t k = 0; k < 4; ++k)
        photo.outline->corners[k] = {placement.outline[k].x, placement.outline[k].y};

    if (IsHard(kind)) {
        PaintHard(kind,
                  {size, work, scale, blur, camera.focal, camera.centre, subject,
                   placement.planeToPicture, placement.outline},
                  photo, random, rng);
        Light(photo.image, false, placement.outline, random);
        Photograph(photo.image, noise, quality, random());
        return photo;
    }

    const double density = std::sqrt(Area(placement.outline) / subject.area()); // pixels per unit
    const double shorter = std::min(subject.width, subject.height);
    std::optional<Frame> frame;
    cv::Rect2d paper = subject;
    if (kind == PhotoKind::FilledFrame) {
        frame = Frame{subject, Uniform(random, 0.005, 0.02) * span / density};
        paper = PaperAround(subject, placement.planeToPicture, size, random);
    } else if (kind == PhotoKind::RuledToEdge) {
        // A table in a frame that starts a few pixels inside the paper's edge.
        const double inset = Uniform(random, 0.004, 0.012) * span / density;
        frame = Frame{{subject.x + inset, subject.y + inset, subject.width - 2 * inset,
                       subject.height - 2 * inset},
                      Uniform(random, 0.003, 0.008) * span / density};
    } else if (Chance(random, 0.25)) {
        const double inset = Uniform(random, 0.03, 0.07) * shorter;
        frame = Frame{{subject.x + inset, subject.y + inset, subject.width - 2 * inset,
                       subject.height - 2 * inset},
                      Uniform(random, 0.004, 0.012) * shorter};
    }

    // The desk, with the sheet's soft shadow on it.
    const bool lightDesk = kind != PhotoKind::Textured && Chance(random, 0.2);
    const double paperLevel = lightDesk ? Uniform(random, 200, 215) : Uniform(random, 228, 250);
    cv::Scalar paperColour{paperLevel - Uniform(random, 0, 10), paperLevel - Uniform(random, 0, 4),
                           paperLevel};
    const cv::Scalar desks[] = {{40, 60, 90}, {120, 120, 120}, {110, 70, 40},
                                {60, 95, 60}, {30, 30, 30},    {110, 150, 190}};
    cv::Scalar deskColour = lightDesk ? Vary(random, {236, 236, 236}, 10) : Pick(random, desks);
    if (kind == PhotoKind::PaleDesk) {
        if (Chance(random, 0.5)) {
            // White on white: the desk a few levels darker and a little warmer.
            const double level = Uniform(random, 225, 245);
            paperColour = {level + Uniform(random, 0, 6), level, level - Uniform(random, 0, 4)};
            const double darker = Uniform(random, 6, 14);
            deskColour = {level - darker - Uniform(random, 4, 10), level - darker,
                          level - darker + Uniform(random, 0, 6)};
        } else {
            // Grey paper on a coloured board of about its brightness.
            const double level = Uniform(random, 150, 190);
            paperColour = Vary(random, {level, level, level}, 4);
            const cv::Scalar boards[] = {{level - 30, level - 10, level + 40},
                                         {level + 30, level - 5, level - 25},
                                         {level - 25, level + 20, level + 5}};
            deskColour = Pick(random, boards);
        }
    }
    const Desk styles[] = {Desk::Wood, Desk::Stone, Desk::Weave, Desk::Checks};
    const Desk style = kind == PhotoKind::Textured ? styles[Choice(random, 4)] : Desk::Uniform;
    const cv::Matx33d toWork = Scaling(scale) * placement.planeToPicture;
    cv::Mat desk = style == Desk::Uniform ? UniformDesk(work, deskColour, rng)
                                          : TexturedDesk(style, work, toWork, random, rng);
    const double castLength = Uniform(random, 0.002, 0.01) * span * scale;
    const cv::Point2d cast = Turned({castLength, 0}, Uniform(random, 0, 2 * Pi));
    const double shadowBlur = Uniform(random, 0.004, 0.012) * span * scale;
    // A sheet lying flat shades a pale desk only faintly: a deep shadow there
    // would be a sheet held up in the air.
    const double shadowDepth = lightDesk || kind == PhotoKind::PaleDesk
                                   ? Uniform(random, 0.03, 0.08)
                                   : Uniform(random, 0.15, 0.35);
    if (kind == PhotoKind::RunOn) {
        // The desk's edge lies along one side of the sheet, as far as a corner's blunting.
        const Corners outline = Project(toWork, paper);
        const int k = Choice(random, 4);
        const cv::Point2d centre = (outline[0] + outline[1] + outline[2] + outline[3]) / 4;
        const cv::Point2d shift = (outline[k] + outline[(k + 1) % 4]) / 2 - centre;
        const cv::Point2d off =
            shift * (Uniform(random, 0, 0.004) / cv::norm(shift) * span * scale);
        EdgeBeyond(desk, outline[k] + off, outline[(k + 1) % 4] + off, centre,
                   Uniform(random, 0.3, 1.5) * scale, Uniform(random, 0.3, 0.6));
    }
    std::vector<cv::Point2d> shadow;
    for (const cv::Point2d& p : Project(toWork, paper))
        shadow.push_back(p + cast);
    if (kind != PhotoKind::FilledFrame) // there the paper hides all the desk
        Shadow(desk, shadow, shadowBlur, shadowDepth);
    cv::GaussianBlur(desk, desk, cv::Size(), std::max(0.3, blur * scale));
    cv::resize(desk, photo.image, size, 0, 0, cv::INTER_LINEAR);

    // The page, then what lies on it, the light and the camera.
    Random pageRandom(random());
    const double pageDensity =
        std::min(PageLongSide / std::max(paper.width, paper.height), 1.2 * density);
    const Page page = DrawPage(paper, pageDensity, frame, kind == PhotoKind::FilledFrame,
                               paperColour, pageRandom, rng);
    LayPage(photo.image, page, placement.planeToPicture,
            std::max(0.3, blur * pageDensity / density));
    if (kind == PhotoKind::Occluded)
        Occlude(photo.image, placement.outline, span, random);
    if (kind == PhotoKind::Curled) {
        std::array<double, 4> bows{};
        for (double& bow : bows)
            bow = (Chance(random, 0.5) ? 1 : -1) * Uniform(random, 0.003, 0.015) *
                  std::max(size.width, size.height);
        Bow(photo.image, placement.outline, bows, Uniform(random, 0.1, 0.25) * span);
    }
    Light(photo.image, kind == PhotoKind::UnevenLight, placement.outline, random);
    Photograph(photo.image, noise, quality, random());
    return photo;
}

double QuadOverlap(const QuadF& a, const QuadF& b) {
    const auto polygon = [](const QuadF& quad) {
        std::vector<cv::Point2f> points;
        for (const PointF& p : quad.corners)
            points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
        if (cv::contourArea(points, true) < 0)
            std::reverse(points.begin(), points.end());
        return points;
    };
    const std::vector<cv::Point2f> pa = polygon(a), pb = polygon(b);
    const double areaA = cv::contourArea(pa), areaB = cv::contourArea(pb);
    if (areaA <= 1e-6 || areaB <= 1e-6 || !cv::isContourConvex(pa) || !cv::isContourConvex(pb))
        return 0;
    std::vector<cv::Point2f> common;
    const double both = std::max(0.0f, cv::intersectConvexConvex(pa, pb, common, true));
    return both / (areaA + areaB - both);
}
