/*
 * Generates synthetic test pictures: printed-looking pages, the desks or scenes around them,
 * things lying on the sheet, uneven light and camera grain with JPEG loss. DrawPage paints a page
 * raster in plane units, LayPage warps it into the picture through a plane-to-picture homography,
 * and Bow, Occlude, Light and Photograph then alter the finished picture in place. Layout choices
 * come from a `Random` engine driven through standard distributions, while noise fields come from
 * a `cv::RNG`, so the same two seeds repeat a picture. Throughout, pixel k covers k - 0.5 to k +
 * 0.5, which is why picture outlines start at -0.5 and maps add and subtract half a pixel.
 */
#include "tests/sheet/Scenery.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace Scenery {

namespace {

// LayPage and Light both step in these bands; the last band takes the rows left over, so 600 rows
// go as 256, 256 and 88.
constexpr int BandRows = 256; // full-size passes go a band of rows at a time, keeping buffers small

// Colour values here and below are in the channel order of the 3-channel pictures they are drawn
// into; SkinTone, FaceScene and Occlude's thumb all take from this list.
const cv::Scalar Skins[] = {{140, 170, 225}, {110, 140, 200}, {80, 110, 160}, {60, 80, 120}};

} // namespace

// ---- Painting

cv::Mat SmoothNoise(cv::Size size, double cellX, double cellY, cv::RNG& rng) {
    // Draws a grid of standard normal values with one value per cell plus a spare row and column,
    // then cubic-resizes it, so the field varies smoothly over about one cell; a width of 100 with
    // cellX 30 gives ceil(3.33) + 1 = 5 grid columns. Cells under 1 count as 1 and the grid is at
    // least 2 by 2 so the resize has something to interpolate.
    cv::Mat coarse(std::max(2, cvCeil(size.height / std::max(1.0, cellY)) + 1),
                   std::max(2, cvCeil(size.width / std::max(1.0, cellX)) + 1), CV_32F);
    rng.fill(coarse, cv::RNG::NORMAL, 0, 1);
    cv::Mat field;
    cv::resize(coarse, field, size, 0, 0, cv::INTER_CUBIC);
    return field;
}

// Octave k halves both the cell and the weight, so weights run 1, 0.5, 0.25 and the sum's spread
// stays bounded as octaves grow; zero octaves gives an all-zero field.
cv::Mat FractalNoise(cv::Size size, double cell, int octaves, cv::RNG& rng) {
    cv::Mat sum(size, CV_32F, cv::Scalar(0));
    for (int k = 0; k < octaves; ++k)
        sum += SmoothNoise(size, cell / (1 << k), cell / (1 << k), rng) * (1.0 / (1 << k));
    return sum;
}

// Maps a single-channel float field per channel so t = 0 gives `low` and t = 1 gives `high`; t =
// 0.5 between 0 and 200 gives 100. Values outside 0..1 extrapolate and the final conversion
// saturates them to 0..255.
cv::Mat Shade(const cv::Mat& t, cv::Scalar low, cv::Scalar high) {
    cv::Mat t3, picture;
    cv::merge(std::vector<cv::Mat>(3, t), t3);
    cv::multiply(t3, high - low, t3);
    cv::add(t3, low, t3);
    t3.convertTo(picture, CV_8UC3);
    return picture;
}

void Fill(cv::Mat& picture, const std::vector<cv::Point2d>& polygon, cv::Scalar colour) {
    std::vector<cv::Point> fixed; // 4 fractional bits
    for (const cv::Point2d& p : polygon)
        fixed.emplace_back(cvRound(p.x * 16), cvRound(p.y * 16));
    cv::fillPoly(picture, std::vector<std::vector<cv::Point>>{fixed}, colour, cv::LINE_AA, 4);
}

// `along` is the semi-axis on the x direction before turning; the angle is in radians but
// ellipse2Poly takes whole degrees, so 0.15 becomes 9 degrees. A vertex is placed every 5 degrees.
std::vector<cv::Point2d> Ellipse(cv::Point2d centre, double along, double across, double angle) {
    std::vector<cv::Point2d> points;
    cv::ellipse2Poly(centre, {along, across}, cvRound(angle * 180 / Pi), 0, 360, 5, points);
    return points;
}

// ---- Draws and geometry

double Uniform(Random& random, double low, double high) {
    // Draws fall in [low, high); each helper below builds a fresh distribution per call, so every
    // call consumes the engine in order.
    return std::uniform_real_distribution<double>(low, high)(random);
}
double Degrees(Random& random, double low, double high) {
    return Uniform(random, low, high) * Pi / 180;
}
bool Chance(Random& random, double p) {
    return std::bernoulli_distribution(p)(random);
}
// `count` must be at least 1; the result runs from 0 to count - 1 inclusive.
int Choice(Random& random, int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(random);
}
// Jitters only the first three channels, each independently, and clamps each to 0..255.
cv::Scalar Vary(Random& random, cv::Scalar colour, double spread) {
    for (int c = 0; c < 3; ++c)
        colour[c] = std::clamp(colour[c] + Uniform(random, -spread, spread), 0.0, 255.0);
    return colour;
}
cv::Scalar SkinTone(Random& random) {
    return Pick(random, Skins);
}
// Rotates by `angle` radians; with y pointing down in pictures, (1, 0) turned by Pi / 2 gives (0,
// 1), which points down the picture.
cv::Point2d Turned(cv::Point2d v, double angle) {
    return {v.x * std::cos(angle) - v.y * std::sin(angle),
            v.x * std::sin(angle) + v.y * std::cos(angle)};
}

// Projects through the homography and divides by the third coordinate.
cv::Point2d Apply(const cv::Matx33d& h, cv::Point2d p) {
    const cv::Vec3d q = h * cv::Vec3d(p.x, p.y, 1);
    return {q[0] / q[2], q[1] / q[2]};
}

// Corners come in the order top-left, top-right, bottom-right, bottom-left.
Corners Project(const cv::Matx33d& h, const cv::Rect2d& r) {
    return {Apply(h, r.tl()), Apply(h, {r.x + r.width, r.y}), Apply(h, r.br()),
            Apply(h, {r.x, r.y + r.height})};
}

// Shoelace formula, signed: the unit square in Project's order, (0,0) (1,0) (1,1) (0,1), sums to 2
// and gives +1 with y down; the opposite winding gives a negative area.
double Area(const Corners& c) {
    double twice = 0;
    for (std::size_t k = 0; k < 4; ++k)
        twice += c[k].x * c[(k + 1) % 4].y - c[(k + 1) % 4].x * c[k].y;
    return twice / 2;
}

