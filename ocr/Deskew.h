#pragma once

#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

// A straightened page whose corners were found a little off shows its lines
// at a slant, which the engine reads poorly, Chinese above all: a slope of
// one degree turns a fifth of a dense Chinese page into errors. As the
// corner that is off is nearer the top or the bottom, the slant changes
// down the page, so it is measured in bands, and the page is read with each
// row's slant taken out: every column shifted up or down by as much as the
// slant moves it (a shear that changes down the page). The words' boxes are
// shifted back.

// The angle in degrees by which the lines of ink (0 in a picture of 0 and
// 255) rise from left to right, as Leptonica's skew search finds it within 7
// degrees either way; 0 when it finds no clear answer.
double SkewAngle(const cv::Mat& picture);

// A page picture read with its slant taken out, and how to go back.
struct LevelPicture {
    cv::Mat picture;
    // The slope (rise over run) of the lines at the middle of each band,
    // from the top; a row between two middles takes the slope between theirs.
    std::vector<double> slopes;
    std::vector<double> middles; // rows
    bool levelled = false;

    // The slope of the lines at row y, and how far up they lie at column x
    // from where they cross the middle column (negative: down).
    double Slope(double y) const;
    double Rise(double x, double y) const;
};

// The picture (one channel of 0 and 255) with its slant taken out where a
// band's lines slant by a fifth of a degree or more; the picture itself
// otherwise.
LevelPicture Level(const cv::Mat& picture);

// The box around a box of the level picture once shifted back onto the page,
// cut to a page of `page` pixels.
cv::Rect BoxOnPage(const cv::Rect& box, const LevelPicture& level, cv::Size page);
