#pragma once

#include "dewarp/BookPage.h"
#include "dewarp/CoonsMap.h"
#include "dewarp/TextLines.h"

#include "core/Types.h"

#include <optional>
#include <vector>

#include <opencv2/core/matx.hpp>

// A page bent across its width as paper bends, seen by a pinhole camera: a
// cylinder whose generatrices run down the page, standing on the plane of the
// page's four corners (a page bent in one direction keeps its corners in one
// plane). Page coordinates (x, y) span a page `size` large in that plane, as
// the perspective transform of the corners lays it out; the paper stands
// Height(x) above the plane, in the plane's own units, and is straight down
// the page. Camera coordinates: the lens at the origin looking along +z,
// photo pixels from the lens matrix.
struct PageSurface {
    cv::Matx33d lens;
    // The plane's point at page (x, y) is origin + x * across + y * down.
    cv::Vec3d origin, across, down;
    cv::Vec3d normal; // unit, of the plane
    cv::Size size;
    // The profile: Height(x) = chord * sum_j profile[j] Term(j, x), naught at
    // the page's sides. The first terms are sines, sin((j + 1) pi x / width);
    // a book's page has three more, each a steep rise from its gutter side.
    std::vector<double> profile;
    Gutter gutter = Gutter::None;
    // How far the lines it was fitted to stay from one height each: the
    // median over the lines of their root mean square, over the page's height.
    double spread = 0;

    double Chord() const; // the page's width in the plane, the plane's units
    double Term(std::size_t j, double x) const;
    double TermSlope(std::size_t j, double x) const; // of Term, per page pixel
    double Height(double x) const;
    double Slope(double x) const; // of Height, per page pixel
    // The largest height over the chord.
    double Bend() const;
    // Where the paper at page (x, y) shows, photo pixels.
    cv::Point2d Project(double x, double y) const;
};

// The lines the surface is fitted to, in photo pixels: lines of text that
// run across the page, and the page's top and bottom edges where they were
// followed (empty where not).
struct SurfaceClues {
    std::vector<TextLine> text;
    std::vector<cv::Point2d> top, bottom;
    // The side at a book's gutter, where the page rises steeply.
    Gutter gutter = Gutter::None;
};

// Fits the profile of the surface over `corners` (photo pixels, Quad order)
// for a page `size` large, seen through a lens of `focal` pixels centred on a
// photo `picture` large, so that each line of text lies at one height down
// the page and the edges at the page's top and bottom, by Levenberg-Marquardt.
// Lines that stay far off after a first fit are left out of a second.
// Empty when the clues are too few or the fit leaves the lines no straighter
// than the flat plane does.
std::optional<PageSurface> FitSurface(const QuadF& corners, cv::Size picture, double focal,
                                      cv::Size size, const SurfaceClues& clues);

// The surface's length across the page (along the paper) and down it, in page
// pixels of the plane's scale along the corners' top edge.
cv::Size2d SurfaceLengths(const PageSurface& surface);

// The map from a flat page `size` large to the photo, as CoonsMap gives it:
// columns evenly along the paper, rows evenly down it.
PageMap SurfaceMap(const PageSurface& surface, cv::Size size);
