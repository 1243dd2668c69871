#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

// A straightened page whose corners were found a little off shows its lines
// at a slant, which the engine reads poorly, Chinese above all: a slope of
// one degree turns a fifth of a dense Chinese page into errors. The page is
// read turned level, and the words' boxes are turned back.

// The angle in degrees by which the lines of ink (0 in a picture of 0 and
// 255) rise from left to right, as Leptonica's skew search finds it within 7
// degrees either way; 0 when it finds no clear answer.
double SkewAngle(const cv::Mat& picture);

// A picture turned level, on a canvas large enough for all of it (paper
// white around it), and how its pixels map back onto the page.
struct LevelPicture {
    cv::Mat picture;
    cv::Matx23d toPage = cv::Matx23d(1, 0, 0, 0, 1, 0);
    bool turned = false;
};

// The picture (one channel of 0 and 255) turned by its SkewAngle when that
// is a fifth of a degree or more; the picture itself, unturned, otherwise.
LevelPicture Level(const cv::Mat& picture);

// The box around a box of the level picture once turned back onto the page,
// cut to a page of `page` pixels.
cv::Rect BoxOnPage(const cv::Rect& box, const LevelPicture& level, cv::Size page);
