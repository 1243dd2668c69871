#pragma once

// What the generated photos are painted from: the page with its print, desks and scenes
// without a sheet, things lying on the sheet, the light and the camera's own faults. Only the
// photo set (PhotoSet.cpp, and HardPhotos.cpp and HardScenes.cpp for its harder kinds) uses it.
//
// Positions are in picture pixels with pixel centres at integers, or in the sheet's plane,
// whose unit is the sheet's long side. The functions draw their choices from `random` as often
// at any picture size, so a scene stays the same at every resolution; DrawPage alone fits its
// words by pixel widths and wants a generator of its own. `rng` fills noise fields, whose sizes
// follow the picture's.

#include <array>
#include <cstdint>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include <opencv2/core.hpp>

namespace Scenery {

using Random = std::mt19937;
using Corners = std::array<cv::Point2d, 4>; // Quad order
constexpr double Pi = std::numbers::pi;

double Uniform(Random& random, double low, double high);
double Degrees(Random& random, double low, double high); // drawn in degrees, returned in radians
bool Chance(Random& random, double p);
int Choice(Random& random, int count); // 0 to count - 1
// The colour with each channel moved by up to `spread`.
cv::Scalar Vary(Random& random, cv::Scalar colour, double spread);
template <std::size_t N> cv::Scalar Pick(Random& random, const cv::Scalar (&palette)[N]) {
    return Vary(random, palette[Choice(random, N)], 12);
}

cv::Scalar SkinTone(Random& random); // a hand's or a face's

cv::Point2d Turned(cv::Point2d v, double angle); // clockwise on screen, radians
cv::Point2d Apply(const cv::Matx33d& homography, cv::Point2d p);
Corners Project(const cv::Matx33d& homography, const cv::Rect2d& rectangle);
Corners PictureCorners(cv::Size size); // the outer corners of its outer pixels
double Area(const Corners& corners);   // positive when they run clockwise on screen
// From a picture's pixels to those of the same picture `scale` times as large.
cv::Matx33d Scaling(double scale);

// A smooth random field (32-bit float) of unit spread, its features about `cellX` by `cellY`
// pixels apart.
cv::Mat SmoothNoise(cv::Size size, double cellX, double cellY, cv::RNG& rng);
// Noise over `octaves` scales from `cell` pixels down, each half as strong as the one before.
cv::Mat FractalNoise(cv::Size size, double cell, int octaves, cv::RNG& rng);
// Each pixel blended from `low` (t = 0) to `high` (t = 1) by the float field t.
cv::Mat Shade(const cv::Mat& t, cv::Scalar low, cv::Scalar high);
// Fills the polygon with anti-aliased edges at sub-pixel positions.
void Fill(cv::Mat& picture, const std::vector<cv::Point2d>& polygon, cv::Scalar colour);
// An ellipse with the half-axis `along` in the direction `angle` (radians), `across` beside it.
std::vector<cv::Point2d> Ellipse(cv::Point2d centre, double along, double across, double angle);

// Darkens the picture under `polygon` by `depth` (0 to 1), its edge softened by `blur` pixels.
void Shadow(cv::Mat& picture, std::vector<cv::Point2d> polygon, double blur, double depth);

// A dark frame printed on the page.
struct Frame {
    cv::Rect2d outer; // its outer edge, plane units
    double width;     // its thickness, plane units
};

// A sheet of paper as a raster (8-bit BGR) showing the plane rectangle `paper`.
struct Page {
    cv::Mat image;
    cv::Rect2d paper;
};

// The page at `density` raster pixels per plane unit: paper of `colour` printed with a heading,
// paragraphs, tables and photographs inside its margins or inside `frame`; with `tableInFrame`
// a single table fills the frame instead.
Page DrawPage(const cv::Rect2d& paper, double density, const std::optional<Frame>& frame,
              bool tableInFrame, cv::Scalar colour, Random& random, cv::RNG& rng);

// Lays the page onto the picture through the homography from the sheet's plane, blurred by
// `blur` raster pixels (less than half a pixel leaves it sharp); its rim blends in by how much
// of each pixel it covers.
void LayPage(cv::Mat& picture, const Page& page, const cv::Matx33d& planeToPicture, double blur);

enum class Desk { Uniform, Wood, Stone, Weave, Checks };

// A uniform desk of `colour` with a faint mottle.
cv::Mat UniformDesk(cv::Size size, cv::Scalar colour, cv::RNG& rng);

// The desk the sheet lies on, seen through the same camera: planks, granite, woven cloth or a
// checked tablecloth in the sheet's plane, turned by a random angle, over all the picture
// shows of the plane.
cv::Mat TexturedDesk(Desk style, cv::Size size, const cv::Matx33d& planeToPicture, Random& random,
                     cv::RNG& rng);

// Sky with clouds, hills and textured ground, sometimes a tree trunk.
cv::Mat Landscape(cv::Size size, Random& random, cv::RNG& rng);

// A landscape, pure noise or a face, drawn at `work` size, blurred by `blur` pixels there and
// scaled to `size`.
cv::Mat SheetlessScene(cv::Size size, cv::Size work, double blur, Random& random, cv::RNG& rng);

// Hides one corner of the outline under a thumb reaching in from beyond the picture, a pen
// lying across it or a mug standing on it; `span` is the picture's short side.
void Occlude(cv::Mat& picture, const Corners& outline, double span, Random& random);

// Bows the sides of the sheet whose outline (picture pixels) is `outline`: each side is pushed
// along its normal by `bows[k]` pixels at its middle, by less towards its ends and not at all at
// the corners, and the push fades with the distance from the side over `reach` pixels.
void Bow(cv::Mat& picture, const Corners& outline, const std::array<double, 4>& bows, double reach);

// Multiplies the picture by the light: a gradient, vignetting and a colour cast, never above
// 1; when `uneven`, a strong gradient and a soft shadow band across `sheet`, otherwise now and
// then the faint shadow of the phone.
void Light(cv::Mat& picture, bool uneven, const Corners& sheet, Random& random);

// Adds sensor noise of `noise` levels (standard deviation), then compresses to JPEG at
// `quality` and decodes again.
void Photograph(cv::Mat& picture, double noise, int quality, std::uint64_t seed);

} // namespace Scenery
