#pragma once

#include "core/Types.h"
#include "detect/TBitmap.h"

#include <optional>

// Converts the bitmap to pf1bit and looks for the border: the first
// combination of one top, left, right and bottom candidate, in list order with
// the top line varying slowest and the bottom line fastest, whose four
// corners (the pairwise intersections) lie inside the picture and are joined
// to the first points of both of their lines by passing segments. The corners
// come in Quad order; empty when no combination passes.
std::optional<Quad> FindBorderCorners(TBitmap& bitmap);
