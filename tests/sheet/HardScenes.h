#pragma once

// What the photos of the harder kinds are painted from: a wall with a window, a door, a picture
// or a screen behind a sheet held up in a hand, the hand itself, a tiled floor, a tablet, laptop
// or book under a page, one panel of a folded page, and scenes full of rectangles without any
// document. Only the photo set (HardPhotos.cpp and PhotoSet.cpp) uses it.
//
// The conventions are Scenery's: picture pixels with pixel centres at integers or the sheet's
// plane, choices drawn from `random` as often at any picture size, noise fields from `rng`.

#include "tests/sheet/Scenery.h"

#include <array>
#include <vector>

#include <opencv2/core.hpp>

namespace Scenery {

enum class Backdrop { Window, Door, PictureFrame, Screen, GardenChair };

// A wall over all of a picture of `size` with the thing of `style` on it, whose outer edge is
// the quad `frame` (picture pixels, Quad order; it may reach beyond the picture): a window with
// its frame, mullions and the garden or a bright sky behind its panes, a door in its casing, a
// framed picture, a monitor with its black bezel, or the slatted back of a garden chair in the
// shade of a parasol, the garden seen between its slats.
cv::Mat FramedBackdrop(cv::Size size, const Corners& frame, Backdrop style, Random& random,
                       cv::RNG& rng);

// A hand holding the sheet at a point of one of its sides: the thumb (or two or three
// fingertips) on the paper across its edge, the palm behind it and the arm reaching out past
// the picture's edge. All lengths in picture pixels.
struct Grip {
    cv::Point2d at;                // on the sheet's edge
    cv::Point2d outward;           // the side's unit normal, away from the sheet
    double finger;                 // a finger's width
    double reach;                  // how far the digits' tips lie inside the edge
    double turn;                   // the digits' direction from straight in, radians (clockwise)
    double armTurn;                // the arm's direction from `outward`, radians
    double cuff;                   // the sleeve's start, from `at`
    int digits;                    // 1 for a thumb, or 2 and 3 fingertips
    std::array<double, 3> lengths; // each digit's reach, in shares of `reach`
    cv::Point2d cast;              // the digits' shadow's offset on the paper
    cv::Scalar skin, sleeve;
};

// The choices of a grip at `at` with `outward`, sized for a picture whose short side is `span`.
Grip GripAt(cv::Point2d at, cv::Point2d outward, double span, Random& random);

// The palm and the arm, which lie behind the sheet: painted before it.
void HandBehind(cv::Mat& picture, const Grip& grip);

// The digits on the paper with their shadows: painted after the sheet.
void DigitsInFront(cv::Mat& picture, const Grip& grip);

// A floor of square or oblong tiles with dark grout, in the sheet's plane and seen through
// `planeToPicture`; a tile's side is 0.3 to 1 sheet long, the grid turned near the sheet's
// axes more often than not.
cv::Mat TiledFloor(cv::Size size, const cv::Matx33d& planeToPicture, Random& random, cv::RNG& rng);

enum class Device { Tablet, Laptop, Book };

// The top of a dark tablet, a closed laptop or a book's cover as a raster of the plane
// rectangle `body` at `density` pixels per unit, with the radius of its corners in plane units.
struct DeviceTop {
    Page face;
    double radius;
};
DeviceTop DrawDevice(Device device, const cv::Rect2d& body, double density, Random& random,
                     cv::RNG& rng);

// The rectangle with its corners rounded by `radius`, as a polygon running clockwise on screen.
std::vector<cv::Point2d> RoundedRectangle(const cv::Rect2d& rectangle, double radius);

// Lays the part of the page inside `polygon` (plane units) onto the picture, as LayPage lays a
// whole page, its colours multiplied by `gain`; where two panels meet, their rims blend.
void LayPanel(cv::Mat& picture, const Page& page, const std::vector<cv::Point2d>& polygon,
              const cv::Matx33d& planeToPicture, double blur, double gain);

// A picture without a document but full of rectangles: a facade's windows, a house front, a
// bookcase, a billboard with posters, a lattice, a cartoon on white or a stadium. Drawn at
// `work` size, seen a little askew, blurred by `blur` pixels there and scaled to `size`.
cv::Mat DocumentlessScene(cv::Size size, cv::Size work, double blur, Random& random, cv::RNG& rng);

} // namespace Scenery
