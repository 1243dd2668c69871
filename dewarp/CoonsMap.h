#pragma once

#include "dewarp/PageEdges.h"

#include <opencv2/core/mat.hpp>

// The map from the flat page to the photo that the four edge curves bound: a
// Coons patch between them, laid in the plane that the perspective transform
// of the corners makes flat, so that equal steps along an edge on the page are
// equal steps of its curve there rather than in the photo. Page pixel (x, y)
// of a page `size` large goes to (mapX, mapY) in source pixels (32-bit float,
// as cv::remap takes them); the corners go to the page's corners as the plain
// perspective transform sends them.
struct PageMap {
    cv::Mat mapX;
    cv::Mat mapY;
};
PageMap CoonsMap(const PageEdges& edges, cv::Size size);

// The lengths of the page's top and bottom edges (first) and of its sides
// (second) in that flat plane, for a page `size` large: what a page of true
// proportions stretches its width and height to.
cv::Size2d EdgeLengths(const PageEdges& edges, cv::Size size);

// The lens's focal length in photo pixels, for a lens whose axis goes through
// the photo's centre: the edges' own where set, else from their corners' two
// vanishing points, else a phone's wide lens.
double FocalLength(const PageEdges& edges);

// Whether the corners' two vanishing points tell the focal length; a page
// seen square on in one direction leaves it to a guess.
bool CornersTellFocalLength(const PageEdges& edges);
