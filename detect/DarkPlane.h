#pragma once

#include "detect/TBitmap.h"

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

// The dark pixels of a one-bit bitmap for the border search, read from the
// bitmap's rows. Once the walks have taken many samples, two dilated copies
// are made, one bit per pixel with 1 for dark in 64-bit words (bit x mod 64 of
// word x div 64 of a row), that answer a shallow or steep sample's three reads
// in one; a search that walks little never pays for them. Positions outside
// the bitmap are never dark. Borrows the bitmap, which must outlive the plane
// and stay unchanged; for use from one thread.
class DarkPlane {
  public:
    // Walks at least dilateAfter samples before making the dilated copies;
    // by default as many as pay for them. Throws std::invalid_argument unless
    // the bitmap is pf1bit.
    explicit DarkPlane(const TBitmap& bitmap, std::int64_t dilateAfter = -1);

    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }

    bool Dark(std::int64_t x, std::int64_t y) const {
        if (x < 0 || x >= m_width || y < 0 || y >= m_height)
            return false;
        const std::uint8_t byte =
            m_rows[static_cast<std::size_t>(y) * m_stride + static_cast<std::size_t>(x >> 3)];
        return !(byte & (0x80u >> (x & 7)));
    }
    // A shallow segment's sample at (x, y): dark when the pixel or the one
    // above or below it is.
    bool ShallowDark(std::int64_t x, std::int64_t y) const {
        if (m_dilated)
            return Bit(m_vertical, x, y);
        return Dark(x, y) || Dark(x, y + 1) || Dark(x, y - 1);
    }
    // A steep segment's sample at (x, y): dark when the pixel or the one left
    // or right of it is.
    bool SteepDark(std::int64_t x, std::int64_t y) const {
        if (m_dilated)
            return Bit(m_horizontal, x, y);
        return Dark(x, y) || Dark(x + 1, y) || Dark(x - 1, y);
    }

    // Whether SegmentCoverage from the first point to the second would exceed
    // CoverageThreshold; both points must lie inside the bitmap. Stops as soon
    // as the answer is certain to be no.
    bool Passes(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) const;
    // Samples taken by all walks so far, a measure of the work done.
    std::int64_t SamplesWalked() const { return m_samplesWalked; }

  private:
    // Passes without the bookkeeping; counts the samples it takes.
    bool Walk(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              std::int64_t& taken) const;
    void MakeDilated() const;
    bool Inside(std::int32_t x, std::int32_t y) const {
        return x >= 0 && x < m_width && y >= 0 && y < m_height;
    }
    bool Bit(const std::vector<std::uint64_t>& plane, std::int64_t x, std::int64_t y) const {
        if (x < 0 || x >= m_width || y < 0 || y >= m_height)
            return false;
        const std::uint64_t word =
            plane[static_cast<std::size_t>(y) * m_rowWords + static_cast<std::size_t>(x >> 6)];
        return (word >> (x & 63)) & 1u;
    }

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::size_t m_stride = 0;
    const std::uint8_t* m_rows = nullptr;
    std::size_t m_rowWords = 0;
    std::int64_t m_dilateAfter = 0;
    mutable std::int64_t m_samplesWalked = 0;
    mutable bool m_dilated = false;
    // Dark where the pixel or the one above or below is: a shallow sample.
    mutable std::vector<std::uint64_t> m_vertical;
    // Dark where the pixel or the one left or right of it is: a steep sample.
    mutable std::vector<std::uint64_t> m_horizontal;
};
