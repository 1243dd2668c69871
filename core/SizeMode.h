#pragma once

#include "core/Types.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <opencv2/core/types.hpp>

// How big the straightened picture of a quad is made.
struct SizeMode {
    enum class Kind {
        Corner,   // "corner": from the origin to the bottom-right corner, as RectifyQuad
        Edges,    // "edges": the longer of top and bottom by the longer of left and right
        True,     // "true": the rectangle's real proportions (TrueSize)
        Explicit, // "WxH": width by height as given
    };

    Kind kind = Kind::True;
    int width = 0;  // Explicit only
    int height = 0; // Explicit only

    friend bool operator==(const SizeMode&, const SizeMode&) = default;
};

// The largest picture that a size mode may ask for: no side beyond 65535
// pixels and no more than 250 million pixels in all.
inline constexpr int MaxTargetSide = 65535;
inline constexpr std::int64_t MaxTargetArea = 250'000'000;

// A size text that names no size mode; the message says why and is meant for
// the user.
class SizeModeError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// Reads "corner", "edges", "true" or "WxH" (W and H whole numbers in decimal
// digits, 'x' between them, nothing else), exactly as written. Throws
// SizeModeError for anything else and for explicit sizes beyond the limits.
SizeMode ParseSizeMode(std::string_view text);

// The size in whole pixels of the picture that mode makes from quad (source
// pixels, Quad order) in a picture of the given size: sub-pixel sizes rounded
// with Round, and at least 1. Empty when it would be beyond the limits above
// or cannot be computed (corners that are not finite). The corner mode's size
// is RectifyQuad's and is not given here: throws std::invalid_argument for it.
std::optional<cv::Size> TargetSize(const QuadF& quad, const SizeMode& mode, cv::Size picture);