// Scales about the pixel-edge origin so that x' + 0.5 = scale * (x + 0.5); with scale 2 the outer
// edge -0.5 stays put and pixel 0's centre lands at 0.5, between the new pixels 0 and 1.
cv::Matx33d Scaling(double scale) {
    return {scale, 0, 0.5 * scale - 0.5, 0, scale, 0.5 * scale - 0.5, 0, 0, 1};
}

// The outer pixel edges of a picture, in the same corner order as Project.
Corners PictureCorners(cv::Size size) {
    return {cv::Point2d(-0.5, -0.5), cv::Point2d(size.width - 0.5, -0.5),
            cv::Point2d(size.width - 0.5, size.height - 0.5), cv::Point2d(-0.5, size.height - 0.5)};
}

// Darkens a CV_8UC3 picture by a blurred copy of the polygon at gain 1 - depth; the polygon is
// taken by value because it is rewritten into mask coordinates below.
void Shadow(cv::Mat& picture, std::vector<cv::Point2d> polygon, double blur, double depth) {
    // The mask reaches `pad` beyond the picture, so the blur sees edges just outside it. It is
    // drawn where the blur spans four pixels, so a soft shadow costs no more than a sharp one.
    const int pad = cvCeil(3 * blur) + 1;
    // With blur 12 the mask is drawn at a third of the size and blurred with sigma 4; blurs under
    // 4 keep full size.
    const double shrink = std::max(1.0, blur / 4);
    const cv::Rect box = cv::boundingRect(std::vector<cv::Point2f>(polygon.begin(), polygon.end()));
    // The window is the padded polygon box clipped to the picture grown by `pad`, so a polygon far
    // outside never makes a mask larger than the picture plus its margin; `area` is the part of it
    // that has real pixels.
    const cv::Rect window =
        cv::Rect(box.x - pad, box.y - pad, box.width + 2 * pad, box.height + 2 * pad) &
        cv::Rect(-pad, -pad, picture.cols + 2 * pad, picture.rows + 2 * pad);
    const cv::Rect area = window & cv::Rect(0, 0, picture.cols, picture.rows);
    if (area.empty())
        return;
    // Moves each vertex into the shrunken mask grid with the pixel-centre convention, so window
    // pixel 0's centre maps to the mask's pixel -0.5 + 0.5 / shrink.
    for (cv::Point2d& p : polygon)
        p = (p - cv::Point2d(window.tl()) + cv::Point2d(0.5, 0.5)) / shrink - cv::Point2d(0.5, 0.5);
    // The extra row and column keep the warp's last samples inside the mask after rounding up.
    cv::Mat light(cvCeil(window.height / shrink) + 1, cvCeil(window.width / shrink) + 1, CV_32F,
                  cv::Scalar(1));
    Fill(light, polygon, cv::Scalar(1 - depth));
    cv::GaussianBlur(light, light, cv::Size(), std::max(0.5, blur / shrink));
    // Gain 255 leaves a pixel as it is; inside a polygon of depth 0.35 the gain settles near 166.
    light.convertTo(light, CV_8U, 255);
    // Maps each area pixel back into the mask grid, using the same pixel-centre convention as the
    // vertices, for use as an inverse map.
    const cv::Matx23d areaToLight(1 / shrink, 0, (area.x - window.x + 0.5) / shrink - 0.5, 0,
                                  1 / shrink, (area.y - window.y + 0.5) / shrink - 0.5);
    cv::Mat gain;
    cv::warpAffine(light, gain, areaToLight, area.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_REPLICATE);
    for (int y = 0; y < area.height; ++y) {
        const uchar* g = gain.ptr<uchar>(y);
        uchar* row = picture.ptr<uchar>(area.y + y) + 3 * area.x;
        // Rounded multiply per byte: value 200 at gain 128 gives (25600 + 127) / 255 = 100.
        for (int x = 0; x < 3 * area.width; ++x)
            row[x] = static_cast<uchar>((row[x] * g[x / 3] + 127) / 255);
    }
}

// ---- The page

