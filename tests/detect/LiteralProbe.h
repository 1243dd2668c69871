#pragma once

#include "detect/CandidateLine.h"
#include "detect/TBitmap.h"

#include <cstdint>

// The two measuring tools of the border search. Colour values are 0x00BBGGRR;
// callers ask only whether a value is 0 (dark) or not (light).

// The colour of pixel (x, y) read straight from the rows: for pf1bit 0xFFFFFF
// for a set bit and 0 for a clear one, for pf24bit the pixel's colour value.
// Outside the bitmap, and for any other format, it reads nothing and gives
// light, 0xFFFFFF.
std::uint32_t PixelAt(const TBitmap& bitmap, std::int32_t x, std::int32_t y);

// How dark the straight segment from the first point (x1, y1) to the second
// (x2, y2) of a one-bit bitmap is: dark samples x 100 / span, where the span
// is the length along the walking axis and the segment has span + 1 samples.
// A vertical segment reads each pixel only; a shallow one (walked along x)
// counts a sample dark when the pixel or the one below or above it is dark, a
// steep one (walked along y, 45 degrees included) when the pixel or its right
// or left neighbour is. The position across the walk is computed from the
// first point and rounded halves to even. 12 light samples in a row give 0.
// Two equal points make one sample and give 100 when it is dark, 0 when not.
double SegmentCoverage(const TBitmap& bitmap, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                       std::int32_t y2);
