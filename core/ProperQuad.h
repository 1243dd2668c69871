#pragma once

#include "core/Types.h"

// Whether a quad can be straightened into a picture that shows something:
// its corners lie within a billion pixels of the origin (finite, and fit for
// 32-bit pixel positions), it is convex (all four corners turn the same way
// and none lies on the line through its neighbours, so no sides cross), each
// side is at least 1 pixel long and it covers at least 1 square pixel. Either
// turning direction is proper; the other one mirrors the result.
bool IsProperQuad(const QuadF& quad);