namespace {

// The lettering choices shared by everything printed on one page.
struct Print {
    int font;
    int text; // letter height, raster pixels
    cv::Scalar ink;
};

// A line of random words with its baseline's left end at `origin`, at most `width` long.
void PrintWords(cv::Mat& page, cv::Point origin, int width, int height, const Print& print,
                Random& random) {
    // Strokes are about a fourteenth of the letter height, 2 pixels for 28-pixel letters. Words of
    // 1 to 9 random lowercase letters are added until the next one would overrun `width`; if even
    // the first word is too wide the line stays empty and nothing is printed.
    const int thickness = std::max(1, cvRound(height / 14.0));
    const double scale = cv::getFontScaleFromHeight(print.font, height, thickness);
    std::string line;
    for (;;) {
        std::string word(1 + Choice(random, 9), 'a');
        for (char& letter : word)
            letter = static_cast<char>('a' + Choice(random, 26));
        const std::string longer = line.empty() ? word : line + ' ' + word;
        if (cv::getTextSize(longer, print.font, scale, thickness, nullptr).width > width)
            break;
        line = longer;
    }
    cv::putText(page, line, origin, print.font, scale, print.ink, thickness, cv::LINE_AA);
}

// A ruled table filling `area`: a heavy border, thin inner rules and, often, a heavy rule under
// a shaded header row (the strong inner line that looks like an edge), short entries in cells.
void PrintTable(cv::Mat& page, cv::Rect area, const Print& print, Random& random) {
    // Rules run about a sixteenth of the letter height, heavy ones 2 to 4 times that; a 600-pixel
    // area with 20-pixel letters has 15 rows, and there are 2 to 6 columns.
    const int thin = std::max(1, cvRound(print.text / 16.0));
    const int heavy = thin * (2 + Choice(random, 3));
    const int rows = std::clamp(area.height / (2 * print.text), 2, 40),
              columns = 2 + Choice(random, 5);
    std::vector<int> xs{area.x};
    // Each inner divider moves at most 0.3 of a column from its even place, so neighbouring
    // dividers can never cross and every column keeps a positive width.
    for (int c = 1; c < columns; ++c)
        xs.push_back(area.x + cvRound(area.width * (c + Uniform(random, -0.3, 0.3)) / columns));
    xs.push_back(area.br().x);
    // Rows are placed from a fractional pitch so rounding errors do not pile up toward the bottom.
    const double pitch = static_cast<double>(area.height) / rows;
    // The header shading goes down first so words and rules print over it.
    if (Chance(random, 0.5)) {
        const cv::Scalar shading = Vary(random, {215, 215, 215}, 15);
        cv::rectangle(page, cv::Rect(area.x, area.y, area.width, cvRound(pitch)), shading,
                      cv::FILLED);
    }
    for (int r = 0; r < rows; ++r) {
        const int top = area.y + cvRound(r * pitch), pad = print.text / 2;
        for (int c = 0; c < columns; ++c) {
            // A cell is left empty three times in ten, or always when it is narrower than three
            // pads; the baseline sits 0.7 of the way down the row.
            if (Chance(random, 0.7) && xs[c + 1] - xs[c] > 3 * pad)
                PrintWords(page, {xs[c] + pad, top + cvRound(pitch * 0.7)},
                           xs[c + 1] - xs[c] - 2 * pad, cvRound(print.text * 0.8), print, random);
        }
        // Only the rule under the first row can be heavy; the chance is drawn only when r is 1, so
        // the number of draws depends on the row count.
        const int rule = r == 1 && Chance(random, 0.6) ? heavy : thin;
        // Row 0 has no rule of its own because the border drawn last covers the top edge.
        if (r > 0)
            cv::rectangle(page, cv::Rect(area.x, top - rule / 2, area.width, rule), print.ink,
                          cv::FILLED);
    }
    // The first and last entries of `xs` are the border, so only inner dividers are drawn here.
    for (std::size_t c = 1; c + 1 < xs.size(); ++c)
        cv::rectangle(page, cv::Rect(xs[c] - thin / 2, area.y, thin, area.height), print.ink,
                      cv::FILLED);
    // The border's thickness straddles the area's edges, so half of it lies outside `area`.
    cv::rectangle(page, area, print.ink, heavy);
}

// A heading, then paragraphs, tables, photographs and gaps stacked down `area`.
void PrintContent(cv::Mat& page, cv::Rect area, const Print& print, Random& random, cv::RNG& rng) {
    // The heading is twice the letter height and at most three fifths of the width; blocks follow
    // until less than two line pitches remain.
    const int pitch = cvRound(print.text * 1.7), bottom = area.br().y;
    int y = area.y + 2 * print.text;
    PrintWords(page, {area.x, y}, area.width * 3 / 5, 2 * print.text, print, random);
    y += 2 * pitch;
    while (bottom - y > 2 * pitch) {
        // Values 0 to 2 give a paragraph, 3 a table, 4 a photograph and 5 only the blank gap every
        // block ends with.
        const int block = Choice(random, 6), left = bottom - y;
        if (block <= 2) {
            // A paragraph has 2 to 7 lines and stops early when the next line would pass the
            // bottom.
            for (int line = 2 + Choice(random, 6); line > 0 && bottom - y > pitch; --line) {
                y += pitch;
                const int width =
                    line == 1 ? area.width * (3 + Choice(random, 5)) / 10 : area.width;
                PrintWords(page, {area.x, y}, width, print.text, print, random);
            }
        } else if (block == 3) {
            // A table takes 6 to 20 line pitches, capped by what is left.
            const int height = std::min(left, pitch * 2 * (3 + Choice(random, 8)));
            PrintTable(page, {area.x, y, area.width, height}, print, random);
            y += height;
        } else if (block == 4) { // a photograph
            // The photograph's height is set from its area's width and capped by the space left,
            // so it never runs past `area`.
            const cv::Rect photo(area.x, y, cvRound(area.width * Uniform(random, 0.4, 1.0)),
                                 std::min(left, cvRound(area.width * Uniform(random, 0.2, 0.5))));
            const cv::Scalar dark = Vary(random, {40, 45, 50}, 30),
                             light = Vary(random, {210, 205, 200}, 30);
            // Fractal noise around 0.5 is shaded from a dark to a light tone; only photographs
            // draw from `rng`.
            Shade(FractalNoise(photo.size(), photo.width / 2.0, 6, rng) * 0.25 + 0.5, dark, light)
                .copyTo(page(photo));
            y += photo.height;
        }
        y += pitch;
    }
}

// The ring of a printed frame, `width` thick inside `outer`; raster pixels, sub-pixel exact.
void PrintRing(cv::Mat& page, const cv::Rect2d& outer, double width, cv::Scalar ink) {
    // Corners are written with 4 fractional bits, as in Fill.
    const auto corners = [](const cv::Rect2d& r) {
        std::vector<cv::Point> c;
        for (cv::Point2d p :
             {r.tl(), cv::Point2d(r.br().x, r.y), r.br(), cv::Point2d(r.x, r.br().y)})
            c.emplace_back(cvRound(p.x * 16), cvRound(p.y * 16));
        return c;
    };
    const cv::Rect2d inner(outer.x + width, outer.y + width, outer.width - 2 * width,
                           outer.height - 2 * width);
    // With the inner rectangle passed as a second contour fillPoly leaves it as a hole, so only
    // the ring between the two is inked.
    cv::fillPoly(page, std::vector<std::vector<cv::Point>>{corners(outer), corners(inner)}, ink,
                 cv::LINE_AA, 4);
}

} // namespace

// Paints a page raster at `density` pixels per plane unit over the `paper` rectangle; the raster
// is at least 16 pixels each way and starts filled with `colour`.
Page DrawPage(const cv::Rect2d& paper, double density, const std::optional<Frame>& frame,
              bool tableInFrame, cv::Scalar colour, Random& random, cv::RNG& rng) {
    const cv::Size raster(std::max(16, cvRound(paper.width * density)),
                          std::max(16, cvRound(paper.height * density)));
    Page page{cv::Mat(raster, CV_8UC3, colour), paper};
    constexpr int Fonts[] = {cv::FONT_HERSHEY_SIMPLEX, cv::FONT_HERSHEY_DUPLEX,
                             cv::FONT_HERSHEY_COMPLEX, cv::FONT_HERSHEY_TRIPLEX};
    // Letters are 1.1 to 2 percent of the raster width, at least 5 pixels: an 840-pixel page gets
    // about 9 to 17.
    const double letters = Uniform(random, 0.011, 0.02) * raster.width;
    // Eight pages in ten use the dark ink base, the rest the other one.
    const Print print{Fonts[Choice(random, 4)], std::max(5, cvRound(letters)),
                      Chance(random, 0.8) ? Vary(random, {35, 35, 35}, 15)
                                          : Vary(random, {110, 45, 25}, 15)};
    // Three unframed pages in ten get a narrow margin of 2 to 4 percent of the shorter side, the
    // rest 6 to 10 percent.
    double inset =
        (Chance(random, 0.3) ? Uniform(random, 0.02, 0.04) : Uniform(random, 0.06, 0.1)) *
        std::min(raster.width, raster.height);
    // Without a frame the content box is measured from the raster's outer pixel edges.
    cv::Rect2d outer(-0.5, -0.5, raster.width, raster.height);
    if (frame) {
        // The frame is given in plane units; scaling by raster pixels per unit and shifting by
        // half a pixel puts it on the raster's edges.
        const double sx = raster.width / paper.width, sy = raster.height / paper.height;
        outer = {(frame->outer.x - paper.x) * sx - 0.5, (frame->outer.y - paper.y) * sy - 0.5,
                 frame->outer.width * sx, frame->outer.height * sy};
        PrintRing(page.image, outer, frame->width * sx, print.ink);
        // Framed content starts inside the ring; a table filling the frame sits closer to it than
        // ordinary content.
        inset = frame->width * sx +
                std::min(outer.width, outer.height) *
                    (tableInFrame ? Uniform(random, 0.004, 0.03) : Uniform(random, 0.02, 0.05));
    }
    // Rounding the top-left up and the bottom-right down keeps the whole-pixel area inside the
    // fractional box.
    const cv::Rect area(cv::Point(cvCeil(outer.x + inset), cvCeil(outer.y + inset)),
                        cv::Point(cvFloor(outer.br().x - inset), cvFloor(outer.br().y - inset)));
    if (tableInFrame)
        PrintTable(page.image, area, print, random);
    else
        PrintContent(page.image, area, print, random, rng);
    return page;
}

