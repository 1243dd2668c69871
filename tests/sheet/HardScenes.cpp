/*
 * Paints the scenery for the harder photos: the things a held sheet hides part of, a hand gripping
 * it, tiled floors, tablet, laptop and book tops, panels of a page laid onto the picture, and
 * whole scenes with no sheet in them. Small painters in the unnamed namespaces serve the exported
 * ones. Every painter takes its choices from `random` and its noise from `rng`. One Grip made by
 * GripAt serves both HandBehind and DigitsInFront. LayPanel composites a premultiplied page raster
 * through a plane-to-picture homography, a band of rows at a time.
 */
#include "tests/sheet/HardScenes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <opencv2/imgproc.hpp>

namespace Scenery {

namespace {

constexpr int BandRows = 256; // warps go a band of rows at a time, keeping buffers small

// Rounds a real-valued box to whole pixels and keeps its width and height at least 1, so a shape
// that scales down to under a pixel is still drawn.
cv::Rect Box(double x, double y, double w, double h) {
    return {cvRound(x), cvRound(y), std::max(1, cvRound(w)), std::max(1, cvRound(h))};
}

// A smooth surface of `colour`, mottled by `spread` over features `cell` pixels large.
cv::Mat Surface(cv::Size size, cv::Scalar colour, double cell, double spread, cv::RNG& rng) {
    // The noise, scaled by half of `spread`, is centred on 0.5, midway between black and twice
    // `colour`. Features smaller than 2 pixels are not asked for.
    return Shade(FractalNoise(size, std::max(2.0, cell), 3, rng) * (spread / 2) + 0.5,
                 cv::Scalar::all(0), colour * 2);
}

// Lines of text as bars of `ink`, `pitch` apart down `area`, each of a random length, at
// most 12.
void TextBars(cv::Mat& picture, cv::Rect2d area, double pitch, cv::Scalar ink, Random& random) {
    // A band shorter than one pitch still gets one line.
    const int lines = std::max(1, static_cast<int>(area.height / pitch));
    // Uniform is drawn on all 12 passes even when fewer lines fit, so each call takes the same
    // number of values from `random` whatever the area's size.
    for (int k = 0; k < 12; ++k) {
        const double length = Uniform(random, 0.4, 1.0);
        if (k < lines)
            cv::rectangle(picture,
                          Box(area.x, area.y + k * pitch, area.width * length, 0.45 * pitch), ink,
                          cv::FILLED);
    }
}

// Maps `drawn` onto the quad `to` of `picture` through the homography of its outer corners,
// its rim anti-aliased; only where `cover` (8-bit, of drawn's size) is set, when it is given.
void WarpInto(cv::Mat& picture, const cv::Mat& drawn, const Corners& to,
              const cv::Mat& cover = cv::Mat()) {
    // The source quad is the whole of `drawn`, in the same corner order as `to`. A different order
    // would flip or twist the drawing.
    const Corners from = PictureCorners(drawn.size());
    std::vector<cv::Point2f> a, b;
    for (std::size_t k = 0; k < 4; ++k) {
        a.emplace_back(static_cast<float>(from[k].x), static_cast<float>(from[k].y));
        b.emplace_back(static_cast<float>(to[k].x), static_cast<float>(to[k].y));
    }
    const cv::Mat h = cv::getPerspectiveTransform(a, b);
    cv::Mat warped, covered;
    // Replicating the border keeps the colour at the rim of the warped drawing from fading toward
    // black, because the coverage mask below sets the edge instead.
    cv::warpPerspective(drawn, warped, h, picture.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    const cv::Mat opaque = cover.empty() ? cv::Mat(drawn.size(), CV_8U, cv::Scalar(255)) : cover;
    // A constant zero border makes the coverage fall to 0 outside the quad. Linear sampling gives
    // a one-pixel ramp at the rim, and that ramp is the anti-aliasing.
    cv::warpPerspective(opaque, covered, h, picture.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    cv::Mat inside, outside;
    covered.convertTo(inside, CV_32F, 1.0 / 255);
    // The weight on the old picture is 1 minus the coverage. For example, a covered value of 128
    // gives inside ≈ 0.502 and outside ≈ 0.498, so the two weights always sum to 1.
    covered.convertTo(outside, CV_32F, -1.0 / 255, 1.0);
    // Result = warped·inside + picture·outside, written back into picture.
    cv::blendLinear(warped, picture, inside, outside, picture);
}

// ---- The things behind a held sheet

cv::Mat WindowFront(cv::Size size, Random& random, cv::RNG& rng) {
    const double m = std::min(size.width, size.height);
    const cv::Scalar frames[] = {{35, 55, 85}, {32, 34, 38}, {232, 234, 234}, {70, 105, 150}};
    const cv::Scalar colour = Pick(random, frames);
    // The frame border is 5–9 % of the shorter side. The glazing bars are 30–60 % of the border.
    const double border = Uniform(random, 0.05, 0.09) * m, bar = Uniform(random, 0.3, 0.6) * border;
    const int columns = 1 + Choice(random, 3), rows = 1 + Choice(random, 3);
    const double washed = Chance(random, 0.4) ? Uniform(random, 0.5, 0.8) : 0;
    cv::Mat view = Landscape(size, random, rng);
    // Each value p becomes p·(1−washed) + 250·washed. For example, washed 0.5 turns 100 into 175.
    // When washed is 0 the view is unchanged.
    view.convertTo(view, -1, 1 - washed, 250 * washed); // a bright sky washes the garden out
    cv::Mat picture = Surface(size, colour, m / 4, 0.08, rng);
    const double innerW = size.width - 2 * border, innerH = size.height - 2 * border;
    // The inner span is shared among the panes after the bars between them are taken out. For
    // example, an inner width of 900, 3 columns and bar 30 gives panes (900−60)/3 = 280 wide.
    const double paneW = (innerW - (columns - 1) * bar) / columns,
                 paneH = (innerH - (rows - 1) * bar) / rows;
    const double bead = std::max(1.0, 0.12 * bar);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Clipped to the picture, because rounding in Box can push a pane a pixel past the
            // edge, and the copy below needs a box that lies inside both images.
            const cv::Rect pane =
                Box(border + c * (paneW + bar), border + r * (paneH + bar), paneW, paneH) &
                cv::Rect(cv::Point(0, 0), size);
            view(pane).copyTo(picture(pane));
            cv::rectangle(picture, pane, colour * 0.6, cvRound(bead));
        }
    }
    return picture;
}

cv::Mat DoorFront(cv::Size size, Random& random, cv::RNG& rng) {
    const double w = size.width, h = size.height, m = std::min(w, h);
    const cv::Scalar leaves[] = {{238, 240, 240}, {225, 230, 232}, {60, 95, 140}, {120, 90, 60}};
    const cv::Scalar leaf = Pick(random, leaves);
    // In 70 % of pictures the casing is a near-white trim. Otherwise it is a darker tone of the
    // door leaf.
    const cv::Scalar casing = Chance(random, 0.7) ? Vary(random, {240, 242, 242}, 6) : leaf * 0.8;
    const double side = Uniform(random, 0.07, 0.12) * w;
    const int rows = 2 + Choice(random, 2);
    const bool panelled = Chance(random, 0.7);
    cv::Mat picture = Surface(size, casing, m / 3, 0.04, rng);
    // The leaf starts `side` in from the top and left and is h − side tall, so it reaches the
    // bottom edge like a door standing on the floor.
    const cv::Rect2d door(side, side, w - 2 * side, h - side);
    const cv::Rect leafArea = Box(door.x, door.y, door.width, door.height) & cv::Rect({}, size);
    Surface(leafArea.size(), leaf, m / 3, 0.05, rng).copyTo(picture(leafArea));
    cv::rectangle(picture, Box(door.x, door.y, door.width, door.height), casing * 0.55,
                  std::max(1, cvRound(0.006 * m)));
    if (panelled) {
        // Two columns of panels with three gaps across and rows+1 gaps down. For example, a door
        // 100 wide gives gap 12 and panels (100−36)/2 = 32 wide.
        const double gap = 0.12 * door.width, pw = (door.width - 3 * gap) / 2,
                     ph = (door.height - (rows + 1) * gap) / rows;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < 2; ++c) {
                const cv::Rect panel =
                    Box(door.x + gap + c * (pw + gap), door.y + gap + r * (ph + gap), pw, ph);
                cv::rectangle(picture, panel, leaf * 0.78, std::max(1, cvRound(0.01 * m)));
                // Shifted up and left by 2 pixels and drawn lighter, so each sunk panel shows a
                // highlit edge.
                cv::rectangle(picture, panel - cv::Point(2, 2), leaf * 1.05 + cv::Scalar::all(8),
                              1);
            }
        }
    }
    // The handle sits 12 % of the door's width in from its right edge and just below half height.
    const cv::Point2d handle(door.br().x - 0.12 * door.width, door.y + 0.52 * door.height);
    // A vertical back plate, 0.04w wide and 0.14w tall, centred on the handle point.
    cv::rectangle(picture, Box(handle.x - 0.02 * w, handle.y - 0.07 * w, 0.04 * w, 0.14 * w),
                  {150, 150, 150}, cv::FILLED);
    // The lever reaches leftward from the plate across the leaf.
    cv::rectangle(picture, Box(handle.x - 0.12 * w, handle.y - 0.012 * w, 0.14 * w, 0.024 * w),
                  {190, 190, 195}, cv::FILLED);
    return picture;
}

