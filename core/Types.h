#pragma once

#include <array>
#include <cstdint>

// A pixel position; y grows downwards.
struct TPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// The four corners of a subject, in source-picture pixels, always in the order
// top-left, top-right, bottom-right, bottom-left.
struct Quad {
    std::array<TPoint, 4> corners{};

    TPoint& TopLeft() { return corners[0]; }
    TPoint& TopRight() { return corners[1]; }
    TPoint& BottomRight() { return corners[2]; }
    TPoint& BottomLeft() { return corners[3]; }
    const TPoint& TopLeft() const { return corners[0]; }
    const TPoint& TopRight() const { return corners[1]; }
    const TPoint& BottomRight() const { return corners[2]; }
    const TPoint& BottomLeft() const { return corners[3]; }

    friend bool operator==(const Quad&, const Quad&) = default;
};

// A position with sub-pixel precision, in source-picture pixels; may lie
// outside the picture (a corner cut off by the picture's edge).
struct PointF {
    double x = 0;
    double y = 0;

    friend bool operator==(const PointF&, const PointF&) = default;
};

// Four sub-pixel corners in Quad order: top-left, top-right, bottom-right,
// bottom-left.
struct QuadF {
    std::array<PointF, 4> corners{};

    const PointF& TopLeft() const { return corners[0]; }
    const PointF& TopRight() const { return corners[1]; }
    const PointF& BottomRight() const { return corners[2]; }
    const PointF& BottomLeft() const { return corners[3]; }

    friend bool operator==(const QuadF&, const QuadF&) = default;
};

// The same corners with sub-pixel precision.
inline QuadF ToQuadF(const Quad& quad) {
    QuadF corners;
    for (std::size_t k = 0; k < 4; ++k)
        corners.corners[k] = {double(quad.corners[k].x), double(quad.corners[k].y)};
    return corners;
}

// A size with sub-pixel precision, in source-picture pixels.
struct SizeF {
    double width = 0;
    double height = 0;

    friend bool operator==(const SizeF&, const SizeF&) = default;
};
