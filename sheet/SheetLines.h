#pragma once

#include <cmath>
#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

// A long straight line, in the pixels of the picture it was found in (the
// reduced copy, or the source once refined): the line through `point` along
// the unit vector `direction`.
struct SheetLine {
    cv::Point2d point;
    cv::Point2d direction;
    // How much of it the line detector saw: the summed length of its
    // segments. Zero for a line along the picture's border.
    double seen = 0;
    // The sum of its segments' squared lengths: one long segment weighs far
    // more than the many short ones that texture and text are made of.
    double weight = 0;
    // A line along the picture's border, standing in for a side of a sheet
    // that lies beyond it.
    bool border = false;
    // The stretch of the line its segments cover, as positions along it.
    double from = 0;
    double to = 0;
    // For a side that bends (a folded or crumpled sheet's edge turns at each
    // crease): its straight pieces in order along `direction`, all of one
    // sense, and the line itself runs from the first piece's start to the
    // last one's end. Empty for a straight line.
    std::vector<SheetLine> pieces{};

    // The unit normal, direction turned a quarter clockwise on the screen.
    cv::Point2d Normal() const { return {-direction.y, direction.x}; }
    // Position along the line of the foot of p.
    double At(cv::Point2d p) const { return (p - point).dot(direction); }
    // How far p lies off the line.
    double Distance(cv::Point2d p) const { return std::abs((p - point).dot(Normal())); }
};

// Finds line segments in a reduced grey picture and merges those that lie on
// one line (same direction, same brightness side, within a pixel or two of
// each other) into long lines. Segments shorter than minimumLength are left
// out. The lines come heaviest first.
std::vector<SheetLine> FindSheetLines(const cv::Mat& grey, double minimumLength);

// A line found in a picture `scale` times as large as the one wanted (0.5 for
// a half-size colour plane), in the wanted picture's pixels.
SheetLine Rescaled(const SheetLine& line, double scale);

// Adds to `lines` those of `more` that follow no line of `lines` already (of
// about the same direction and position over the stretch both were seen on),
// and keeps them heaviest first.
void AddLines(std::vector<SheetLine>& lines, const std::vector<SheetLine>& more);

// The least-squares line through points (at least two), directed like
// `sense`.
SheetLine FitLine(const std::vector<cv::Point2d>& points, cv::Point2d sense);

// Chains of two or three of `lines` (none along the border) that follow one
// edge as it bends: each begins about where the one before it ends, turns from
// it by a few degrees (too few to merge them, at most 20), and has its
// brightness on the same hand; every piece is at least `shortest` long and a
// good part of its chain. The `most` chains seen the longest, as lines with
// their pieces.
std::vector<SheetLine> ChainLines(const std::vector<SheetLine>& lines, double shortest,
                                  std::size_t most);

// Where a chain bends from piece a to the next piece b: where they meet, or
// halfway between a's end and b's start where they are nearly parallel.
cv::Point2d Bend(const SheetLine& a, const SheetLine& b);

// Where two lines meet; false when they are (nearly) parallel.
bool Intersect(const SheetLine& a, const SheetLine& b, cv::Point2d& where);
