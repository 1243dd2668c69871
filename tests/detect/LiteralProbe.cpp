#include "tests/detect/LiteralProbe.h"

#include "core/Rounding.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The state of one walk along a segment, as the measure defines it: the first
// light sample after a dark one does not count towards the run.
struct Walk {
    std::int64_t darkCount = 0;
    int lightRun = 0;
    bool previousLight = false;

    // False once the light run is too long and the walk must stop.
    bool Take(bool dark) {
        if (dark) {
            ++darkCount;
            previousLight = false;
            lightRun = 0;
            return true;
        }
        if (previousLight)
            ++lightRun;
        previousLight = true;
        return lightRun <= LightRunLimit;
    }
};

// Neighbours are taken in 64 bits so that one beyond the 32-bit range reads
// as what it is: a position outside the bitmap.
bool CanvasDark(const TBitmap& bitmap, std::int64_t x, std::int64_t y) {
    if (x != static_cast<std::int32_t>(x) || y != static_cast<std::int32_t>(y))
        return false;
    return bitmap.CanvasPixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)) == 0;
}

} // namespace

std::uint32_t PixelAt(const TBitmap& bitmap, std::int32_t x, std::int32_t y) {
    constexpr std::uint32_t light = 0xFFFFFF;
    if (x < 0 || x >= bitmap.Width() || y < 0 || y >= bitmap.Height())
        return light;
    const std::uint8_t* row = bitmap.ScanLine(y);
    switch (bitmap.PixelFormat()) {
    case TPixelFormat::pf1bit:
        return (row[x / 8] & (0x80 >> (x % 8))) ? light : 0u;
    case TPixelFormat::pf24bit: {
        const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
        return std::uint32_t{p[0]} * 65536 + std::uint32_t{p[1]} * 256 + p[2];
    }
    case TPixelFormat::pf8bit:
        break;
    }
    return light;
}

double SegmentCoverage(const TBitmap& bitmap, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                       std::int32_t y2) {
    Walk walk;
    std::int64_t span = 0;
    if (x1 == x2) {
        span = std::abs(std::int64_t{y1} - y2);
        for (std::int32_t y = std::min(y1, y2), last = std::max(y1, y2);; ++y) {
            if (!walk.Take(PixelAt(bitmap, x1, y) == 0))
                return 0;
            if (y == last)
                break;
        }
    } else {
        const double s =
            static_cast<double>(std::int64_t{y1} - y2) / static_cast<double>(std::int64_t{x1} - x2);
        if (std::abs(std::int64_t{y1} - y2) < std::abs(std::int64_t{x1} - x2)) {
            span = std::abs(std::int64_t{x1} - x2);
            for (std::int32_t x = std::min(x1, x2), last = std::max(x1, x2);; ++x) {
                const std::int64_t y = Round(static_cast<double>(std::int64_t{x} - x1) * s + y1);
                const bool dark = CanvasDark(bitmap, x, y) || CanvasDark(bitmap, x, y + 1) ||
                                  CanvasDark(bitmap, x, y - 1);
                if (!walk.Take(dark))
                    return 0;
                if (x == last)
                    break;
            }
        } else {
            span = std::abs(std::int64_t{y1} - y2);
            for (std::int32_t y = std::min(y1, y2), last = std::max(y1, y2);; ++y) {
                const std::int64_t x = Round(static_cast<double>(std::int64_t{y} - y1) / s + x1);
                const bool dark = CanvasDark(bitmap, x, y) || CanvasDark(bitmap, x + 1, y) ||
                                  CanvasDark(bitmap, x - 1, y);
                if (!walk.Take(dark))
                    return 0;
                if (y == last)
                    break;
            }
        }
    }
    // One sample only: all of it or nothing, where the division has no divisor.
    if (span == 0)
        return walk.darkCount > 0 ? 100.0 : 0.0;
    return static_cast<double>(walk.darkCount * 100) / static_cast<double>(span);
}