// Warps a page into a CV_8UC3 picture through `planeToPicture`, first blurring it by `blur` pixels
// of the page raster.
void LayPage(cv::Mat& picture, const Page& page, const cv::Matx33d& planeToPicture, double blur) {
    const int pad = cvCeil(3 * blur) + 2;
    const double sx = page.paper.width / page.image.cols, sy = page.paper.height / page.image.rows;
    // Maps a pixel of the padded raster to the plane: padded pixel `pad` lands at paper.x + 0.5 *
    // sx, the centre of the page's first pixel.
    const cv::Matx33d rasterToPlane(sx, 0, page.paper.x + (0.5 - pad) * sx, 0, sy,
                                    page.paper.y + (0.5 - pad) * sy, 0, 0, 1);
    // Only the projected paper's box, grown by the blur margin and clipped, is touched.
    const Corners outline = Project(planeToPicture, page.paper);
    cv::Rect box = cv::boundingRect(std::vector<cv::Point2f>(outline.begin(), outline.end()));
    box = cv::Rect(box.x - pad, box.y - pad, box.width + 2 * pad, box.height + 2 * pad) &
          cv::Rect(0, 0, picture.cols, picture.rows);
    if (box.empty())
        return;
    // On transparent black, blurred and warped, the page stays premultiplied by its cover.
    cv::Mat opaque(page.image.rows + 2 * pad, page.image.cols + 2 * pad, CV_8UC4,
                   cv::Scalar::all(0));
    // The page fills the middle of the padded image with alpha 255 and the margin stays alpha 0,
    // so the blur has room to spread the edge.
    cv::Mat inner = opaque(cv::Rect(pad, pad, page.image.cols, page.image.rows)), band;
    cv::cvtColor(page.image, inner, cv::COLOR_BGR2BGRA);
    if (blur >= 0.5)
        cv::GaussianBlur(opaque, opaque, cv::Size(), blur);
    for (int top = 0; top < box.height; top += BandRows) {
        // warpPerspective here takes the forward map raster to plane to picture, then shifts by
        // the box origin and the band's top.
        const cv::Matx33d toBand =
            cv::Matx33d(1, 0, -box.x, 0, 1, -box.y - top, 0, 0, 1) * planeToPicture * rasterToPlane;
        cv::warpPerspective(opaque, band, toBand, {box.width, std::min(BandRows, box.height - top)},
                            cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        for (int y = 0; y < band.rows; ++y) {
            const cv::Vec4b* from = band.ptr<cv::Vec4b>(y);
            cv::Vec3b* to = picture.ptr<cv::Vec3b>(box.y + top + y) + box.x;
            for (int x = 0; x < box.width; ++x) {
                // Colours are already multiplied by coverage, so compositing is from + to * (1 -
                // alpha): alpha 128, page 100, picture 200 gives 100 + 100 = 200. Fully uncovered
                // pixels are skipped.
                const int uncovered = 255 - from[x][3];
                for (int c = 0; c < 3 && uncovered < 255; ++c)
                    to[x][c] =
                        cv::saturate_cast<uchar>(from[x][c] + (to[x][c] * uncovered + 127) / 255);
            }
        }
    }
}

// ---- Desks and sheetless scenes

cv::Mat UniformDesk(cv::Size size, cv::Scalar colour, cv::RNG& rng) {
    // Works at an eighth of the size rounded up, 1000 by 750 becoming 125 by 94, then enlarges
    // linearly.
    const cv::Size small((size.width + 7) / 8, (size.height + 7) / 8);
    // The mottle stays within about a percent of 0.5, and shading from black to twice the colour
    // maps 0.5 back to `colour` itself.
    const cv::Mat mottle = FractalNoise(small, small.width / 3.0, 3, rng) * 0.006 + 0.5;
    cv::Mat desk;
    cv::resize(Shade(mottle, cv::Scalar::all(0), colour * 2), desk, size, 0, 0, cv::INTER_LINEAR);
    return desk;
}

namespace {

// A desk texture `size` large at `density` pixels per plane unit, along the raster's axes:
// planks with grain and dark seams, speckled granite, woven cloth or a checked tablecloth.
cv::Mat DeskTexture(Desk style, cv::Size size, double density, Random& random, cv::RNG& rng) {
    // One palette per style; the base colour is drawn from the style's list.
    const cv::Scalar woods[] = {{60, 100, 150}, {90, 140, 190}, {35, 55, 85}};
    const cv::Scalar stones[] = {{150, 150, 155}, {160, 175, 190}, {80, 85, 90}};
    const cv::Scalar cloths[] = {{140, 90, 40}, {150, 170, 180}, {110, 110, 110}, {50, 50, 150}};
    const cv::Scalar checks[] = {{40, 40, 190}, {150, 80, 30}, {60, 130, 40}, {45, 45, 45}};
    const cv::Scalar base = style == Desk::Wood    ? Pick(random, woods)
                            : style == Desk::Stone ? Pick(random, stones)
                            : style == Desk::Weave ? Pick(random, cloths)
                                                   : Pick(random, checks);
    const cv::Scalar white = Vary(random, {232, 235, 235}, 8);
    // Wood uses `period` as plank width, weave as thread pitch and checks as check size, all in
    // plane units times `density`; at 1000 pixels per unit planks span 200 to 450 pixels.
    const double period = density * (style == Desk::Wood    ? Uniform(random, 0.2, 0.45)
                                     : style == Desk::Weave ? Uniform(random, 0.006, 0.012)
                                                            : Uniform(random, 0.04, 0.1));
    const double grain = density * Uniform(random, 0.012, 0.03);
    // Threads are at least 3 pixels and plank seams at least 1.5 pixels, so low densities still
    // show them.
    const double pitch = std::max(3.0, period), seam = std::max(1.5, 0.01 * period);
    const cv::Mat broad = SmoothNoise(size, 0.4 * density, 0.3 * density, rng);
    // Wood's fine noise is stretched across x and squeezed along y, giving streaks along the
    // grain; other styles get 2-pixel speckle.
    const cv::Mat fine = style == Desk::Wood
                             ? SmoothNoise(size, 0.3 * density, 0.004 * density, rng)
                             : SmoothNoise(size, 2, 2, rng);
    cv::Mat t(size, CV_32F), texture(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            const double b = broad.at<float>(y, x), f = fine.at<float>(y, x);
            double v = 0;
            if (style == Desk::Wood) {
                // Rings run along y, bent by the broad noise; cubing the ring narrows its bright
                // bands, and the first `seam` pixels of each plank are nearly black.
                const double ring = 0.5 + 0.5 * std::sin(2 * Pi * (y / grain + 1.5 * b));
                v = std::fmod(y, period) < seam ? 0.05 : 0.3 + 0.45 * ring * ring * ring + 0.12 * f;
            } else if (style == Desk::Stone) {
                // Rare extremes of the fine noise become dark and light flecks: above 1.6 a dark
                // one, below -1.8 a light one.
                v = 0.5 + 0.12 * b + (f > 1.6 ? -0.35 : f < -1.8 ? 0.25 : 0.03 * f);
            } else if (style == Desk::Weave) { // over and under: which thread shows alternates
                // Threads cross in cells of `pitch` pixels; the sine across one thread's direction
                // rounds it, and neighbouring cells swap which direction is on top.
                const double u = x / pitch, w = y / pitch;
                const bool over = (static_cast<int>(u) + static_cast<int>(w)) & 1;
                v = 0.4 + 0.45 * std::sin(Pi * (over ? w - std::floor(w) : u - std::floor(u))) +
                    0.08 * b;
            } else {
                // Counts how many of the x and y stripes a pixel falls in: none gives white, one a
                // half blend and both the base, as in a checked cloth.
                const int bands =
                    (std::fmod(x, period) < period / 2) + (std::fmod(y, period) < period / 2);
                const cv::Scalar c = (bands == 0   ? white
                                      : bands == 1 ? (white + base) * 0.5
                                                   : base) *
                                     (1 + 0.05 * b + 0.03 * f);
                texture.at<cv::Vec3b>(y, x) =
                    cv::Vec3b(cv::saturate_cast<uchar>(c[0]), cv::saturate_cast<uchar>(c[1]),
                              cv::saturate_cast<uchar>(c[2]));
            }
            t.at<float>(y, x) = static_cast<float>(v);
        }
    }
    // Checks are written straight as colour; the other styles shade `t` from 0.35 to 1.45 times
    // their base.
    return style == Desk::Checks ? texture : Shade(t, base * 0.35, base * 1.45);
}

} // namespace