cv::Mat PictureFrameFront(cv::Size size, Random& random, cv::RNG& rng) {
    const double m = std::min(size.width, size.height);
    const cv::Scalar mouldings[] = {{25, 30, 40}, {30, 60, 100}, {60, 150, 190}, {20, 20, 20}};
    const cv::Scalar moulding = Pick(random, mouldings);
    const double width = Uniform(random, 0.05, 0.11) * m;
    // Half of the frames have no mat, and then the art fills the moulding's opening.
    const double mat = Chance(random, 0.5) ? Uniform(random, 0.06, 0.14) * m : 0;
    const cv::Scalar matColour = Vary(random, {228, 232, 235}, 8);
    const bool abstract = Chance(random, 0.4);
    const cv::Scalar dark = Vary(random, {60, 60, 70}, 50),
                     light = Vary(random, {200, 190, 180}, 50);
    cv::Mat picture = Surface(size, moulding, m / 5, 0.1, rng);
    // The mat or art opening inside the moulding. It is filled flat before the art is laid over
    // its middle.
    const cv::Rect inner = Box(width, width, size.width - 2 * width, size.height - 2 * width);
    picture(inner).setTo(matColour);
    const cv::Rect art = Box(width + mat, width + mat, size.width - 2 * (width + mat),
                             size.height - 2 * (width + mat));
    // Either a mottled abstract between two varied tones or a landscape, sized to the art box.
    cv::Mat painting =
        abstract ? Shade(FractalNoise(art.size(), art.width / 2.0, 5, rng) * 0.3 + 0.5, dark, light)
                 : Landscape(art.size(), random, rng);
    painting.copyTo(picture(art));
    // A lighter line along the moulding's inner edge, where it meets the mat.
    cv::rectangle(picture, inner, moulding * 1.6, std::max(1, cvRound(0.008 * m)));
    return picture;
}

cv::Mat ScreenFront(cv::Size size, Random& random, cv::RNG& rng) {
    const double w = size.width, h = size.height, m = std::min(w, h);
    const double bezel = Uniform(random, 0.025, 0.06) * m;
    // 0 shows a text window, 1 a film, and anything else a dark screen.
    const int content = Choice(random, 3);
    const cv::Scalar accent = Vary(random, {180, 120, 40}, 60);
    cv::Mat picture = Surface(size, Vary(random, {24, 24, 27}, 5), m / 3, 0.05, rng);
    const cv::Rect screen = Box(bezel, bezel, w - 2 * bezel, h - 2 * bezel);
    cv::Mat shown;
    if (content == 0) { // a window of text beside a side bar
        shown = cv::Mat(screen.size(), CV_8UC3, cv::Scalar::all(242));
        const double sw = screen.width, sh = screen.height;
        cv::rectangle(shown, Box(0, 0, sw, 0.07 * sh), accent, cv::FILLED);
        cv::rectangle(shown, Box(0, 0.07 * sh, 0.22 * sw, 0.93 * sh), {215, 215, 212}, cv::FILLED);
        TextBars(shown, {0.27 * sw, 0.14 * sh, 0.65 * sw, 0.8 * sh}, 0.05 * sh, {90, 90, 90},
                 random);
    } else if (content == 1) { // a film
        shown = Landscape(screen.size(), random, rng);
    } else { // dark, with the room reflected
        // Low-contrast noise between black and a dim grey stands in for the room reflected in a
        // dark screen.
        shown = Shade(FractalNoise(screen.size(), screen.width / 2.0, 3, rng) * 0.1 + 0.5,
                      cv::Scalar::all(0), cv::Scalar::all(70));
    }
    shown.copyTo(picture(screen));
    return picture;
}

// The back of a garden chair: uprights, rails and slats, set in `cover`.
cv::Mat ChairFront(cv::Size size, cv::Mat& cover, Random& random) {
    const double w = size.width, h = size.height;
    const cv::Scalar woods[] = {{60, 100, 150}, {235, 235, 232}, {40, 45, 50}, {90, 130, 110}};
    const cv::Scalar wood = Pick(random, woods);
    const double upright = Uniform(random, 0.06, 0.1) * w, rail = Uniform(random, 0.08, 0.12) * h;
    const int slats = 4 + Choice(random, 3);
    const double fill = Uniform(random, 0.5, 0.75);
    cv::Mat picture(size, CV_8UC3, wood);
    // The cover is rebuilt from zero here, so whatever `cover` held before is dropped. Only the
    // chair's parts end up set in it, and the gaps between slats stay open.
    cover = cv::Mat(size, CV_8U, cv::Scalar(0));
    // Paints one part with its top 15 % lighter as a lit edge, and marks the part in `cover`.
    const auto part = [&](cv::Rect2d r, double light) {
        const cv::Rect box = Box(r.x, r.y, r.width, r.height);
        cv::rectangle(picture, box, wood * light, cv::FILLED);
        cv::rectangle(picture, Box(r.x, r.y, r.width, 0.15 * r.height), wood * (light + 0.15),
                      cv::FILLED);
        cv::rectangle(cover, box, cv::Scalar(255), cv::FILLED);
    };
    // The slats share the height between the two rails. Each one is fill·pitch tall and centred in
    // its pitch. For example, h 1000, rail 100, 4 slats and fill 0.5 give pitch 200, with the
    // first slat at y 150 and 100 tall.
    const double pitch = (h - 2 * rail) / slats;
    for (int k = 0; k < slats; ++k)
        part({upright, rail + (k + (1 - fill) / 2) * pitch, w - 2 * upright, fill * pitch}, 0.95);
    // The rails and uprights are painted after the slats, so they overlap the slat ends and read
    // as the frame.
    part({0, 0, w, rail}, 1.0);
    part({0, h - rail, w, rail}, 0.9);
    part({0, 0, upright, h}, 0.85);
    part({w - upright, 0, upright, h}, 0.85);
    return picture;
}

