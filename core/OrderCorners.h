#pragma once

#include "core/Types.h"

#include <array>

// Puts four points into Quad order in place: the two with the smallest x (by
// the sorter's order, ties included) form the left pair, the other two the
// right pair, and within each pair the point with the strictly smaller y is
// the top one; on equal y the point later in the sorted x order is on top.
void OrderCorners(std::array<TPoint, 4>& points);

// The same order for sub-pixel points: each point goes where the integer
// version puts a point with the same comparisons of x and of y. No coordinate
// may be NaN.
void OrderCorners(std::array<PointF, 4>& points);