// Turns the desk's axes by a random angle within the plane before mapping them into the picture.
cv::Mat TexturedDesk(Desk style, cv::Size size, const cv::Matx33d& planeToPicture, Random& random,
                     cv::RNG& rng) {
    const double angle = Uniform(random, 0, Pi);
    const cv::Matx33d deskToPicture =
        planeToPicture * cv::Matx33d(std::cos(angle), -std::sin(angle), 0, std::sin(angle),
                                     std::cos(angle), 0, 0, 0, 1);
    // Mapping the picture's corners back to the desk finds the desk region the picture can see.
    std::vector<cv::Point2f> seen;
    for (cv::Point2d p : PictureCorners(size))
        seen.push_back(Apply(deskToPicture.inv(), p));
    const cv::Rect2f box = cv::boundingRect(seen);
    // The longer side of that region gets 1.2 times the picture's longer side in pixels, at most
    // 1200; a 4000 by 3000 picture gets 1200 pixels across it.
    const double density =
        std::min(1200.0, 1.2 * std::max(size.width, size.height)) / std::max(box.width, box.height);
    const cv::Size raster(cvCeil(box.width * density) + 2, cvCeil(box.height * density) + 2);
    const cv::Matx33d rasterToDesk(1 / density, 0, box.x, 0, 1 / density, box.y, 0, 0, 1);
    cv::Mat desk;
    // The forward map runs raster to desk to picture; reflected borders fill any picture pixels
    // the rounded raster misses.
    cv::warpPerspective(DeskTexture(style, raster, density, random, rng), desk,
                        deskToPicture * rasterToDesk, size, cv::INTER_LINEAR, cv::BORDER_REFLECT);
    return desk;
}

cv::Mat Landscape(cv::Size size, Random& random, cv::RNG& rng) {
    // The horizon lies 30 to 55 percent down the picture.
    const double w = size.width, h = size.height, horizon = Uniform(random, 0.3, 0.55) * h;
    cv::Mat t(size, CV_32F);
    for (int y = 0; y < size.height; ++y)
        t.row(y).setTo(std::min(1.0, y / horizon));
    const cv::Scalar zenith = Vary(random, {190, 125, 60}, 20),
                     haze = Vary(random, {235, 215, 195}, 12);
    cv::Mat picture = Shade(t, zenith, haze), cloudy;
    // Noise below the drawn threshold is zeroed, leaving patches; 1.5 times their value, capped at
    // 1, sets how far each pixel turns near-white.
    cv::threshold(FractalNoise(size, w / 3, 5, rng) - Uniform(random, 0.3, 1.0), cloudy, 0, 0,
                  cv::THRESH_TOZERO);
    const cv::Mat cover = cv::min(cloudy * 1.5, 1.0);
    cv::blendLinear(cv::Mat(size, CV_8UC3, cv::Scalar::all(245)), picture, cover, 1.0 - cover,
                    picture);
    const int layers = 2 + Choice(random, 2);
    for (int layer = 0; layer < layers; ++layer) {
        // Each of the 2 or 3 layers sits a quarter of the ground's height lower than the one
        // before.
        const double base = horizon + (h - horizon) * 0.25 * layer;
        const double rise = h * Uniform(random, 0.03, 0.12), f1 = Uniform(random, 1, 3),
                     f2 = Uniform(random, 3, 9), phase = Uniform(random, 0, 2 * Pi);
        // Two points below the bottom corners close the polygon, so it fills from the 65-point
        // ridge line down past the picture's foot.
        std::vector<cv::Point2d> ridge{{w + 10, h + 10}, {-10, h + 10}};
        for (int k = 0; k <= 64; ++k)
            ridge.emplace_back(w * k / 64,
                               base - rise * (0.7 * std::sin(f1 * 2 * Pi * k / 64 + phase) +
                                              0.3 * std::sin(f2 * 2 * Pi * k / 64)));
        // The first layer takes the varied grey-green, the last the fixed green, and any between a
        // linear mix.
        const double nearness = layer / std::max(1.0, layers - 1.0);
        const cv::Scalar colour =
            Vary(random, {150, 150, 120}, 15) * (1 - nearness) + cv::Scalar(40, 120, 70) * nearness;
        cv::Mat mask(size, CV_8U, cv::Scalar(0));
        Fill(mask, ridge, cv::Scalar(255));
        Shade(FractalNoise(size, w / 6, 7, rng) * 0.15 + 0.5, colour * 0.5, colour * 1.5)
            .copyTo(picture, mask);
    }
    if (Chance(random, 0.5)) {
        // Half the time a tall dark quadrilateral crosses the whole height, narrowing to 0.7 of
        // its width at the top and leaning by up to 5 percent of the height.
        const double x = Uniform(random, 0.1, 0.9) * w, half = Uniform(random, 0.02, 0.045) * w,
                     lean = Uniform(random, -0.05, 0.05) * h;
        cv::Mat mask(size, CV_8U, cv::Scalar(0));
        Fill(mask,
             {{x - half, h + 5},
              {x + half, h + 5},
              {x + lean + 0.7 * half, -5},
              {x + lean - 0.7 * half, -5}},
             cv::Scalar(255));
        // Its noise cells are ten times taller than wide, giving vertical streaks.
        Shade(SmoothNoise(size, 0.01 * w, 0.1 * h, rng) * 0.15 + 0.4, {15, 25, 35}, {80, 100, 120})
            .copyTo(picture, mask);
    }
    return picture;
}

