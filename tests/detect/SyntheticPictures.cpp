/*
 * Draws test pictures for the border search on one-channel 8-bit images with OpenCV: white pages,
 * black outlines and inner rules, filled patches, speckle, random text, and a textured background
 * with a light sheet on it. Helpers that take a std::mt19937 draw all their randomness from it,
 * TexturedPicture by seeding a cv::RNG from it, so one seed repeats the same picture under the
 * same standard library. TiltedFrame gives the corners that DrawOutline, DrawRules and
 * SheetOnTexture draw.
 */
#include "tests/detect/SyntheticPictures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Linear interpolation rounded with lround, halves away from zero: t = 0.5 from (0, 0) to (3, 1)
// gives (1.5, 0.5) and so (2, 1).
cv::Point Between(cv::Point a, cv::Point b, double t) {
    return {static_cast<int>(std::lround(a.x + (b.x - a.x) * t)),
            static_cast<int>(std::lround(a.y + (b.y - a.y) * t))};
}

} // namespace

cv::Mat WhitePicture(cv::Size size) {
    return cv::Mat(size, CV_8UC1, cv::Scalar(255));
}

void DrawOutline(cv::Mat& picture, const Corners& corners, int thickness) {
    for (std::size_t k = 0; k < 4; ++k) {
        // (k + 1) % 4 joins the last corner back to the first, closing the shape.
        cv::line(picture, corners[k], corners[(k + 1) % 4], cv::Scalar(0), thickness, cv::LINE_8);
    }
}

void DrawRules(cv::Mat& picture, const Corners& corners, int rows, int columns, int thickness) {
    const auto [tl, tr, br, bl] = corners;
    // r runs from 1 to rows - 1, so the outer sides are not drawn again; rows = 3 gives rules at t
    // = 1/3 and 2/3.
    for (int r = 1; r < rows; ++r) {
        const double t = static_cast<double>(r) / rows;
        cv::line(picture, Between(tl, bl, t), Between(tr, br, t), cv::Scalar(0), thickness,
                 cv::LINE_8);
    }
    for (int c = 1; c < columns; ++c) {
        const double t = static_cast<double>(c) / columns;
        cv::line(picture, Between(tl, tr, t), Between(bl, br, t), cv::Scalar(0), thickness,
                 cv::LINE_8);
    }
}

void Fill(cv::Mat& picture, cv::Rect area, int value) {
    // Intersecting with the picture's rectangle clips the area; an area wholly outside becomes
    // empty and nothing changes.
    picture(area & cv::Rect(0, 0, picture.cols, picture.rows)).setTo(cv::Scalar(value));
}

void AddSpeckle(cv::Mat& picture, double density, std::mt19937& random) {
    // Each pixel is darkened on its own with probability density; existing dark pixels stay dark.
    std::bernoulli_distribution dark(density);
    for (int y = 0; y < picture.rows; ++y) {
        auto* row = picture.ptr<std::uint8_t>(y);
        for (int x = 0; x < picture.cols; ++x) {
            if (dark(random))
                row[x] = 0;
        }
    }
}

void AddText(cv::Mat& picture, cv::Rect area, int lines, double scale, std::mt19937& random) {
    // The range 'A' to 'z' also holds the six ASCII signs between 'Z' and 'a'.
    std::uniform_int_distribution<int> letter('A', 'z');
    const int lineHeight = std::max(1, area.height / std::max(1, lines));
    // Roughly one letter per 20 * scale pixels of width: a 400-pixel area at scale 0.5 gets 40
    // letters; both guards keep at least one line height and one letter.
    const int letters = std::max(1, static_cast<int>(area.width / (20 * scale)));
    for (int k = 0; k < lines; ++k) {
        std::string text;
        for (int c = 0; c < letters; ++c)
            text += static_cast<char>(letter(random));
        // The baseline of line k sits at (k + 1) * lineHeight below the area's top; grey 40 drawn
        // antialiased, so text makes the picture no longer binary.
        cv::putText(picture, text, {area.x, area.y + (k + 1) * lineHeight},
                    cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar(40),
                    std::max(1, static_cast<int>(scale * 2)), cv::LINE_AA);
    }
}

cv::Mat TexturedPicture(cv::Size size, std::mt19937& random) {
    cv::Mat noise(size, CV_32F);
    // The OpenCV generator is seeded from the caller's engine, so the noise follows the caller's
    // seed.
    cv::RNG rng(random());
    rng.fill(noise, cv::RNG::NORMAL, 0.0, 40.0);
    cv::GaussianBlur(noise, noise, {0, 0}, 1.5);
    cv::Mat picture;
    // The blurred noise, drawn with a standard deviation of 40, is shifted up by 120 and saturated
    // to 0..255 on conversion to 8 bits.
    noise.convertTo(picture, CV_8U, 1.0, 120.0);
    return picture;
}

cv::Mat SheetOnTexture(cv::Size size, const Corners& sheet, int frameThickness,
                       std::mt19937& random) {
    cv::Mat picture = TexturedPicture(size, random);
    const std::array<cv::Point, 4> points = sheet;
    cv::fillConvexPoly(picture, points.data(), 4, cv::Scalar(235), cv::LINE_AA);
    const cv::Rect inside = cv::boundingRect(std::vector<cv::Point>(points.begin(), points.end()));
    // Text fills the middle two thirds of the sheet's bounding box, which keeps it off the frame
    // for shapes that are not tilted far.
    const cv::Rect text(inside.x + inside.width / 6, inside.y + inside.height / 6,
                        inside.width * 2 / 3, inside.height * 2 / 3);
    // The text scale grows with picture width but never falls below 0.4; a 2000-pixel-wide picture
    // gets 2.
    AddText(picture, text, 12, std::max(0.4, size.width / 1000.0), random);
    for (std::size_t k = 0; k < 4; ++k) {
        // The frame is drawn last, in grey 30 and antialiased, so it lies over any text reaching
        // the edge.
        cv::line(picture, sheet[k], sheet[(k + 1) % 4], cv::Scalar(30), frameThickness,
                 cv::LINE_AA);
    }
    return picture;
}

Corners TiltedFrame(cv::Size size, double margin, double angle, double perspective,
                    std::mt19937& random) {
    const double cx = size.width / 2.0, cy = size.height / 2.0;
    // Half-extents of the untilted frame: half the picture size less the margin on each side.
    const double hx = size.width / 2.0 - margin, hy = size.height / 2.0 - margin;
    const std::array<cv::Point2d, 4> base{cv::Point2d{-hx, -hy}, cv::Point2d{hx, -hy},
                                          cv::Point2d{hx, hy}, cv::Point2d{-hx, hy}};
    std::uniform_real_distribution<double> shift(-perspective, perspective);
    Corners corners;
    for (std::size_t k = 0; k < 4; ++k) {
        // A plain rotation about the centre; with y growing downward a positive angle turns the
        // frame clockwise on screen.
        const double x = base[k].x * std::cos(angle) - base[k].y * std::sin(angle);
        const double y = base[k].x * std::sin(angle) + base[k].y * std::cos(angle);
        // Each coordinate of each corner gets its own uniform shift in [-perspective,
        // perspective), so the four corners move independently.
        corners[k] = {static_cast<int>(std::lround(cx + x + shift(random))),
                      static_cast<int>(std::lround(cy + y + shift(random)))};
    }
    return corners;
}
