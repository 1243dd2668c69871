#pragma once

#include "dewarp/PageEdges.h"

#include <cstddef>
#include <vector>

#include <opencv2/core/types.hpp>

// The outline of a bent sheet as its edge curves, and how dragging its
// corners and sides carries them. Source pixels throughout; sides and
// corners are numbered as PageEdges numbers them (side k from corner k to
// corner k + 1, Quad order).

// The point halfway along the polyline by its length; its one point for a
// single point, (0, 0) for none.
cv::Point2d Halfway(const std::vector<cv::Point2d>& line);

// The edges with corner k moved by `by`: the two sides that meet there bend
// along, each point of theirs moved by the share of `by` that its place
// along the side gives (all of it at the corner, none at the far one).
PageEdges MoveCorner(const PageEdges& edges, std::size_t k, cv::Point2d by);

// The edges with side k moved by `by`, its two corners with it: the side
// keeps its shape, and the sides beside it bend along as MoveCorner bends
// them.
PageEdges MoveSide(const PageEdges& edges, std::size_t k, cv::Point2d by);