namespace {

// Pure noise: speckle blurred a little, or colour noise over many scales.
cv::Mat NoiseScene(cv::Size size, Random& random, cv::RNG& rng) {
    cv::Mat picture(size, CV_8UC3);
    if (Chance(random, 0.5)) {
        // Half the pictures are independent uniform bytes per channel, softened with sigma 0.5 to
        // 2.
        rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
        cv::GaussianBlur(picture, picture, cv::Size(), Uniform(random, 0.5, 2.0));
        return picture;
    }
    const double cell = size.width / Uniform(random, 2, 10);
    std::vector<cv::Mat> channels;
    // Otherwise each channel gets its own 8-octave field centred on 128; conversion saturates
    // values past 0..255.
    for (int c = 0; c < 3; ++c)
        channels.push_back(FractalNoise(size, cell, 8, rng) * 60 + 128);
    cv::merge(channels, picture);
    picture.convertTo(picture, CV_8UC3);
    return picture;
}

// A head and shoulders before a wall, all soft blobs.
cv::Mat FaceScene(cv::Size size, Random& random, cv::RNG& rng) {
    const double w = size.width, h = size.height;
    const cv::Scalar wall = Vary(random, {170, 185, 200}, 30),
                     shirt = Vary(random, {90, 70, 60}, 60);
    // The wall varies by about three percent around its colour.
    cv::Mat picture =
        Shade(FractalNoise(size, w / 2, 3, rng) * 0.03 + 0.5, cv::Scalar::all(0), wall * 2);
    const cv::Point2d head{Uniform(random, 0.35, 0.65) * w, Uniform(random, 0.35, 0.5) * h};
    const double r = Uniform(random, 0.12, 0.2) * std::min(w, h);
    const cv::Scalar skin = Pick(random, Skins), hair = Vary(random, {30, 40, 50}, 25);
    // Shapes are painted back to front so later ones cover earlier: shoulders, neck, hair, face,
    // then features.
    Fill(picture, Ellipse({head.x, head.y + 2.6 * r}, 2.4 * r, 1.5 * r, 0), shirt);
    Fill(picture, Ellipse({head.x, head.y + 1.1 * r}, 0.35 * r, 0.6 * r, 0), skin * 0.9);
    Fill(picture, Ellipse({head.x, head.y - 0.2 * r}, 0.95 * r, 1.15 * r, 0), hair);
    Fill(picture, Ellipse(head, 0.8 * r, 1.05 * r, 0), skin);
    for (double side : {-1.0, 1.0}) {
        const cv::Point2d eye{head.x + side * 0.33 * r, head.y - 0.12 * r};
        Fill(picture, Ellipse(eye, 0.16 * r, 0.08 * r, 0), {225, 230, 235});
        Fill(picture, Ellipse(eye, 0.07 * r, 0.07 * r, 0), {50, 60, 70});
        // The brow tilts by plus or minus 0.15 radians, which Ellipse rounds to 9 degrees.
        Fill(picture, Ellipse({eye.x, eye.y - 0.18 * r}, 0.2 * r, 0.04 * r, side * 0.15), hair);
    }
    Fill(picture, Ellipse({head.x, head.y + 0.15 * r}, 0.07 * r, 0.15 * r, 0), skin * 0.85);
    Fill(picture, Ellipse({head.x, head.y + 0.48 * r}, 0.25 * r, 0.07 * r, 0), {80, 80, 170});
    // Blurring by 0.6 percent of the shorter side makes every edge soft.
    cv::GaussianBlur(picture, picture, cv::Size(), 0.006 * std::min(w, h));
    return picture;
}

} // namespace

// Draws one of three scenes at the `work` size, blurs it there and resizes to `size`, so `blur` is
// measured in work pixels.
cv::Mat SheetlessScene(cv::Size size, cv::Size work, double blur, Random& random, cv::RNG& rng) {
    const int scene = Choice(random, 3);
    cv::Mat drawn = scene == 0   ? Landscape(work, random, rng)
                    : scene == 1 ? NoiseScene(work, random, rng)
                                 : FaceScene(work, random, rng);
    cv::Mat picture;
    cv::GaussianBlur(drawn, drawn, cv::Size(), blur);
    cv::resize(drawn, picture, size, 0, 0, cv::INTER_LINEAR);
    return picture;
}

// ---- Things on the sheet, the light and the camera