// The parasol's canvas along the top of the picture and its shade over the upper part.
void Parasol(cv::Mat& picture, Random& random) {
    const double w = picture.cols, h = picture.rows;
    const cv::Scalar canvases[] = {{40, 40, 170}, {60, 120, 60}, {170, 200, 215}, {140, 90, 40}};
    const cv::Scalar canvas = Pick(random, canvases);
    const double edge = Uniform(random, 0.05, 0.15) * h, shade = Uniform(random, 0.35, 0.7) * h;
    const double slope = Uniform(random, -0.2, 0.2) * h, depth = Uniform(random, 0.25, 0.5);
    const int scallops = 3 + Choice(random, 4);
    // The shade band runs from far above the picture down to a lower edge tilted by ±slope. Its
    // edge is softened over 4 % of the height.
    Shadow(picture, {{-w, -h}, {2 * w, -h}, {2 * w, shade + slope}, {-w, shade - slope}}, 0.04 * h,
           depth);
    // The canvas polygon starts just beyond the top-right and top-left corners. It then runs back
    // along the scalloped hem from x = 0 to x = w, and closes over the top.
    std::vector<cv::Point2d> hem{{w + 10, -10}, {-10, -10}};
    // There are 8 points per scallop. |sin| bulges the hem down by up to 30 % of `edge` between
    // the points where it touches `edge`.
    for (int k = 0; k <= 8 * scallops; ++k) {
        const double t = static_cast<double>(k) / (8 * scallops);
        hem.emplace_back(t * w, edge + 0.3 * edge * std::abs(std::sin(Pi * t * scallops)));
    }
    // The underside of the canvas is seen from below, so it is painted at 60 % of its colour.
    Fill(picture, hem, canvas * 0.6);
}

} // namespace

cv::Mat FramedBackdrop(cv::Size size, const Corners& frame, Backdrop style, Random& random,
                       cv::RNG& rng) {
    const cv::Scalar walls[] = {
        {225, 230, 232}, {170, 195, 215}, {200, 200, 190}, {120, 150, 170}, {95, 115, 95}};
    const cv::Scalar wall = Pick(random, walls);
    const cv::Point2d cast{Uniform(random, -0.01, 0.01), Uniform(random, 0.0, 0.015)};
    cv::Mat picture = Surface(size, wall, size.width / 2.0, 0.05, rng);
    // `frame` is taken in the order top-left, top-right, bottom-right, bottom-left. Its width and
    // height are the means of its opposite edges.
    const double wide = (cv::norm(frame[1] - frame[0]) + cv::norm(frame[2] - frame[3])) / 2,
                 high = (cv::norm(frame[3] - frame[0]) + cv::norm(frame[2] - frame[1])) / 2;
    // The drawing is scaled so its longer side is at most 1600 pixels, and it is never scaled up.
    // For example, wide 3200 and high 2000 give k 0.5 and a 1600×1000 raster. Each side is kept at
    // least 16 pixels.
    const double k = std::min(1.0, 1600 / std::max(wide, high));
    const cv::Size raster(std::max(16, cvRound(wide * k)), std::max(16, cvRound(high * k)));
    // The garden scene replaces the wall with a landscape, masks the chair to its own parts, and
    // adds a parasol over the top. It casts no frame shadow.
    if (style == Backdrop::GardenChair) { // in the garden, the chair standing on the lawn
        picture = Landscape(size, random, rng);
        cv::Mat cover;
        const cv::Mat chair = ChairFront(raster, cover, random);
        WarpInto(picture, chair, frame, cover);
        Parasol(picture, random);
        return picture;
    }
    const cv::Mat thing = style == Backdrop::Window         ? WindowFront(raster, random, rng)
                          : style == Backdrop::Door         ? DoorFront(raster, random, rng)
                          : style == Backdrop::PictureFrame ? PictureFrameFront(raster, random, rng)
                                                            : ScreenFront(raster, random, rng);
    // The drop shadow is the frame shifted by `cast` times its shorter side: up to 1 % sideways
    // and up to 1.5 % down.
    std::vector<cv::Point2d> shadow;
    const double reach = std::min(wide, high);
    for (const cv::Point2d& p : frame)
        shadow.push_back(p + cast * reach);
    Shadow(picture, shadow, 0.01 * reach, 0.25);
    // The thing is warped over its shadow, so only the offset part of the shadow shows.
    WarpInto(picture, thing, frame);
    return picture;
}

// ---- The hand

Grip GripAt(cv::Point2d at, cv::Point2d outward, double span, Random& random) {
    Grip grip;
    grip.at = at;
    grip.outward = outward;
    // Every size in the grip scales with the finger's width, which is 3.5–5 % of `span`.
    grip.finger = Uniform(random, 0.035, 0.05) * span;
    grip.reach = Uniform(random, 0.6, 1.4) * grip.finger;
    grip.turn = Degrees(random, -25, 25);
    grip.armTurn = Degrees(random, -25, 25);
    grip.cuff = Uniform(random, 3, 6) * grip.finger;
    // 60 % of grips show one digit. The rest show 2 or 3.
    grip.digits = Chance(random, 0.6) ? 1 : 2 + Choice(random, 2);
    // One length factor for each of up to three digits. DigitsInFront reads only the first
    // `digits` of them.
    grip.lengths = {Uniform(random, 0.7, 1.2), Uniform(random, 0.7, 1.2),
                    Uniform(random, 0.7, 1.2)};
    // The offset of each finger's shadow: a quarter of a finger width in a random direction.
    grip.cast = Turned({0.25 * grip.finger, 0}, Uniform(random, 0, 2 * Pi));
    const cv::Scalar sleeves[] = {
        {40, 40, 40}, {120, 70, 30}, {200, 200, 200}, {50, 50, 140}, {90, 110, 80}};
    grip.skin = SkinTone(random);
    grip.sleeve = Pick(random, sleeves);
    return grip;
}

void HandBehind(cv::Mat& picture, const Grip& grip) {
    // The arm runs along `outward` turned by armTurn, and `n` is its unit normal. The strips below
    // are built in this frame.
    const cv::Point2d d = Turned(grip.outward, grip.armTurn), n(-d.y, d.x);
    // `far` is long enough that the sleeve always runs past the picture's edge.
    const double f = grip.finger, far = 2.0 * (picture.cols + picture.rows);
    // A quad along the arm from distance `from` to `to` past the grip point, with half-widths
    // halfFrom and halfTo at its two ends, so it can taper.
    const auto strip = [&](double from, double to, double halfFrom, double halfTo) {
        const cv::Point2d a = grip.at + d * from, b = grip.at + d * to;
        return std::vector<cv::Point2d>{a + n * halfFrom, b + n * halfTo, b - n * halfTo,
                                        a - n * halfFrom};
    };
    const double angle = std::atan2(grip.outward.y, grip.outward.x);
    // Each darker, wider shape is painted before a lighter, narrower one on top, so the darker one
    // shows only as a rim. This applies to the palm, to the wrist, and to the sleeve.
    Fill(picture, Ellipse(grip.at + grip.outward * (0.8 * f), 1.9 * f, 1.7 * f, angle),
         grip.skin * 0.85);
    Fill(picture, strip(1.2 * f, grip.cuff + f, 1.3 * f, 1.4 * f), grip.skin * 0.8);
    Fill(picture, strip(1.2 * f, grip.cuff + f, 0.9 * f, 1.0 * f), grip.skin * 0.92);
    Fill(picture, Ellipse(grip.at + grip.outward * (0.8 * f), 1.4 * f, 1.2 * f, angle), grip.skin);
    // The sleeve starts at `cuff` and covers the inner end of the wrist strips.
    Fill(picture, strip(grip.cuff, far, 1.7 * f, 2.6 * f), grip.sleeve * 0.75);
    Fill(picture, strip(grip.cuff, far, 1.2 * f, 2.0 * f), grip.sleeve);
}

