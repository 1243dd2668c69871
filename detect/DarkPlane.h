#pragma once

#include "TBitmap.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// Where the coverage walk samples, computed exactly as the measure does: the
// slope s = (y1 - y2) / (x1 - x2) as a double, then y = Round((x - x1) * s + y1)
// on a shallow segment and x = Round((y - y1) / s + x1) on a steep one,
// rounded halves to even.
inline double WalkSlope(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    return static_cast<double>(std::int64_t{y1} - y2) / static_cast<double>(std::int64_t{x1} - x2);
}
inline std::int64_t ShallowSampleY(std::int32_t x1, std::int32_t y1, double s, std::int64_t x) {
    return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(x - x1) * s + y1));
}
inline std::int64_t SteepSampleX(std::int32_t x1, std::int32_t y1, double s, std::int64_t y) {
    return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(y - y1) / s + x1));
}

// The dark pixels of a one-bit bitmap, one bit per pixel with 1 for dark, in
// 64-bit words (bit x mod 64 of word x div 64 of a row), together with two
// dilated copies that answer a shallow or steep sample's three reads in one.
// Positions outside the bitmap are never dark. Used by the border search only.
class DarkPlane {
public:
    // Throws std::invalid_argument unless the bitmap is pf1bit.
    explicit DarkPlane(const TBitmap& bitmap);

    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }

    bool Dark(std::int64_t x, std::int64_t y) const { return Bit(m_dark, x, y); }
    // A shallow segment's sample at (x, y): dark when the pixel or the one
    // above or below it is.
    bool ShallowDark(std::int64_t x, std::int64_t y) const { return Bit(m_vertical, x, y); }
    // A steep segment's sample at (x, y): dark when the pixel or the one left
    // or right of it is.
    bool SteepDark(std::int64_t x, std::int64_t y) const { return Bit(m_horizontal, x, y); }

    // Whether SegmentCoverage from the first point to the second would exceed
    // CoverageThreshold; both points must lie inside the bitmap. Stops as soon
    // as the answer is certain to be no.
    bool Passes(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) const;

private:
    bool Inside(std::int32_t x, std::int32_t y) const {
        return x >= 0 && x < m_width && y >= 0 && y < m_height;
    }
    bool Bit(const std::vector<std::uint64_t>& plane, std::int64_t x, std::int64_t y) const {
        if (x < 0 || x >= m_width || y < 0 || y >= m_height) return false;
        const std::uint64_t word =
            plane[static_cast<std::size_t>(y) * m_rowWords + static_cast<std::size_t>(x >> 6)];
        return (word >> (x & 63)) & 1u;
    }

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::size_t m_rowWords = 0;
    std::vector<std::uint64_t> m_dark;
    // Dark where the pixel or the one above or below is: a shallow sample.
    std::vector<std::uint64_t> m_vertical;
    // Dark where the pixel or the one left or right of it is: a steep sample.
    std::vector<std::uint64_t> m_horizontal;
};
