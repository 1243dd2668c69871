#pragma once

// Pictures drawn in code for the border search: frames, ruled tables, clutter
// and texture. One-channel 8-bit images; 0 is black and 255 white, so a
// picture drawn with these alone is already binary.

#include <array>
#include <cstdint>
#include <random>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

using Corners = std::array<cv::Point, 4>; // top-left, top-right, bottom-right, bottom-left

cv::Mat WhitePicture(cv::Size size);

// The outline of a four-cornered shape, `thickness` pixels wide, in black.
void DrawOutline(cv::Mat& picture, const Corners& corners, int thickness);

// A table inside the shape: `rows` - 1 and `columns` - 1 inner rules joining
// points spread evenly along opposite sides, each `thickness` wide.
void DrawRules(cv::Mat& picture, const Corners& corners, int rows, int columns, int thickness);

// A rectangle of the picture set to one value (a hole in lines, a patch).
void Fill(cv::Mat& picture, cv::Rect area, int value);

// Dark single pixels scattered at the given density.
void AddSpeckle(cv::Mat& picture, double density, std::mt19937& random);

// Lines of random letters in the area, like text.
void AddText(cv::Mat& picture, cv::Rect area, int lines, double scale, std::mt19937& random);

// A grey, photo-like texture: smoothed noise around a mid-grey level.
cv::Mat TexturedPicture(cv::Size size, std::mt19937& random);

// A sheet of paper on the textured background: the shape filled light and
// outlined dark, with text inside, as a camera would see it.
cv::Mat SheetOnTexture(cv::Size size, const Corners& sheet, int frameThickness,
                       std::mt19937& random);

// Corners of a frame `margin` pixels inside the picture, tilted by an angle (radians) about the
// centre and then each moved by up to `perspective` pixels.
Corners TiltedFrame(cv::Size size, double margin, double angle, double perspective,
                    std::mt19937& random);