void DigitsInFront(cv::Mat& picture, const Grip& grip) {
    // The fingers point back over the sheet along −outward, turned by `turn`. `side` spreads them
    // across the grip without that turn.
    const cv::Point2d in = Turned(-grip.outward, grip.turn), side(-grip.outward.y, grip.outward.x);
    // A lone digit is drawn 20 % thicker than one of several.
    const double f = grip.digits == 1 ? 1.2 * grip.finger : grip.finger;
    const double angle = std::atan2(in.y, in.x), length = 2.8 * f;
    for (int k = 0; k < grip.digits; ++k) {
        // The digits are centred on the grip. For example, with 3 digits the offsets are −1.05, 0
        // and +1.05 finger widths.
        const double offset = (k - (grip.digits - 1) / 2.0) * 1.05 * grip.finger;
        // Each tip lies inward of the grip point by reach times its own length factor.
        const cv::Point2d tip =
            grip.at + side * offset - grip.outward * (grip.reach * grip.lengths[k]);
        // The finger's ellipse is 2.8 widths long and ends at the tip, so its centre lies half a
        // length back along `in`.
        const cv::Point2d centre = tip - in * (length / 2);
        std::vector<cv::Point2d> under = Ellipse(centre, length / 2, f / 2, angle);
        // The same outline shifted by `cast` gives the shadow under the finger. It is painted
        // before the finger so the finger covers most of it.
        for (cv::Point2d& p : under)
            p += grip.cast;
        Shadow(picture, under, 0.3 * f, 0.35);
        // Four nested ellipses, each narrower and brighter (0.8, 0.87, 0.94 and 1.01 of the skin),
        // round the finger off.
        for (int ring = 0; ring < 4; ++ring)
            Fill(picture, Ellipse(centre, length / 2, f / 2 * (1 - 0.22 * ring), angle),
                 grip.skin * (0.8 + 0.07 * ring));
        // The nail, near the tip, halfway between the skin and a light grey.
        Fill(picture, Ellipse(tip - in * (0.4 * f), 0.32 * f, 0.26 * f, angle),
             (grip.skin + cv::Scalar::all(230)) * 0.5);
    }
}

// ---- Floors and devices

