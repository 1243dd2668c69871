#include "tests/sheet/HardPhotos.h"
#include "tests/sheet/HardScenes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

#include <opencv2/imgproc.hpp>

// Like the rest of the photo set, every choice here comes from `random`, drawn as often at any
// picture size; draws are separate statements or elements of one braced list.

using namespace Scenery;

namespace {

constexpr double PageLongSide = 2400; // the page raster's cap, as for the other kinds

// The sheet's page, printed in `colour`, with the blur to lay it with.
struct Sheet {
    Page page;
    double blur;
};

// A raster of the plane rectangle `paper` as dense as the sheet shows in the picture.
double RasterDensity(const Shot& shot, const cv::Rect2d& paper) {
    const double density = std::sqrt(Area(shot.outline) / shot.subject.area());
    return std::min(PageLongSide / std::max(paper.width, paper.height), 1.2 * density);
}

Sheet PrintSheet(const Shot& shot, cv::Scalar colour, Random& random, cv::RNG& rng) {
    const double density = std::sqrt(Area(shot.outline) / shot.subject.area());
    const double pageDensity = RasterDensity(shot, shot.subject);
    Random pageRandom(random());
    return {DrawPage(shot.subject, pageDensity, std::nullopt, false, colour, pageRandom, rng),
            std::max(0.3, shot.blur * pageDensity / density)};
}

// White paper from `low` to `high`, a little warm or cool.
cv::Scalar PaperColour(Random& random, double low, double high) {
    const double level = Uniform(random, low, high);
    const double blue = Uniform(random, 0, 10), green = Uniform(random, 0, 4);
    return {level - blue, level - green, level};
}

double Span(const Shot& shot) {
    return std::min(shot.size.width, shot.size.height);
}

double WorkSpan(const Shot& shot) {
    return Span(shot) * shot.scale;
}

cv::Matx33d ToWork(const Shot& shot) {
    return Scaling(shot.scale) * shot.planeToPicture;
}

// The picture of a drawing at work size: blurred by the lens and `defocus` more (picture
// pixels), then scaled up.
cv::Mat FromWork(cv::Mat drawn, const Shot& shot, double defocus) {
    cv::GaussianBlur(drawn, drawn, cv::Size(), std::max(0.3, (shot.blur + defocus) * shot.scale));
    cv::Mat picture;
    cv::resize(drawn, picture, shot.size, 0, 0, cv::INTER_LINEAR);
    return picture;
}

// The soft shadow that a sheet lying on a desk casts round `outline`, in a picture whose short
// side is `span` pixels; its depth drawn from `low` to `high`.
void ContactShadow(cv::Mat& picture, const std::vector<cv::Point2d>& outline, double span,
                   double low, double high, Random& random) {
    const double length = Uniform(random, 0.002, 0.01) * span;
    const cv::Point2d cast = Turned({length, 0}, Uniform(random, 0, 2 * Pi));
    const double blur = Uniform(random, 0.004, 0.012) * span;
    const double depth = Uniform(random, low, high);
    std::vector<cv::Point2d> shadow;
    for (const cv::Point2d& p : outline)
        shadow.push_back(p + cast);
    Shadow(picture, shadow, blur, depth);
}

std::vector<cv::Point2d> Polygon(const Corners& corners) {
    return {corners.begin(), corners.end()};
}

std::vector<cv::Point2d> Polygon(const cv::Rect2d& r) {
    return {r.tl(), {r.br().x, r.y}, r.br(), {r.x, r.br().y}};
}

// A plain desk of a colour that white paper stands out on, or planks.
cv::Mat SomeDesk(const Shot& shot, double wooden, Random& random, cv::RNG& rng) {
    const cv::Scalar desks[] = {{40, 60, 90}, {120, 120, 120}, {110, 70, 40},  {60, 95, 60},
                                {30, 30, 30}, {110, 150, 190}, {190, 195, 200}};
    if (Chance(random, wooden))
        return TexturedDesk(Desk::Wood, shot.work, ToWork(shot), random, rng);
    return UniformDesk(shot.work, Pick(random, desks), rng);
}

// The unit normal of side `k` of `outline`, away from its inside.
cv::Point2d Outward(const Corners& outline, int k) {
    const cv::Point2d along = outline[(k + 1) % 4] - outline[k];
    const cv::Point2d middle = (outline[0] + outline[1] + outline[2] + outline[3]) / 4;
    const cv::Point2d out = cv::Point2d(-along.y, along.x) / cv::norm(along);
    return (outline[k] - middle).dot(out) < 0 ? -out : out;
}

// The outline with every side moved out by `by` pixels along its normal.
Corners Grown(const Corners& outline, double by) {
    std::array<cv::Point2d, 4> from, along;
    for (int k = 0; k < 4; ++k) {
        from[k] = outline[k] + Outward(outline, k) * by;
        along[k] = outline[(k + 1) % 4] - outline[k];
    }
    Corners grown;
    for (int k = 0; k < 4; ++k) { // where side k - 1 meets side k
        const int j = (k + 3) % 4;
        const double cross = along[j].x * along[k].y - along[j].y * along[k].x;
        const cv::Point2d d = from[k] - from[j];
        const double t = (d.x * along[k].y - d.y * along[k].x) / cross;
        grown[k] = from[j] + along[j] * t;
    }
    return grown;
}

// A rigid motion of the plane taking `p` to `Turned(p, turn) + shift`.
cv::Matx33d Motion(double turn, cv::Point2d shift) {
    return {
        std::cos(turn), -std::sin(turn), shift.x, std::sin(turn), std::cos(turn), shift.y, 0, 0, 1};
}

// ---- Held up before a frame

// The sheet held up in one hand or two before a window, a door, a picture, a screen or a garden
// chair that is larger than it, what lies behind a little out of focus.
void PaintHeld(const Shot& shot, Photo& photo, Random& random, cv::RNG& rng) {
    const Corners sheet = Project(ToWork(shot), shot.subject);
    const cv::Rect2d box = cv::boundingRect(std::vector<cv::Point2f>(sheet.begin(), sheet.end()));
    const Backdrop styles[] = {Backdrop::Window, Backdrop::Door, Backdrop::PictureFrame,
                               Backdrop::Screen, Backdrop::GardenChair};
    const Backdrop style = styles[Choice(random, 5)];
    const double aspect = style == Backdrop::Door     ? Uniform(random, 0.4, 0.55)
                          : style == Backdrop::Screen ? Uniform(random, 1.3, 1.8)
                                                      : Uniform(random, 0.7, 1.5);
    const double grow = Uniform(random, 1.25, 2.0);
    const double high = std::max(box.height, box.width / aspect) * grow, wide = high * aspect;
    const double shiftX = Uniform(random, -0.4, 0.4), shiftY = Uniform(random, -0.4, 0.4);
    const cv::Point2d centre(box.x + box.width / 2 + shiftX * (wide - box.width),
                             box.y + box.height / 2 + shiftY * (high - box.height));
    Corners frame;
    const double sx[] = {-0.5, 0.5, 0.5, -0.5}, sy[] = {-0.5, -0.5, 0.5, 0.5};
    for (std::size_t k = 0; k < 4; ++k) {
        const double jx = Uniform(random, -0.04, 0.04), jy = Uniform(random, -0.04, 0.04);
        frame[k] = centre + cv::Point2d((sx[k] + jx) * wide, (sy[k] + jy) * high);
    }
    const double defocus = Uniform(random, 0.3, 2.0);
    photo.image = FromWork(FramedBackdrop(shot.work, frame, style, random, rng), shot, defocus);

    // One hand, or two at opposite sides; at most the first hides a corner.
    const int hands = Chance(random, 0.4) ? 2 : 1, side = Choice(random, 4);
    const double along[] = {Uniform(random, 0.08, 0.92), Uniform(random, 0.25, 0.75)};
    const Corners& outline = shot.outline;
    std::vector<Grip> grips;
    for (int k = 0; k < 2; ++k) {
        const int s = (side + 2 * k) % 4;
        const cv::Point2d at = outline[s] + (outline[(s + 1) % 4] - outline[s]) * along[k];
        grips.push_back(GripAt(at, Outward(outline, s), Span(shot), random));
    }
    grips.resize(hands);
    for (const Grip& grip : grips)
        HandBehind(photo.image, grip);
    // Against a bright window the paper is in its own shade.
    const Sheet paper = PrintSheet(shot, PaperColour(random, 160, 245), random, rng);
    LayPage(photo.image, paper.page, shot.planeToPicture, paper.blur);
    // Held at its sides, the paper sags a little between the hands.
    std::array<double, 4> bows{};
    const double longSide = std::max(shot.size.width, shot.size.height);
    for (double& bow : bows) {
        const double sign = Chance(random, 0.5) ? 1 : -1;
        bow = sign * Uniform(random, 0, 0.008) * longSide;
    }
    Bow(photo.image, shot.outline, bows, Uniform(random, 0.1, 0.2) * Span(shot));
    for (const Grip& grip : grips)
        DigitsInFront(photo.image, grip);
}

// ---- On a tiled floor, on a device

void PaintTiles(const Shot& shot, Photo& photo, Random& random, cv::RNG& rng) {
    cv::Mat floor = TiledFloor(shot.work, ToWork(shot), random, rng);
    ContactShadow(floor, Polygon(Project(ToWork(shot), shot.subject)), WorkSpan(shot), 0.05, 0.2,
                  random);
    photo.image = FromWork(floor, shot, 0);
    const Sheet paper = PrintSheet(shot, PaperColour(random, 225, 250), random, rng);
    LayPage(photo.image, paper.page, shot.planeToPicture, paper.blur);
}

// The page on a dark tablet, a closed laptop or a book larger than it, turned a little against
// it, on a desk.
void PaintOnDevice(const Shot& shot, Photo& photo, Random& random, cv::RNG& rng) {
    const Device devices[] = {Device::Tablet, Device::Laptop, Device::Book};
    const Device device = devices[Choice(random, 3)];
    const double turn = Degrees(random, -8, 8);
    const cv::Rect2d& sheet = shot.subject;
    const double c = std::abs(std::cos(turn)), s = std::abs(std::sin(turn));
    const double needW = sheet.width * c + sheet.height * s,
                 needH = sheet.width * s + sheet.height * c;
    const double wide = needW * Uniform(random, 1.08, 1.5),
                 high = needH * Uniform(random, 1.08, 1.5);
    const cv::Point2d slack{Uniform(random, -0.45, 0.45) * (wide - needW),
                            Uniform(random, -0.45, 0.45) * (high - needH)};
    // In the device's own frame the sheet's centre lies at -slack.
    const cv::Rect2d body(-wide / 2, -high / 2, wide, high);
    const cv::Matx33d deviceToPlane = Motion(turn, Turned(slack, turn));
    const cv::Matx33d deviceToPicture = shot.planeToPicture * deviceToPlane;

    cv::Mat desk = SomeDesk(shot, 0.4, random, rng);
    ContactShadow(desk, Polygon(Project(ToWork(shot) * deviceToPlane, body)), WorkSpan(shot), 0.3,
                  0.5, random);
    photo.image = FromWork(desk, shot, 0);
    const DeviceTop top = DrawDevice(device, body, RasterDensity(shot, body), random, rng);
    LayPanel(photo.image, top.face, RoundedRectangle(body, top.radius), deviceToPicture,
             std::max(0.3, shot.blur), 1);
    ContactShadow(photo.image, Polygon(shot.outline), Span(shot), 0.1, 0.25, random);
    const Sheet paper = PrintSheet(shot, PaperColour(random, 225, 250), random, rng);
    LayPage(photo.image, paper.page, shot.planeToPicture, paper.blur);
}

// ---- Beside a shadow, a halo or a second sheet

void PaintShadowBeside(const Shot& shot, Photo& photo, Random& random, cv::RNG& rng) {
    enum { LiftedEdge, Underlay, Halo };
    const int beside = Choice(random, 3);
    const double span = WorkSpan(shot);
    // A lifted edge's shadow: hard-edged, along one side or two neighbours.
    const int side = Choice(random, 4);
    const bool two = Chance(random, 0.5);
    const double widths[] = {Uniform(random, 0.005, 0.02), Uniform(random, 0.005, 0.02)};
    const double taper[] = {Uniform(random, 0.5, 1), Uniform(random, 0.5, 1)};
    const double edgeDepth = Uniform(random, 0.3, 0.6), edgeBlur = Uniform(random, 0.1, 0.3);
    // A halo's grey ring all round.
    const double ring = Uniform(random, 0.005, 0.015), ringDepth = Uniform(random, 0.2, 0.45);
    // A second sheet, as large or larger, turned a little and shifted so that it shows beside
    // one side or two and may end under the first elsewhere.
    const double growX = Uniform(random, 1.0, 1.15), growY = Uniform(random, 1.0, 1.15);
    const double underTurn = Degrees(random, -6, 6);
    const cv::Point2d underShift{Uniform(random, -0.12, 0.12), Uniform(random, -0.12, 0.12)};
    const cv::Scalar underColour = PaperColour(random, 215, 252);
    const bool underPrinted = Chance(random, 0.4);

    cv::Mat desk = SomeDesk(shot, 0.4, random, rng);
    const Corners outline = Project(ToWork(shot), shot.subject);
    const cv::Rect2d& s = shot.subject;
    const cv::Rect2d under(s.x * growX, s.y * growY, s.width * growX, s.height * growY);
    const cv::Matx33d underToPlane = Motion(underTurn, underShift);
    ContactShadow(
        desk, Polygon(beside == Underlay ? Project(ToWork(shot) * underToPlane, under) : outline),
        WorkSpan(shot), 0.1, 0.3, random);
    if (beside == LiftedEdge) {
        for (int k = 0; k < (two ? 2 : 1); ++k) {
            const int j = (side + k) % 4;
            const cv::Point2d a = outline[j], b = outline[(j + 1) % 4], out = Outward(outline, j);
            const double w = widths[k] * span, inset = 0.002 * span;
            const double wa = w * (k == 0 ? 1 : taper[k]), wb = w * (k == 0 ? taper[k] : 1);
            Shadow(desk, {a - out * inset, b - out * inset, b + out * wb, a + out * wa},
                   edgeBlur * w, edgeDepth);
        }
    } else if (beside == Halo) {
        const double w = ring * span;
        Shadow(desk, Polygon(Grown(outline, w)), 0.3 * w, ringDepth);
    }
    photo.image = FromWork(desk, shot, 0);
    if (beside == Underlay) {
        const double density = RasterDensity(shot, under);
        Random underRandom(random());
        const Page second =
            underPrinted
                ? DrawPage(under, density, std::nullopt, false, underColour, underRandom, rng)
                : Page{UniformDesk(cv::Size(std::max(16, cvRound(under.width * density)),
                                            std::max(16, cvRound(under.height * density))),
                                   underColour, rng),
                       under};
        LayPanel(photo.image, second, Polygon(under), shot.planeToPicture * underToPlane,
                 std::max(0.3, shot.blur), 1);
    }
    const Sheet paper = PrintSheet(shot, PaperColour(random, 225, 250), random, rng);
    LayPage(photo.image, paper.page, shot.planeToPicture, paper.blur);
}

// ---- Folded

// A motion of space (homogeneous, 4 by 4) turning by `angle` about the line through the plane
// point `through` along the plane direction `along` (a unit vector).
cv::Matx44d TurnAbout(cv::Point2d through, cv::Point2d along, double angle) {
    const double x = along.x, y = along.y, c = std::cos(angle), s = std::sin(angle);
    const cv::Matx44d shift(1, 0, 0, through.x, 0, 1, 0, through.y, 0, 0, 1, 0, 0, 0, 0, 1),
        back(1, 0, 0, -through.x, 0, 1, 0, -through.y, 0, 0, 1, 0, 0, 0, 0, 1);
    const cv::Matx44d turn(c + x * x * (1 - c), x * y * (1 - c), y * s, 0,  //
                           x * y * (1 - c), c + y * y * (1 - c), -x * s, 0, //
                           -y * s, x * s, c, 0,                             //
                           0, 0, 0, 1);
    return shift * turn * back;
}

// One flat piece of the paper: its polygon in the unfolded sheet's plane and where it lies.
struct Panel {
    std::vector<cv::Point2d> polygon;
    cv::Matx44d motion; // from the unfolded sheet into space, the sheet's plane at z = 0
    double gain;        // how much of the light it catches
};

cv::Point3d Moved(const cv::Matx44d& motion, cv::Point2d p) {
    const cv::Vec4d q = motion * cv::Vec4d(p.x, p.y, 0, 1);
    return {q[0], q[1], q[2]};
}

// The creases of a sheet folded in thirds or in half, across its long side or its short one,
// opened up a little, and now and then one corner flared up.
struct Folding {
    bool acrossLong;
    int creases;                  // 1 or 2
    std::array<double, 2> at;     // off the even thirds or the middle, in shares of the side cut
    std::array<double, 2> angles; // radians
    std::array<double, 3> gains;  // per panel, the flat one first
    bool flare;
    int corner;                 // Quad order
    std::array<double, 2> legs; // in shares of the shorter side
    double flareAngle, flareGain;
};

Folding DrawFolding(Random& random) {
    Folding f;
    f.acrossLong = Chance(random, 0.7);
    f.creases = Chance(random, 0.65) ? 2 : 1;
    f.at = {Uniform(random, -0.04, 0.04), Uniform(random, -0.04, 0.04)};
    f.angles = {Degrees(random, 4, 18), Degrees(random, 4, 18)};
    f.gains = {Uniform(random, 0.96, 1.0), Uniform(random, 0.75, 0.95),
               Uniform(random, 0.75, 1.05)};
    f.flare = Chance(random, 0.35);
    f.corner = Choice(random, 4);
    f.legs = {Uniform(random, 0.08, 0.2), Uniform(random, 0.08, 0.2)};
    f.flareAngle = Degrees(random, 20, 50);
    f.flareGain = Uniform(random, 0.8, 1.05);
    return f;
}

// The panels of `paper` folded as `f` says, the turns scaled by `share`, and the paper's four
// corners in space, in Quad order of the unfolded sheet. The panels that turn rise off the desk
// towards the camera (negative z).
std::vector<Panel> Fold(const cv::Rect2d& paper, const Folding& f, double share,
                        std::array<cv::Point3d, 4>& corners) {
    const bool alongX = (paper.width >= paper.height) == f.acrossLong; // creases cut x
    const double length = alongX ? paper.width : paper.height;
    const double start = alongX ? paper.x : paper.y;
    std::vector<double> cuts{start};
    for (int k = 0; k < f.creases; ++k)
        cuts.push_back(start + length * ((k + 1.0) / (f.creases + 1) + f.at[k]));
    cuts.push_back(start + length);
    const auto point = [&](double u, double v) {
        return alongX ? cv::Point2d(u, v) : cv::Point2d(v, u);
    };
    const double v0 = alongX ? paper.y : paper.x, v1 = v0 + (alongX ? paper.height : paper.width);
    const cv::Point2d across = alongX ? cv::Point2d(0, 1) : cv::Point2d(1, 0);
    // The middle panel of three lies flat, or the first of two; the others turn at their crease.
    const int flat = f.creases == 2 ? 1 : 0;
    std::vector<Panel> panels;
    for (int k = 0; k <= f.creases; ++k) {
        Panel panel{{point(cuts[k], v0), point(cuts[k + 1], v0), point(cuts[k + 1], v1),
                     point(cuts[k], v1)},
                    cv::Matx44d::eye(),
                    f.gains[k == flat ? 0 : 1 + (k > flat)]};
        if (k != flat) {
            const double crease = k < flat ? cuts[k + 1] : cuts[k];
            const double angle = share * f.angles[k < flat ? 0 : 1];
            panel.motion = TurnAbout(point(crease, v0), across, angle);
            const cv::Point2d far = point(k < flat ? cuts[k] : cuts[k + 1], v0);
            if (Moved(panel.motion, far).z > 0)
                panel.motion = TurnAbout(point(crease, v0), across, -angle);
        }
        panels.push_back(panel);
    }
    const cv::Point2d sheetCorners[] = {
        paper.tl(), {paper.br().x, paper.y}, paper.br(), {paper.x, paper.br().y}};
    const auto owner = [&](cv::Point2d p) { // the panel that holds a corner of the paper
        const double u = alongX ? p.x : p.y;
        return u < (cuts.front() + cuts.back()) / 2 ? 0 : f.creases;
    };
    for (int k = 0; k < 4; ++k)
        corners[k] = Moved(panels[owner(sheetCorners[k])].motion, sheetCorners[k]);
    if (f.flare) {
        const cv::Point2d p = sheetCorners[f.corner];
        const cv::Point2d previous = sheetCorners[(f.corner + 3) % 4],
                          next = sheetCorners[(f.corner + 1) % 4];
        const double shorter = std::min(paper.width, paper.height);
        const cv::Point2d a = p + (previous - p) / cv::norm(previous - p) * (f.legs[0] * shorter),
                          b = p + (next - p) / cv::norm(next - p) * (f.legs[1] * shorter);
        Panel& holder = panels[owner(p)];
        // The corner gives way to the two ends of the hinge, each on its own side of the panel.
        std::size_t at = 0;
        for (std::size_t k = 1; k < holder.polygon.size(); ++k)
            if (cv::norm(holder.polygon[k] - p) < cv::norm(holder.polygon[at] - p))
                at = k;
        const cv::Point2d before = holder.polygon[(at + 3) % 4] - p;
        const bool aFirst = std::abs(before.cross(a - p)) < std::abs(before.cross(b - p));
        std::vector<cv::Point2d> cut;
        for (std::size_t k = 0; k < 4; ++k) {
            if (k != at) {
                cut.push_back(holder.polygon[k]);
                continue;
            }
            cut.push_back(aFirst ? a : b);
            cut.push_back(aFirst ? b : a);
        }
        const cv::Point2d hinge = (b - a) / cv::norm(b - a);
        cv::Matx44d lift = holder.motion * TurnAbout(a, hinge, share * f.flareAngle);
        if (Moved(lift, p).z > Moved(holder.motion, p).z)
            lift = holder.motion * TurnAbout(a, hinge, -share * f.flareAngle);
        holder.polygon = cut;
        panels.push_back({{a, p, b}, lift, f.flareGain});
        corners[f.corner] = Moved(lift, p);
    }
    return panels;
}

// From the sheet's plane, lifted off it by z, to picture pixels, for the camera of `shot`.
cv::Matx34d Projection(const Shot& shot) {
    const cv::Matx33d intrinsic(shot.focal, 0, shot.centre.x, 0, shot.focal, shot.centre.y, 0, 0,
                                1);
    const cv::Matx33d m = intrinsic.inv() * shot.planeToPicture; // [r1 r2 t]
    const cv::Vec3d r1(m(0, 0), m(1, 0), m(2, 0)), r2(m(0, 1), m(1, 1), m(2, 1));
    const cv::Vec3d r3 = r1.cross(r2);
    const cv::Matx34d pose(r1[0], r2[0], r3[0], m(0, 2), r1[1], r2[1], r3[1], m(1, 2), r1[2], r2[2],
                           r3[2], m(2, 2));
    return intrinsic * pose;
}

cv::Point2d Seen(const cv::Matx34d& projection, cv::Point3d p) {
    const cv::Vec3d q = projection * cv::Vec4d(p.x, p.y, p.z, 1);
    return {q[0] / q[2], q[1] / q[2]};
}

// The panel's plane, as the camera sees it: from the unfolded sheet to picture pixels.
cv::Matx33d PanelToPicture(const cv::Matx34d& projection, const cv::Matx44d& motion) {
    const cv::Matx<double, 4, 3> flat(1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1);
    return projection * motion * flat;
}

bool Within(const std::array<cv::Point3d, 4>& corners, const cv::Matx34d& projection, cv::Size size,
            double margin) {
    for (const cv::Point3d& c : corners) {
        const cv::Point2d p = Seen(projection, c);
        if (p.x < margin || p.y < margin || p.x > size.width - 1 - margin ||
            p.y > size.height - 1 - margin)
            return false;
    }
    return true;
}

void PaintFolded(const Shot& shot, Photo& photo, Random& random, cv::RNG& rng) {
    const Folding folding = DrawFolding(random);
    const cv::Matx34d projection = Projection(shot);
    // Opened less while a corner would leave the picture.
    double share = 1;
    std::array<cv::Point3d, 4> corners;
    std::vector<Panel> panels = Fold(shot.subject, folding, share, corners);
    for (int step = 0; step < 12 && !Within(corners, projection, shot.size, 0.02 * Span(shot));
         ++step) {
        share *= 0.75;
        panels = Fold(shot.subject, folding, share, corners);
    }
    for (std::size_t k = 0; k < 4; ++k) {
        const cv::Point2d p = Seen(projection, corners[k]);
        photo.outline->corners[k] = {p.x, p.y};
    }

    cv::Mat desk = SomeDesk(shot, 0.35, random, rng);
    // The shadow falls round the paper's footprint on the desk.
    std::vector<cv::Point2f> footprint;
    for (const Panel& panel : panels) {
        for (const cv::Point2d& q : panel.polygon) {
            const cv::Point3d p = Moved(panel.motion, q);
            footprint.push_back(Apply(ToWork(shot), {p.x, p.y}));
        }
    }
    std::vector<cv::Point2f> hull;
    cv::convexHull(footprint, hull);
    ContactShadow(desk, {hull.begin(), hull.end()}, WorkSpan(shot), 0.15, 0.35, random);
    photo.image = FromWork(desk, shot, 0);
    const Sheet paper = PrintSheet(shot, PaperColour(random, 215, 240), random, rng);
    for (const Panel& panel : panels)
        LayPanel(photo.image, paper.page, panel.polygon, PanelToPicture(projection, panel.motion),
                 paper.blur, panel.gain);
}

} // namespace

void PaintHard(PhotoKind kind, const Shot& shot, Photo& photo, Random& random, cv::RNG& rng) {
    switch (kind) {
    case PhotoKind::HeldBeforeFrame:
        return PaintHeld(shot, photo, random, rng);
    case PhotoKind::Tiles:
        return PaintTiles(shot, photo, random, rng);
    case PhotoKind::OnDevice:
        return PaintOnDevice(shot, photo, random, rng);
    case PhotoKind::ShadowBeside:
        return PaintShadowBeside(shot, photo, random, rng);
    case PhotoKind::Folded:
        return PaintFolded(shot, photo, random, rng);
    default:
        throw std::logic_error("no harder kind of photo with a sheet");
    }
}
