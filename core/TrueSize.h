#pragma once

#include "core/Types.h"

// The width and height, in source-picture pixels, of the upright rectangle
// that a quad shows, in the rectangle's real proportions: the quad is taken as
// a photograph of a rectangle by a camera with square pixels whose optical
// axis meets the picture at its centre, and the focal length is solved from
// the two vanishing points of the quad's sides (Zhang and He, "Whiteboard
// scanning and image enhancement"). Coordinates are the image library's:
// integer values at pixel centres, so the centre of a picture W pixels wide
// lies at x = (W - 1) / 2.
//
// Where the photograph cannot tell the focal length, the proportions are
// those of the mean lengths of opposite sides: when either pair of opposite
// sides is parallel in the picture (its vanishing point farther than 100
// half-diagonals from the centre, where the sides lean less than about a
// degree out of the picture plane), or when the solved focal length is no
// camera's (none at all, or outside 0.2 to 20 picture diagonals).
//
// The longer side of the result is as long as the longer of the quad's two
// sides that run that way (top and bottom for the width, left and right for
// the height), so the straightened picture loses no detail there. The result
// is not rounded. For a quad of finite corners without area it is finite but
// means nothing.
// pictureWidth and pictureHeight must be at least 1; throws
// std::invalid_argument otherwise.
SizeF TrueSize(const QuadF& quad, int pictureWidth, int pictureHeight);