namespace {

// A number from 0 to 1 for a tile, the same wherever it is drawn.
double TileHash(int i, int j, std::uint32_t salt) {
    // Mixes the tile's column and row with `salt`. The same i, j and salt always give the same
    // value, so every pixel of one tile gets one shade, and another salt gives another pattern.
    std::uint32_t h = salt ^ (static_cast<std::uint32_t>(i) * 73856093u) ^
                      (static_cast<std::uint32_t>(j) * 19349663u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The low 16 bits, scaled to 0–1.
    return (h & 0xffffu) / 65535.0;
}

} // namespace

cv::Mat TiledFloor(cv::Size size, const cv::Matx33d& planeToPicture, Random& random, cv::RNG& rng) {
    // 60 % of floors lie within ±8° of the sheet's axes. The rest may turn any way.
    const double angle = Chance(random, 0.6) ? Degrees(random, -8, 8) : Uniform(random, 0, Pi);
    const double tile = Uniform(random, 0.3, 1.0); // the tile's long side, in sheet lengths
    const double ratio = Chance(random, 0.5) ? 1 : Uniform(random, 1.4, 2.0);
    // Only oblong tiles are laid in staggered rows.
    const bool staggered = ratio > 1 && Chance(random, 0.5);
    const double grout = Uniform(random, 0.006, 0.018);
    const double offsetX = Uniform(random, 0, 1), offsetY = Uniform(random, 0, 1);
    // One salt per floor, so tile shades differ from floor to floor.
    const std::uint32_t salt = random();
    const cv::Scalar tiles[] = {{185, 205, 220}, {150, 152, 155}, {70, 100, 165},
                                {75, 75, 80},    {222, 224, 225}, {120, 150, 170}};
    const cv::Scalar face =
        Vary(random, tiles[Choice(random, 6)], 5); // glazes are greys and earths
    const cv::Scalar joint = face * Uniform(random, 0.25, 0.55);
    const double spread = Uniform(random, 0.03, 0.1);

    // Floor units are the sheet's plane units rotated by `angle`, so the tiles lie in the same
    // plane as the sheet.
    const cv::Matx33d floorToPicture =
        planeToPicture * cv::Matx33d(std::cos(angle), -std::sin(angle), 0, std::sin(angle),
                                     std::cos(angle), 0, 0, 0, 1);
    // The picture's corners mapped back onto the floor bound the part of the floor that can be
    // seen.
    std::vector<cv::Point2f> seen;
    for (cv::Point2d p : PictureCorners(size))
        seen.push_back(Apply(floorToPicture.inv(), p));
    const cv::Rect2f box = cv::boundingRect(seen);
    // Raster pixels per floor unit, chosen so the raster's longer side is about 1.2 times the
    // picture's longer side, and at most 1600. For example, a 1000×750 picture seeing a 4×3 floor
    // box gives density 300 and a 1202×902 raster.
    const double density =
        std::min(1600.0, 1.2 * std::max(size.width, size.height)) / std::max(box.width, box.height);
    const cv::Size raster(cvCeil(box.width * density) + 2, cvCeil(box.height * density) + 2);
    const cv::Mat mottle = FractalNoise(raster, 0.2 * density, 4, rng);
    const double tw = tile, th = tile / ratio;
    cv::Mat texture(raster, CV_8UC3);
    for (int y = 0; y < raster.height; ++y) {
        // The inverse of rasterToFloor: raster row y lies at floor v = box.y + y/density.
        const double v = box.y + y / density;
        const double row = v / th + offsetY;
        const int j = static_cast<int>(std::floor(row));
        const double fy = (row - j) * th;
        // Odd rows move half a tile along when staggered.
        const double shift = staggered && (j & 1) ? 0.5 : 0;
        cv::Vec3b* out = texture.ptr<cv::Vec3b>(y);
        for (int x = 0; x < raster.width; ++x) {
            const double u = box.x + x / density;
            const double column = u / tw + offsetX + shift;
            const int i = static_cast<int>(std::floor(column));
            const double fx = (column - i) * tw;
            // The distance to the nearest joint's middle, in raster pixels.
            const double toJoint = std::min({fx, tw - fx, fy, th - fy}) * density;
            const double half = grout / 2 * density;
            // The joint has a one-pixel anti-aliased edge. For example, with half 3, toJoint
            // values of 2.5, 3 and 3.5 give inJoint 1, 0.5 and 0.
            const double inJoint = std::clamp(half + 0.5 - toJoint, 0.0, 1.0);
            // From the joint's edge, the tile brightens over 1.5·half + 1 pixels. This darkens its
            // rim by up to 10 %.
            const double bevel = std::clamp((toJoint - half) / (1.5 * half + 1), 0.0, 1.0);
            // Each tile varies by up to ±spread through its hash, plus a slight mottle shared
            // across the floor.
            const double shade =
                (1 + spread * (TileHash(i, j, salt) - 0.5) * 2 + 0.025 * mottle.at<float>(y, x)) *
                (0.9 + 0.1 * bevel);
            for (int c = 0; c < 3; ++c)
                out[x][c] =
                    cv::saturate_cast<uchar>(face[c] * shade * (1 - inJoint) + joint[c] * inJoint);
        }
    }
    // Raster pixel to floor unit, matching the u and v worked out in the loop.
    const cv::Matx33d rasterToFloor(1 / density, 0, box.x, 0, 1 / density, box.y, 0, 0, 1);
    cv::Mat floor;
    // Reflecting the border fills any edge pixels the raster's 2-pixel margin does not reach.
    cv::warpPerspective(texture, floor, floorToPicture * rasterToFloor, size, cv::INTER_LINEAR,
                        cv::BORDER_REFLECT);
    return floor;
}

DeviceTop DrawDevice(Device device, const cv::Rect2d& body, double density, Random& random,
                     cv::RNG& rng) {
    // The face raster is the body in plane units times `density`, with each side at least 16
    // pixels.
    const cv::Size raster(std::max(16, cvRound(body.width * density)),
                          std::max(16, cvRound(body.height * density)));
    const double m = std::min(raster.width, raster.height);
    const cv::Scalar covers[] = {{40, 30, 110}, {90, 45, 25}, {32, 32, 32}, {45, 80, 45}};
    const cv::Scalar colour = device == Device::Tablet   ? Vary(random, {24, 24, 27}, 5)
                              : device == Device::Laptop ? Vary(random, {70, 70, 74}, 15)
                                                         : Pick(random, covers);
    // The corner radius is in the body's plane units, as a share of its shorter side. Tablets are
    // roundest and books nearly square.
    const double radius = (device == Device::Tablet   ? Uniform(random, 0.04, 0.07)
                           : device == Device::Laptop ? Uniform(random, 0.015, 0.03)
                                                      : Uniform(random, 0.002, 0.006)) *
                          std::min(body.width, body.height);
    // The bezel is measured in raster pixels.
    const double bezel = Uniform(random, 0.04, 0.08) * m;
    const double glare = Uniform(random, 0.1, 0.3);
    // `top.face` pairs the painted raster with `body`, the rectangle it covers on the plane.
    DeviceTop top{{Surface(raster, colour, m / 3, device == Device::Book ? 0.08 : 0.03, rng), body},
                  radius};
    cv::Mat& face = top.face.image;
    if (device == Device::Tablet) {
        const cv::Rect screen =
            Box(bezel, bezel, raster.width - 2 * bezel, raster.height - 2 * bezel);
        cv::Mat glass = face(screen);
        // Scaling the view of `face` in place darkens the screen to 70 % inside the bezel.
        glass.convertTo(glass, -1, 0.7);
        // The camera dot is centred in the top bezel.
        cv::circle(face, cv::Point(cvRound(raster.width / 2.0), cvRound(bezel / 2)),
                   std::max(1, cvRound(bezel / 8)), {55, 50, 50}, cv::FILLED, cv::LINE_AA);
    } else if (device == Device::Laptop) {
        cv::ellipse(face, cv::Point(raster.width / 2, raster.height / 2),
                    cv::Size(cvRound(0.05 * m), cvRound(0.06 * m)), 0, 0, 360, colour * 1.5,
                    cv::FILLED, cv::LINE_AA);
    } else { // a spine along the left and the title at the top
        // The spine takes 6 % of the width.
        cv::rectangle(face, Box(0, 0, 0.06 * raster.width, raster.height), colour * 0.6,
                      cv::FILLED);
        const cv::Scalar gold{80, 170, 210};
        cv::rectangle(
            face,
            Box(0.2 * raster.width, 0.08 * raster.height, 0.6 * raster.width, 0.1 * raster.height),
            gold, std::max(1, cvRound(0.006 * m)));
        TextBars(
            face,
            {0.25 * raster.width, 0.1 * raster.height, 0.5 * raster.width, 0.08 * raster.height},
            0.04 * raster.height, gold, random);
    }
    // The light's reflection: a broad band across the glass or the lid.
    cv::Mat sheen(raster, CV_32F);
    // Gain = 1 + glare·exp(−((x − y − 0.2m)/(0.4m))²), a band parallel to the raster's main
    // diagonal. For example, glare 0.2 gives ×1.2 on the band and about ×1.074 at 0.4m away from
    // it.
    for (int y = 0; y < raster.height; ++y)
        for (int x = 0; x < raster.width; ++x)
            sheen.at<float>(y, x) = static_cast<float>(
                1 + glare * std::exp(-std::pow((x - y - 0.2 * m) / (0.4 * m), 2)));
    cv::Mat sheen3;
    cv::merge(std::vector<cv::Mat>(3, sheen), sheen3);
    face.convertTo(face, CV_32FC3);
    // Glass and lids also get a flat lift of 25·glare. Books get none. Converting back to 8 bits
    // saturates anything above 255.
    face = face.mul(sheen3) + cv::Scalar::all(device == Device::Book ? 0 : 25 * glare);
    face.convertTo(face, CV_8UC3);
    return top;
}

std::vector<cv::Point2d> RoundedRectangle(const cv::Rect2d& r, double radius) {
    // Limited to half the shorter side, so opposite arcs at most meet.
    radius = std::clamp(radius, 0.0, std::min(r.width, r.height) / 2);
    // The centres run top-right, bottom-right, bottom-left, top-left, which with y pointing down
    // sweeps clockwise on screen.
    const cv::Point2d centres[] = {{r.x + r.width - radius, r.y + radius},
                                   {r.x + r.width - radius, r.y + r.height - radius},
                                   {r.x + radius, r.y + r.height - radius},
                                   {r.x + radius, r.y + radius}};
    std::vector<cv::Point2d> polygon;
    for (int k = 0; k < 4; ++k) {
        for (int step = 0; step <= 8; ++step) {
            // Corner k spans −90°+90k to 90k in 8 steps, which is 9 points and 36 in all. A radius
            // of 0 stacks them on the rectangle's corners.
            const double a = (-90 + 90 * k + 90.0 * step / 8) * Pi / 180;
            polygon.push_back(centres[k] + radius * cv::Point2d(std::cos(a), std::sin(a)));
        }
    }
    return polygon;
}

void LayPanel(cv::Mat& picture, const Page& page, const std::vector<cv::Point2d>& polygon,
              const cv::Matx33d& planeToPicture, double blur, double gain) {
    // The raster is padded by three blur sigmas plus 2 pixels, so the blur can spread past the
    // panel's rim into empty cover.
    const int pad = cvCeil(3 * blur) + 2;
    // Plane units per raster pixel along each axis.
    const double sx = page.paper.width / page.image.cols, sy = page.paper.height / page.image.rows;
    // Padded raster pixel centre to plane, where raster column x sits at paper.x + (x + 0.5 −
    // pad)·sx. The inRaster formula below is its inverse.
    const cv::Matx33d rasterToPlane(sx, 0, page.paper.x + (0.5 - pad) * sx, 0, sy,
                                    page.paper.y + (0.5 - pad) * sy, 0, 0, 1);
    std::vector<cv::Point2d> inRaster;
    std::vector<cv::Point2f> seen;
    for (const cv::Point2d& p : polygon) {
        inRaster.emplace_back((p.x - page.paper.x) / sx - 0.5 + pad,
                              (p.y - page.paper.y) / sy - 0.5 + pad);
        seen.push_back(Apply(planeToPicture, p));
    }
    cv::Rect box = cv::boundingRect(seen);
    // The panel's picture bounds, padded by the same margin and clipped to the picture. If nothing
    // is left, the panel is off the picture.
    box = cv::Rect(box.x - pad, box.y - pad, box.width + 2 * pad, box.height + 2 * pad) &
          cv::Rect(0, 0, picture.cols, picture.rows);
    if (box.empty())
        return;
    // Premultiplied by the panel's cover, as LayPage keeps the page.
    cv::Mat colour,
        cover(page.image.rows + 2 * pad, page.image.cols + 2 * pad, CV_8U, cv::Scalar(0));
    // Replicated edges keep colour under the blurred rim from darkening toward black.
    cv::copyMakeBorder(page.image, colour, pad, pad, pad, pad, cv::BORDER_REPLICATE);
    // The panel's cover is the polygon filled in the padded raster, so only that part of the page
    // is laid.
    Fill(cover, inRaster, cv::Scalar(255));
    std::vector<cv::Mat> channels;
    cv::split(colour, channels);
    // Multiplying by cover·gain/255 premultiplies the colour and applies the gain. For example,
    // cover 128 and gain 1 halve it.
    for (cv::Mat& channel : channels)
        cv::multiply(channel, cover, channel, gain / 255);
    channels.push_back(cover);
    cv::Mat opaque, band;
    cv::merge(channels, opaque);
    // Colour and cover are blurred together, so the premultiplied colour stays matched to its
    // softened cover.
    if (blur >= 0.5)
        cv::GaussianBlur(opaque, opaque, cv::Size(), blur);
    // Each band of rows warps straight into its own rows of the box. The band's origin is folded
    // into the homography.
    for (int top = 0; top < box.height; top += BandRows) {
        // Padded raster to plane to picture, then shifted so the band's top-left pixel of the box
        // is (0, 0).
        const cv::Matx33d toBand =
            cv::Matx33d(1, 0, -box.x, 0, 1, -box.y - top, 0, 0, 1) * planeToPicture * rasterToPlane;
        cv::warpPerspective(opaque, band, toBand, {box.width, std::min(BandRows, box.height - top)},
                            cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        for (int y = 0; y < band.rows; ++y) {
            const cv::Vec4b* from = band.ptr<cv::Vec4b>(y);
            cv::Vec3b* to = picture.ptr<cv::Vec3b>(box.y + top + y) + box.x;
            for (int x = 0; x < box.width; ++x) {
                // The "over" composite with premultiplied colour: new = colour +
                // old·(255−cover)/255, rounded. For example, colour 100, cover 200 and old 50 give
                // 100 + 11 = 111.
                const int uncovered = 255 - from[x][3];
                // A pixel the band does not cover at all is left as it was.
                for (int c = 0; c < 3 && uncovered < 255; ++c)
                    to[x][c] =
                        cv::saturate_cast<uchar>(from[x][c] + (to[x][c] * uncovered + 127) / 255);
            }
        }
    }
}

// ---- Scenes without a document

namespace {

cv::Mat Sky(cv::Size size, Random& random) {
    const cv::Scalar zenith = Vary(random, {200, 150, 90}, 25),
                     haze = Vary(random, {240, 228, 215}, 10);
    cv::Mat t(size, CV_32F);
    // Row y gets t = y/height, so the sky runs from `zenith` at the top toward `haze` at the
    // bottom.
    for (int y = 0; y < size.height; ++y)
        t.row(y).setTo(static_cast<float>(y) / size.height);
    return Shade(t, zenith, haze);
}

// Storeys of windows in a grid over a wall, the sky above the roof.
cv::Mat Facade(cv::Size size, Random& random, cv::RNG& rng) {
    const double w = size.width, h = size.height;
    const cv::Scalar walls[] = {{170, 195, 215}, {150, 150, 150}, {60, 80, 150}, {220, 222, 222}};
    const cv::Scalar wall = Pick(random, walls);
    const cv::Scalar frame = Chance(random, 0.6) ? Vary(random, {235, 235, 235}, 8) : wall * 0.5;
    // The roofline may lie above the top (down to −10 % of h). The wall then fills the whole
    // height and the top storey is cut off.
    const double roof = Uniform(random, -0.1, 0.25) * h;
    const int rows = 3 + Choice(random, 6), columns = 3 + Choice(random, 6);
    const double fill = Uniform(random, 0.4, 0.7), tall = Uniform(random, 0.5, 0.75);
    const bool sills = Chance(random, 0.6);
    cv::Mat picture = Sky(size, random);
    // The wall is painted from the roofline, clamped to 0, down to the bottom. The sky shows above
    // it.
    Surface(cv::Size(size.width, std::max(1, size.height - std::max(0, cvRound(roof)))), wall,
            w / 6, 0.06, rng)
        .copyTo(picture.rowRange(std::max(0, cvRound(roof)), size.height));
    // The storeys share the height from the roofline down, including any part above the picture.
    const double cellW = w / columns, cellH = (h - roof) / rows;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Each window's glass gets its own darkness.
            const double shade = Uniform(random, 0.3, 0.8);
            const cv::Rect window =
                Box(c * cellW + (1 - fill) / 2 * cellW, roof + r * cellH + (1 - tall) / 2 * cellH,
                    fill * cellW, tall * cellH);
            cv::rectangle(picture, window, Vary(random, {120, 100, 80}, 20) * shade, cv::FILLED);
            // Frame and mullion widths scale with the window's width.
            cv::rectangle(picture, window, frame, std::max(1, cvRound(0.08 * fill * cellW)));
            cv::line(picture, {window.x + window.width / 2, window.y},
                     {window.x + window.width / 2, window.br().y}, frame,
                     std::max(1, cvRound(0.05 * fill * cellW)));
            if (sills)
                cv::rectangle(picture,
                              Box(window.x - 0.05 * cellW, window.br().y,
                                  window.width + 0.1 * cellW, 0.04 * cellH),
                              wall * 0.75, cv::FILLED);
        }
    }
    return picture;
}

// A house's gable end: a roof, windows with crossed mullions over two storeys, a door among the
// lower ones, and a lawn.
cv::Mat HouseFront(cv::Size size, Random& random, cv::RNG& rng) {
    const double w = size.width, h = size.height;
    const cv::Scalar walls[] = {{200, 220, 235}, {70, 90, 160}, {235, 235, 235}, {150, 170, 170}};
    const cv::Scalar wall = Pick(random, walls), roof = Vary(random, {50, 60, 90}, 25);
    const cv::Scalar trim = Vary(random, {240, 240, 240}, 10),
                     door = Vary(random, {50, 60, 120}, 40);
    const cv::Scalar glass = Vary(random, {110, 95, 80}, 20);
    const double eaves = Uniform(random, 0.25, 0.4) * h, ground = Uniform(random, 0.85, 0.95) * h;
    const int columns = 3 + Choice(random, 2), doorAt = Choice(random, columns);
    const double fill = Uniform(random, 0.45, 0.65), tall = Uniform(random, 0.45, 0.65);
    cv::Mat picture = Sky(size, random);
    // Noise for the whole picture is painted, and only the rows between the eaves and the ground
    // are kept.
    Surface(size, wall, w / 5, 0.05, rng)
        .rowRange(cvRound(eaves), cvRound(ground))
        .copyTo(picture.rowRange(cvRound(eaves), cvRound(ground)));
    // The gable: a triangle from just beyond each side at the eaves up to a ridge at 2 % of the
    // height.
    Fill(picture, {{-0.05 * w, eaves}, {0.5 * w, 0.02 * h}, {1.05 * w, eaves}}, roof);
    Surface(size, {60, 130, 70}, w / 20, 0.3, rng)
        .rowRange(cvRound(ground), size.height)
        .copyTo(picture.rowRange(cvRound(ground), size.height));
    const double slot = w / columns, storey = (ground - eaves) / 2;
    const int bar = std::max(1, cvRound(0.01 * w));
    for (int row = 0; row < 2; ++row) {
        for (int c = 0; c < columns; ++c) {
            const double left = c * slot + (1 - fill) / 2 * slot;
            // On the lower storey, the door takes the place of one window.
            if (row == 1 && c == doorAt) {
                // The door stands on the ground line and is 85 % of a storey tall.
                const cv::Rect entry =
                    Box(left, ground - 0.85 * storey, fill * slot, 0.85 * storey);
                cv::rectangle(picture, entry, door, cv::FILLED);
                cv::rectangle(picture, entry, trim, bar);
                continue;
            }
            const cv::Rect window = Box(left, eaves + row * storey + (1 - tall) / 2 * storey,
                                        fill * slot, tall * storey);
            cv::rectangle(picture, window, glass, cv::FILLED);
            cv::rectangle(picture, window, trim, bar);
            cv::line(picture, {window.x + window.width / 2, window.y},
                     {window.x + window.width / 2, window.br().y}, trim, bar);
            cv::line(picture, {window.x, window.y + window.height / 2},
                     {window.br().x, window.y + window.height / 2}, trim, bar);
        }
    }
    return picture;
}

// A bookcase: shelves of books of many widths, heights and colours.
cv::Mat Bookcase(cv::Size size, Random& random, cv::RNG& rng) {
    const double w = size.width, h = size.height;
    const cv::Scalar woods[] = {{60, 100, 150}, {200, 205, 210}, {40, 50, 70}};
    const cv::Scalar wood = Pick(random, woods);
    // 3 to 5 shelves, each a pitch of h/shelves tall with its back darkened.
    const int shelves = 3 + Choice(random, 3);
    const double board = Uniform(random, 0.02, 0.035) * h;
    cv::Mat picture = Surface(size, wood, w / 4, 0.08, rng);
    const double pitch = h / shelves, side = Uniform(random, 0.03, 0.06) * w;
    const cv::Scalar books[] = {{40, 40, 160},  {140, 80, 30}, {40, 120, 40}, {200, 200, 200},
                                {30, 160, 200}, {30, 30, 30},  {120, 60, 120}};
    for (int s = 0; s < shelves; ++s) {
        const double bottom = (s + 1) * pitch - board, top = s * pitch + board;
        cv::rectangle(picture, Box(side, top, w - 2 * side, bottom - top), wood * 0.35, cv::FILLED);
        double x = side;
        // Up to 80 tries to fill a shelf. All four values are drawn before the fit check, so each
        // try takes the same number of draws. A book that would pass the right side is skipped,
        // and a later, narrower one may still fit.
        for (int k = 0; k < 80; ++k) {
            const double width = Uniform(random, 0.015, 0.05) * w;
            const double height = Uniform(random, 0.6, 0.95) * (bottom - top);
            const cv::Scalar colour = Pick(random, books);
            const bool band = Chance(random, 0.5);
            if (x + width > w - side)
                continue;
            cv::rectangle(picture, Box(x, bottom - height, width, height), colour, cv::FILLED);
            if (band)
                cv::rectangle(picture, Box(x, bottom - 0.7 * height, width, 0.08 * height),
                              colour * 0.5 + cv::Scalar::all(110), cv::FILLED);
            // A gap of 0.2 % of the width between books.
            x += width + 0.002 * w;
        }
    }
    return picture;
}

// A board on two posts before trees, with posters on it.
cv::Mat Billboard(cv::Size size, Random& random, cv::RNG& rng) {
    const double w = size.width, h = size.height;
    const cv::Mat behind = Landscape(size, random, rng);
    cv::Mat picture = behind.clone();
    const double left = Uniform(random, 0.02, 0.15), top = Uniform(random, 0.05, 0.2);
    const cv::Rect2d board(left * w, top * h, Uniform(random, 0.85, 1.0) * (1 - 2 * left) * w,
                           Uniform(random, 0.45, 0.65) * h);
    const int posters = 1 + Choice(random, 3);
    const cv::Scalar rim = Vary(random, {40, 40, 40}, 20);
    // Two posts, each 15 % of the board's width in from its ends, from the board's lower edge down
    // past the bottom.
    for (double x : {board.x + 0.15 * board.width, board.br().x - 0.15 * board.width})
        cv::rectangle(picture, Box(x, board.br().y, 0.03 * w, h), {80, 80, 85}, cv::FILLED);
    cv::rectangle(picture, Box(board.x, board.y, board.width, board.height), rim, cv::FILLED);
    // The poster width makes posters and borders exactly span the board: posters·(pw + border) +
    // border = board.width.
    const double border = 0.04 * board.height, pw = (board.width - border) / posters - border;
    for (int k = 0; k < posters; ++k) {
        const cv::Rect poster = Box(board.x + border + k * (pw + border), board.y + border, pw,
                                    board.height - 2 * border);
        const cv::Scalar dark = Vary(random, {90, 60, 60}, 60),
                         light = Vary(random, {90, 180, 220}, 35);
        const cv::Scalar ink = Vary(random, {250, 250, 250}, 5);
        Shade(FractalNoise(poster.size(), poster.width / 1.5, 5, rng) * 0.3 + 0.5, dark, light)
            .copyTo(picture(poster));
        TextBars(picture,
                 {poster.x + 0.08 * poster.width, poster.y + 0.08 * poster.height,
                  0.8 * poster.width, 0.3 * poster.height},
                 0.09 * poster.height, ink, random);
    }
    return picture;
}

// A lattice of bars, square or diagonal, before a garden or a wall.
cv::Mat Lattice(cv::Size size, Random& random, cv::RNG& rng) {
    const double w = size.width, h = size.height, m = std::min(w, h);
    const cv::Mat behind = Landscape(size, random, rng);
    const cv::Scalar bars[] = {{40, 60, 90}, {230, 230, 230}, {30, 30, 30}, {80, 120, 160}};
    const cv::Scalar bar = Pick(random, bars);
    // The bar spacing is 6–20 % of the shorter side. The bars are 10–30 % of that spacing wide.
    const double pitch = Uniform(random, 0.06, 0.2) * m, width = Uniform(random, 0.1, 0.3) * pitch;
    const double angle = Chance(random, 0.5) ? 0 : Pi / 4;
    const double frame = Uniform(random, 0.03, 0.08) * m;
    cv::Mat picture = behind.clone();
    const double reach = w + h;
    const int thick = std::max(1, cvRound(width));
    // 161 parallel lines in each of two perpendicular directions through the centre, each 2·(w +
    // h) long.
    for (int k = -80; k <= 80; ++k) {
        for (double a : {angle, angle + Pi / 2}) {
            const cv::Point2d along(std::cos(a), std::sin(a)), across(-along.y, along.x);
            const cv::Point2d mid = cv::Point2d(w / 2, h / 2) + across * (k * pitch);
            cv::line(picture, mid - along * reach, mid + along * reach, bar, thick, cv::LINE_AA);
        }
    }
    // The outline is centred on the picture's edge, so about half of its 2·frame thickness shows
    // inside as the frame.
    cv::rectangle(picture, Box(0, 0, w, h), bar * 0.8, std::max(1, cvRound(2 * frame)));
    return picture;
}

// A cartoon figure in black outlines on a white ground, with a speech bubble.
cv::Mat Cartoon(cv::Size size, Random& random, cv::RNG&) {
    const double w = size.width, h = size.height, m = std::min(w, h);
    cv::Mat picture(size, CV_8UC3, Vary(random, {248, 248, 248}, 4));
    const cv::Point2d body(Uniform(random, 0.3, 0.7) * w, Uniform(random, 0.55, 0.7) * h);
    const double r = Uniform(random, 0.12, 0.2) * m;
    const cv::Scalar shirt = Vary(random, {60, 80, 200}, 60), skin = SkinTone(random);
    const int line = std::max(2, cvRound(0.012 * m));
    // Fills an ellipse and then strokes it in near-black, which gives the outlined cartoon look.
    const auto outlined = [&](cv::Point2d c, double a, double b, cv::Scalar colour) {
        Fill(picture, Ellipse(c, a, b, 0), colour);
        cv::ellipse(picture, cv::Point(cvRound(c.x), cvRound(c.y)),
                    cv::Size(cvRound(a), cvRound(b)), 0, 0, 360, {20, 20, 20}, line, cv::LINE_AA);
    };
    // The shirt sits below the head and overlaps it. The head, painted next, covers the join.
    outlined(body + cv::Point2d(0, 1.3 * r), 1.1 * r, 1.2 * r, shirt);
    outlined(body, 0.8 * r, 0.85 * r, skin);
    outlined(body + cv::Point2d(-0.3 * r, -0.1 * r), 0.12 * r, 0.15 * r, {255, 255, 255});
    outlined(body + cv::Point2d(0.3 * r, -0.1 * r), 0.12 * r, 0.15 * r, {255, 255, 255});
    // The speech bubble is high up and placed anywhere across the middle half.
    const cv::Point2d bubble(Uniform(random, 0.25, 0.75) * w, 0.2 * h);
    outlined(bubble, 0.25 * w, 0.1 * h, {255, 255, 255});
    TextBars(picture, {bubble.x - 0.15 * w, bubble.y - 0.04 * h, 0.3 * w, 0.08 * h}, 0.03 * h,
             {30, 30, 30}, random);
    return picture;
}

// A football pitch seen from the stands: mown stripes, its white lines, the crowd beyond.
cv::Mat Stadium(cv::Size size, Random& random, cv::RNG& rng) {
    const double w = size.width, h = size.height;
    const double far = Uniform(random, 0.25, 0.4) * h;
    const int stripes = 8 + Choice(random, 8);
    const cv::Scalar grass = Vary(random, {50, 140, 60}, 15);
    cv::Mat picture =
        Shade(FractalNoise(size, w / 15, 4, rng) * 0.12 + 0.5, {20, 20, 30}, {200, 170, 200});
    // The pitch is drawn flat and then laid back, so its lines converge.
    const cv::Size flat(size.width, size.height);
    cv::Mat pitch(flat, CV_8UC3);
    // Column x falls in stripe x·stripes/width. Alternate stripes are 0.85 and 1.05 of the grass
    // colour. For example, 10 stripes over 1000 columns make bands 100 pixels wide.
    for (int x = 0; x < flat.width; ++x)
        pitch.col(x).setTo(grass * ((x * stripes / flat.width) % 2 ? 0.85 : 1.05));
    const cv::Scalar white{235, 240, 235};
    const int line = std::max(2, cvRound(0.008 * w));
    const double fw = flat.width, fh = flat.height;
    cv::rectangle(pitch, Box(0.05 * fw, 0.08 * fh, 0.9 * fw, 0.84 * fh), white, line);
    cv::line(pitch, {flat.width / 2, cvRound(0.08 * fh)}, {flat.width / 2, cvRound(0.92 * fh)},
             white, line);
    cv::circle(pitch, {flat.width / 2, flat.height / 2}, cvRound(0.12 * fh), white, line,
               cv::LINE_AA);
    // Penalty boxes at both ends, each 16 % of the width deep.
    for (double x : {0.05, 0.95 - 0.16})
        cv::rectangle(pitch, Box(x * fw, 0.25 * fh, 0.16 * fw, 0.5 * fh), white, line);
    const double squeeze = Uniform(random, 0.25, 0.4);
    // The far touchline is pulled in by `squeeze` at height `far`, and the near corners lie beyond
    // the picture. The flat pitch becomes a trapezoid whose lines converge toward the crowd.
    WarpInto(picture, pitch,
             {cv::Point2d(squeeze * w, far), cv::Point2d((1 - squeeze) * w, far),
              cv::Point2d(1.4 * w, 1.1 * h), cv::Point2d(-0.4 * w, 1.1 * h)});
    return picture;
}

} // namespace

