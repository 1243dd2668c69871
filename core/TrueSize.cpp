#include "core/TrueSize.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace {

struct Vec3 {
    double x, y, z;
};

Vec3 operator-(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(double k, const Vec3& a) {
    return {k * a.x, k * a.y, k * a.z};
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double Distance(const PointF& a, const PointF& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// A vanishing point this many half-diagonals from the centre counts as one at
// infinity. With a focal length near the picture's diagonal the sides then
// lean less than about a degree out of the picture plane, and a pixel of error
// in a corner moves the point more than its distance says.
constexpr double FarVanishingPoint = 100;
// Focal lengths of real cameras, in picture diagonals: from a field of view of
// about 140 degrees down to about 3.
constexpr double ShortestFocal = 0.2;
constexpr double LongestFocal = 20;

// Width over height of the rectangle, from the perspective of the quad; empty
// where the quad cannot tell it.
std::optional<double> PerspectiveAspect(const QuadF& quad, int pictureWidth, int pictureHeight) {
    const double cx = (pictureWidth - 1) / 2.0;
    const double cy = (pictureHeight - 1) / 2.0;
    const auto image = [&](const PointF& p) { return Vec3{p.x - cx, p.y - cy, 1}; };
    // The rectangle's corners (0, 0), (w, 0), (0, h), (w, h) seen as m1 .. m4.
    const Vec3 m1 = image(quad.TopLeft());
    const Vec3 m2 = image(quad.TopRight());
    const Vec3 m3 = image(quad.BottomLeft());
    const Vec3 m4 = image(quad.BottomRight());

    // The depths of m2 and m3 relative to m1; both are positive for a convex
    // quad in front of the camera.
    const Vec3 m1m4 = Cross(m1, m4);
    const double k2 = Dot(m1m4, m3) / Dot(Cross(m2, m4), m3);
    const double k3 = Dot(m1m4, m2) / Dot(Cross(m3, m4), m2);
    if (!(k2 > 0 && k3 > 0))
        return std::nullopt;
    // The vanishing points of the width's and the height's direction.
    const Vec3 n2 = k2 * m2 - m1;
    const Vec3 n3 = k3 * m3 - m1;

    const double halfDiagonal = std::hypot(pictureWidth, pictureHeight) / 2;
    const auto atInfinity = [&](const Vec3& n) {
        return !(std::abs(n.z) * FarVanishingPoint * halfDiagonal > std::hypot(n.x, n.y));
    };
    if (atInfinity(n2) || atInfinity(n3))
        return std::nullopt;

    // The two directions are perpendicular in space.
    const double f2 = -(n2.x * n3.x + n2.y * n3.y) / (n2.z * n3.z);
    const double diagonal = 2 * halfDiagonal;
    const double shortest = ShortestFocal * diagonal;
    const double longest = LongestFocal * diagonal;
    if (!(f2 >= shortest * shortest && f2 <= longest * longest))
        return std::nullopt;

    const double aspect = std::sqrt((n2.x * n2.x + n2.y * n2.y + n2.z * n2.z * f2) /
                                    (n3.x * n3.x + n3.y * n3.y + n3.z * n3.z * f2));
    if (!(std::isfinite(aspect) && aspect > 0))
        return std::nullopt;
    return aspect;
}

} // namespace

SizeF TrueSize(const QuadF& quad, int pictureWidth, int pictureHeight) {
    if (pictureWidth < 1 || pictureHeight < 1)
        throw std::invalid_argument("TrueSize: the picture has no pixels");

    const double top = Distance(quad.TopLeft(), quad.TopRight());
    const double bottom = Distance(quad.BottomLeft(), quad.BottomRight());
    const double left = Distance(quad.TopLeft(), quad.BottomLeft());
    const double right = Distance(quad.TopRight(), quad.BottomRight());
    const double longerAcross = std::max(top, bottom);
    const double longerDown = std::max(left, right);

    const double aspect = PerspectiveAspect(quad, pictureWidth, pictureHeight)
                              .value_or((top + bottom) / (left + right));
    if (!(std::isfinite(aspect) && aspect > 0))
        return {longerAcross, longerDown};
    if (aspect > 1)
        return {longerAcross, longerAcross / aspect};
    return {longerDown * aspect, longerDown};
}
