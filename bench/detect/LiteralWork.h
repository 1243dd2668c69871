#pragma once

#include "detect/TBitmap.h"

#include <cstdint>

// How many corner tests the literal search makes on a one-bit bitmap in which
// no combination of lines passes, so that it tries them all: for each top
// line, one test per left line, and for each left line that passes, one per
// right line, and for each of those that passes, one per bottom line plus one
// more where the bottom-right test passes. Counted from the outcome of each
// distinct test, each made once.
std::uint64_t LiteralCornerTests(const TBitmap& oneBit);