cv::Mat DocumentlessScene(cv::Size size, cv::Size work, double blur, Random& random, cv::RNG& rng) {
    const int scene = Choice(random, 7);
    // The scene is drawn at 1.2 times `work`, because the quad it is warped onto can be up to 1.36
    // times work in each direction.
    const cv::Size drawn(cvRound(1.2 * work.width), cvRound(1.2 * work.height));
    const cv::Mat front = scene == 0   ? Facade(drawn, random, rng)
                          : scene == 1 ? HouseFront(drawn, random, rng)
                          : scene == 2 ? Bookcase(drawn, random, rng)
                          : scene == 3 ? Billboard(drawn, random, rng)
                          : scene == 4 ? Lattice(drawn, random, rng)
                          : scene == 5 ? Cartoon(drawn, random, rng)
                                       : Stadium(drawn, random, rng);
    // Seen a little askew: each corner of the drawing lies beyond the picture's.
    Corners at = PictureCorners(work);
    // Signs that push each corner outward: top-left up and left, top-right up and right, and so on
    // round the picture.
    const double sx[] = {-1, 1, 1, -1}, sy[] = {-1, -1, 1, 1};
    for (std::size_t k = 0; k < 4; ++k) {
        const double dx = Uniform(random, 0.02, 0.18), dy = Uniform(random, 0.02, 0.18);
        // Every corner moves outward in both x and y, so each edge of the quad lies outside the
        // picture, and the warped scene covers all of it with none of the black showing.
        at[k] += cv::Point2d(sx[k] * dx * work.width, sy[k] * dy * work.height);
    }
    cv::Mat picture(work, CV_8UC3, cv::Scalar::all(0)), result;
    WarpInto(picture, front, at);
    // The blur is applied at work size, before the resize down to `size`.
    cv::GaussianBlur(picture, picture, cv::Size(), blur);
    cv::resize(picture, result, size, 0, 0, cv::INTER_LINEAR);
    return result;
}

} // namespace Scenery
