#pragma once

// The photos of the harder kinds with a sheet, painted from what MakePhoto has chosen for them:
// a sheet held up before a larger frame, on floor tiles, on a tablet, laptop or book, beside a
// shadow or on a second sheet, or folded. Only the photo set (PhotoSet.cpp) uses it.

#include "tests/sheet/PhotoSet.h"
#include "tests/sheet/Scenery.h"

#include <opencv2/core.hpp>

// What MakePhoto has chosen before it paints a photo of a harder kind.
struct Shot {
    cv::Size size, work;        // the picture's, and that of the drawings scaled up to it
    double scale;               // work pixels per picture pixel
    double blur;                // the lens's, in picture pixels
    double focal;               // the camera's, pixels
    cv::Point2d centre;         // the camera's principal point
    cv::Rect2d subject;         // the sheet, plane units
    cv::Matx33d planeToPicture; // as the sheet lies flat
    Scenery::Corners outline;   // the flat sheet's corners, picture pixels
};

// Paints the photo of `kind` into photo.image before the light and the camera's faults; for
// Folded it also moves photo.outline to the corners of the folded paper. Throws
// std::logic_error for a kind without a sheet or not among HardPhotoKinds.
void PaintHard(PhotoKind kind, const Shot& shot, Photo& photo, Scenery::Random& random,
               cv::RNG& rng);
