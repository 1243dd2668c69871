#pragma once

#include <cstdint>

// Converts a floating value to a pixel coordinate: to the nearest integer,
// halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -0.5 -> 0). This is
// std::nearbyint under the default rounding mode, which the program never
// changes. Throws InvalidOpError for NaN, infinities and results outside the
// signed 32-bit range.
std::int32_t Round(double value);