void Bow(cv::Mat& picture, const Corners& outline, const std::array<double, 4>& bows,
         double reach) {
    cv::Mat mapX(picture.size(), CV_32F), mapY(picture.size(), CV_32F);
    std::array<cv::Point2d, 4> along, normal;
    std::array<double, 4> length{};
    for (std::size_t k = 0; k < 4; ++k) {
        const cv::Point2d side = outline[(k + 1) % 4] - outline[k];
        length[k] = cv::norm(side);
        along[k] = side / length[k];
        // For corners in Project's order in a picture with y down, each normal points into the
        // sheet, so a positive bow moves that edge inward.
        normal[k] = {-along[k].y, along[k].x};
    }
    for (int y = 0; y < picture.rows; ++y) {
        float* mx = mapX.ptr<float>(y);
        float* my = mapY.ptr<float>(y);
        for (int x = 0; x < picture.cols; ++x) {
            const cv::Point2d p(x, y);
            cv::Point2d push(0, 0);
            for (std::size_t k = 0; k < 4; ++k) {
                const double t = (p - outline[k]).dot(along[k]) / length[k];
                if (t <= 0 || t >= 1)
                    continue;
                const double d = (p - outline[k]).dot(normal[k]) / reach;
                // The shift peaks at the side's middle and fades along and away from it: bow 10 at
                // t = 0.5 gives 10 pixels on the side and about 3.7 at one `reach` away. Pixels
                // beyond a side's ends get nothing from it.
                push += normal[k] * (bows[k] * 4 * t * (1 - t) * std::exp(-d * d));
            }
            // The picture at p shows what lay at p - push before the bending.
            mx[x] = static_cast<float>(x - push.x);
            my[x] = static_cast<float>(y - push.y);
        }
    }
    // remap reads each output pixel from the mapped source position, so content appears moved by
    // +push.
    cv::Mat bent;
    cv::remap(picture, bent, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    picture = bent;
}

void Occlude(cv::Mat& picture, const Corners& outline, double span, Random& random) {
    // Chooses one corner of the sheet and one of three objects.
    const int which = Choice(random, 4), object = Choice(random, 3);
    const cv::Point2d corner = outline[which];
    const cv::Point2d middle = (outline[0] + outline[1] + outline[2] + outline[3]) * 0.25;
    // `outward` is the unit direction from the sheet's centroid to the corner; `cast` offsets
    // every shadow by 1.2 percent of the span.
    const cv::Point2d outward = (corner - middle) * (1 / cv::norm(corner - middle));
    const cv::Point2d cast = Turned({0.012 * span, 0}, Uniform(random, 0, 2 * Pi));
    if (object == 0) { // a thumb, its tip a little past the corner
        const cv::Point2d d = Turned(outward, Degrees(random, -30, 30));
        const double across = Uniform(random, 0.045, 0.07) * span,
                     along = Uniform(random, 0.3, 0.45) * span,
                     reach = Uniform(random, 0.4, 0.9) * across, angle = std::atan2(d.y, d.x);
        // The thumb lies along `d`, so its inner end sits `reach` inside the corner, toward the
        // sheet.
        const cv::Point2d centre = corner + d * (along - reach);
        const cv::Scalar skin = Pick(random, Skins);
        Shadow(picture, Ellipse(centre + cast, along, across, angle), across * 0.6, 0.35);
        // Four nested ellipses, each 22 percent narrower and a little lighter, round the thumb.
        for (int ring = 0; ring < 4; ++ring)
            Fill(picture, Ellipse(centre, along, across * (1 - 0.22 * ring), angle),
                 skin * (0.8 + 0.07 * ring));
        // The nail is a pale patch just behind the inner end.
        Fill(picture,
             Ellipse(corner + d * (0.55 * across - reach), 0.42 * across, 0.34 * across, angle),
             (skin + cv::Scalar::all(230)) * 0.5);
    } else if (object == 1) { // a pen, the corner under its barrel
        // The pen runs roughly across the outward direction, within 35 degrees of square to it,
        // and `n` is its sideways unit.
        const cv::Point2d d = Turned(outward, Pi / 2 + Degrees(random, -35, 35)), n{-d.y, d.x};
        const double length = Uniform(random, 0.5, 0.8) * span,
                     width = Uniform(random, 0.025, 0.04) * span;
        const cv::Point2d mid = corner + d * (Uniform(random, -0.3, 0.3) * length);
        // A quadrilateral along the pen from `from` to `to` lengths, between `left` and `right`
        // widths, with the far end narrowed by `taper`.
        const auto strip = [&](double from, double to, double left, double right, double taper) {
            return std::vector<cv::Point2d>{mid + d * (from * length) + n * (left * width),
                                            mid + d * (to * length) + n * (left * taper * width),
                                            mid + d * (to * length) + n * (right * taper * width),
                                            mid + d * (from * length) + n * (right * width)};
        };
        const cv::Scalar bodies[] = {{30, 30, 30}, {120, 45, 20}, {30, 30, 150}};
        const cv::Scalar body = Pick(random, bodies);
        std::vector<cv::Point2d> under = strip(-0.5, 0.5, -0.5, 0.5, 1);
        for (cv::Point2d& p : under)
            p += cast;
        Shadow(picture, under, width * 0.6, 0.4);
        // Body, tapered grey point, darker and slightly wider back end, then a pale stripe down
        // the barrel.
        Fill(picture, strip(-0.5, 0.4, -0.5, 0.5, 1), body);
        Fill(picture, strip(0.4, 0.5, -0.5, 0.5, 0.15), {150, 155, 160});
        Fill(picture, strip(-0.5, -0.3, -0.55, 0.55, 1), body * 0.6);
        Fill(picture, strip(-0.45, 0.35, -0.3, -0.1, 1), body * 0.5 + cv::Scalar::all(100));
    } else { // a mug of coffee standing over the corner
        const double radius = Uniform(random, 0.09, 0.15) * span,
                     off = Uniform(random, 0, 0.55) * radius;
        // The mug's centre lies within 0.55 radius of the corner.
        const cv::Point2d centre = corner + Turned({off, 0}, Uniform(random, 0, 2 * Pi));
        const cv::Point2d handle = centre + Turned({1.05 * radius, 0}, Uniform(random, 0, 2 * Pi));
        const cv::Scalar mugs[] = {{235, 235, 235}, {40, 40, 170}, {150, 90, 40}, {60, 200, 230}};
        const cv::Scalar mug = Pick(random, mugs), coffee = Vary(random, {25, 45, 75}, 10);
        Shadow(picture, Ellipse(centre + cast * 2, radius, radius, 0), radius * 0.25, 0.45);
        // With 4 fractional bits the axes here are 0.375 and 0.3125 of the radius; the handle goes
        // down first so the mug covers its inner half.
        cv::ellipse(picture, cv::Point(cvRound(handle.x * 16), cvRound(handle.y * 16)),
                    cv::Size(cvRound(radius * 6), cvRound(radius * 5)), 0, 0, 360, mug * 0.9,
                    std::max(2, cvRound(radius * 0.12)), cv::LINE_AA, 4);
        // Rim, inner wall, coffee and a pale glint, each drawn over the last.
        Fill(picture, Ellipse(centre, radius, radius, 0), mug);
        Fill(picture, Ellipse(centre, 0.88 * radius, 0.88 * radius, 0), mug * 0.75);
        Fill(picture, Ellipse(centre, 0.78 * radius, 0.78 * radius, 0), coffee);
        Fill(picture,
             Ellipse(centre - cv::Point2d(0.3, 0.3) * radius, 0.2 * radius, 0.08 * radius, -Pi / 4),
             coffee + cv::Scalar::all(60));
    }
}

void Light(cv::Mat& picture, bool uneven, const Corners& sheet, Random& random) {
    // Light is computed on a grid whose longer side is about 160: a 4000 by 3000 picture gets 160
    // by 120.
    const double k = 160.0 / std::max(picture.cols, picture.rows);
    const cv::Size small(std::max(2, cvRound(picture.cols * k)),
                         std::max(2, cvRound(picture.rows * k)));
    const double direction = Uniform(random, 0, 2 * Pi), vignette = Uniform(random, 0.05, 0.15);
    const double darkest = uneven ? Uniform(random, 0.35, 0.55) : Uniform(random, 0.82, 0.97);
    const double reach = 0.5 * std::hypot(small.width, small.height);
    cv::Mat gain(small, CV_32F), shade(small, CV_32F, cv::Scalar(1));
    for (int y = 0; y < small.height; ++y) {
        for (int x = 0; x < small.width; ++x) {
            const double u = x - small.width / 2.0, v = y - small.height / 2.0;
            const double along = (u * std::cos(direction) + v * std::sin(direction)) / reach;
            // A linear ramp along `direction` from `darkest` to 1 across half the diagonal, times
            // a vignette that dims the corners by `vignette`; both factors stay at or below 1, so
            // no gain brightens.
            gain.at<float>(y, x) =
                static_cast<float>((darkest + (1 - darkest) * (along + 1) / 2) *
                                   (1 - vignette * (u * u + v * v) / (reach * reach)));
        }
    }
    const double span = std::min(small.width, small.height);
    if (uneven) {
        // The sheet's corners are in picture pixels, so they are scaled by `k` into the grid.
        const cv::Point2d middle = (sheet[0] + sheet[1] + sheet[2] + sheet[3]) * (0.25 * k);
        const cv::Point2d through = middle + cv::Point2d{Uniform(random, -0.15, 0.15) * span,
                                                         Uniform(random, -0.15, 0.15) * span};
        const cv::Point2d d =
            Turned({2.0 * (small.width + small.height), 0}, Uniform(random, 0, Pi));
        const double width = Uniform(random, 0.1, 0.25) * span, depth = Uniform(random, 0.35, 0.55);
        // Uneven light adds a long blurred dark stripe through a point near the sheet's middle;
        // the line is long enough to cross the whole grid at any angle.
        cv::line(shade, through - d, through + d, cv::Scalar(1 - depth),
                 std::max(1, cvRound(width)), cv::LINE_AA);
        cv::GaussianBlur(shade, shade, cv::Size(), 0.35 * width);
    } else if (Chance(random, 0.25)) {
        const cv::Point2d at{Uniform(random, 0, small.width), Uniform(random, 0, small.height)};
        const double size = Uniform(random, 0.2, 0.4) * span, angle = Uniform(random, 0, Pi),
                     depth = Uniform(random, 0.06, 0.12);
        Fill(shade, Ellipse(at, size, 0.6 * size, angle), cv::Scalar(1 - depth));
        cv::GaussianBlur(shade, shade, cv::Size(), 0.3 * size);
    }
    gain = gain.mul(shade);
    // A lamp's yellow above 0, daylight's blue below.
    const double warm = Uniform(random, -0.08, 0.08);
    cv::Mat gain3, gain8, band;
    // Positive warmth lowers channel 0, negative lowers channel 2, and either lowers channel 1 by
    // 30 percent as much.
    cv::merge(std::vector<cv::Mat>{gain * (1 - std::max(0.0, warm)),
                                   gain * (1 - 0.3 * std::abs(warm)),
                                   gain * (1 + std::min(0.0, warm))},
              gain3);
    // Stored as bytes, 255 meaning unchanged.
    gain3.convertTo(gain8, CV_8UC3, 255);
    const double kx = small.width / static_cast<double>(picture.cols),
                 ky = small.height / static_cast<double>(picture.rows);
    for (int top = 0; top < picture.rows; top += BandRows) {
        // Maps each band pixel back onto the small grid with the pixel-centre convention, offset
        // by the band's first row.
        const cv::Matx23d bandToSmall(kx, 0, 0.5 * kx - 0.5, 0, ky, (top + 0.5) * ky - 0.5);
        cv::Mat rows = picture.rowRange(top, std::min(picture.rows, top + BandRows));
        cv::warpAffine(gain8, band, bandToSmall, rows.size(),
                       cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
        // Multiplying by the gain and 1 / 255 dims each channel in place.
        cv::multiply(rows, band, rows, 1.0 / 255);
    }
}

// The noise goes a byte at a time through a table of the normal distribution's quantiles,
// quick enough for 12-megapixel pictures.
void Photograph(cv::Mat& picture, double noise, int quality, std::uint64_t seed) {
    std::array<int, 256> grain{};
    for (int k = 0; k < 256; ++k) {
        // Forty halvings of the range -4 to 4 pin the quantile far below a rounding step; the top
        // entry, at probability 0.998, is near 2.9, so with noise 4 it adds 12.
        double low = -4, high = 4; // bisection for the quantile at (k + 0.5) / 256
        for (int step = 0; step < 40; ++step) {
            const double middle = (low + high) / 2;
            (std::erfc(-middle / std::numbers::sqrt2) / 2 < (k + 0.5) / 256 ? low : high) = middle;
        }
        grain[k] = cvRound(noise * low);
    }
    // Each 64-bit draw supplies eight bytes, each picking a table entry for one channel byte, so
    // the same seed gives the same grain.
    std::mt19937_64 bytes(seed);
    // Only the used bytes of a row are touched, never the row padding.
    const std::size_t rowBytes = picture.cols * picture.elemSize();
    for (int y = 0; y < picture.rows; ++y) {
        uchar* row = picture.ptr<uchar>(y);
        for (std::size_t x = 0; x < rowBytes; x += 8) {
            std::uint64_t draw = bytes();
            for (std::size_t k = x; k < std::min(rowBytes, x + 8); ++k, draw >>= 8)
                row[k] = cv::saturate_cast<uchar>(row[k] + grain[draw & 255]);
        }
    }
    std::vector<std::uint8_t> jpeg;
    // Encoding at `quality` and decoding back replaces the picture with a 3-channel copy carrying
    // JPEG's losses.
    cv::imencode(".jpg", picture, jpeg, {cv::IMWRITE_JPEG_QUALITY, quality});
    cv::imdecode(jpeg, cv::IMREAD_COLOR, &picture);
}

} // namespace Scenery
