/*
 * Parses size-mode text and turns a mode into a pixel size for a quad's straightened picture.
 * ParseSizeMode splits non-keywords at the first 'x', reads each side with Side and checks
 * WithinLimits. TargetSize computes a floating size per mode, refuses NaN or oversize values,
 * rounds with Round and applies the same limits again.
 */
#include "core/SizeMode.h"

#include "core/Rounding.h"
#include "core/TrueSize.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool WithinLimits(std::int64_t width, std::int64_t height) {
    // The product cannot overflow: && stops first unless both sides are at most 65535.
    return width >= 1 && height >= 1 && width <= MaxTargetSide && height <= MaxTargetSide &&
           width * height <= MaxTargetArea;
}

// A size side of only decimal digits, saturated at the largest value; empty
// for anything else.
std::optional<std::int64_t> Side(std::string_view digits) {
    // Signs and spaces are refused here; from_chars alone would take "-3".
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A huge side such as 99999999999999999999 becomes the maximum, so the user gets the
    // out-of-range message rather than the not-a-size one.
    if (ec == std::errc::result_out_of_range)
        return std::numeric_limits<std::int64_t>::max();
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

double Distance(const PointF& a, const PointF& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

} // namespace

SizeMode ParseSizeMode(std::string_view text) {
    if (text == "corner")
        return {SizeMode::Kind::Corner};
    if (text == "edges")
        return {SizeMode::Kind::Edges};
    if (text == "true")
        return {SizeMode::Kind::True};

    std::string quoted = "'";
    quoted.append(text).append("'");
    // Only the first 'x' splits: in "10x20x30" the height text "20x30" holds a non-digit and is
    // refused.
    const std::size_t cross = text.find('x');
    const std::optional<std::int64_t> width =
        cross == std::string_view::npos ? std::nullopt : Side(text.substr(0, cross));
    const std::optional<std::int64_t> height =
        cross == std::string_view::npos ? std::nullopt : Side(text.substr(cross + 1));
    if (!width || !height) {
        throw SizeModeError(quoted + " is not a size: give corner, edges, true or WIDTHxHEIGHT");
    }
    if (!WithinLimits(*width, *height)) {
        throw SizeModeError(quoted + " is out of range: each side from 1 to " +
                            std::to_string(MaxTargetSide) + " pixels, at most " +
                            std::to_string(MaxTargetArea / 1'000'000) + " million pixels in all");
    }
    // The casts are exact, because WithinLimits held each side to 65535.
    return {SizeMode::Kind::Explicit, static_cast<int>(*width), static_cast<int>(*height)};
}

std::optional<cv::Size> TargetSize(const QuadF& quad, const SizeMode& mode, cv::Size picture) {
    double width = 0, height = 0;
    switch (mode.kind) {
    case SizeMode::Kind::Corner:
        throw std::invalid_argument("TargetSize: the corner mode's size is RectifyQuad's");
    case SizeMode::Kind::Explicit:
        width = mode.width;
        height = mode.height;
        break;
    case SizeMode::Kind::Edges:
        width = std::max(Distance(quad.TopLeft(), quad.TopRight()),
                         Distance(quad.BottomLeft(), quad.BottomRight()));
        height = std::max(Distance(quad.TopLeft(), quad.BottomLeft()),
                          Distance(quad.TopRight(), quad.BottomRight()));
        break;
    case SizeMode::Kind::True: {
        const SizeF size = TrueSize(quad, picture.width, picture.height);
        width = size.width;
        height = size.height;
        break;
    }
    }
    // Beyond the limits (and NaN) is refused before rounding, which could not
    // take it.
    if (!(width < MaxTargetSide + 1.0 && height < MaxTargetSide + 1.0))
        return std::nullopt;
    // Round cannot throw here, because the check above keeps values below 65536. max lifts a size
    // under 0.5 to 1: for example, 0.4 by 120.5 gives 1 by 120, with the half going to even.
    const std::int64_t w = std::max(1, Round(width));
    const std::int64_t h = std::max(1, Round(height));
    if (!WithinLimits(w, h))
        return std::nullopt;
    return cv::Size(static_cast<int>(w), static_cast<int>(h));
}
