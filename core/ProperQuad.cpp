#include "core/ProperQuad.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr double FarthestCorner = 1e9;

} // namespace

bool IsProperQuad(const QuadF& quad) {
    // The comparisons are false for NaN, so NaN is refused as well.
    for (const PointF& p : quad.corners) {
        if (!(std::abs(p.x) <= FarthestCorner && std::abs(p.y) <= FarthestCorner))
            return false;
    }

    double twiceArea = 0;
    int leftTurns = 0, rightTurns = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const PointF& a = quad.corners[k];
        const PointF& b = quad.corners[(k + 1) % 4];
        const PointF& c = quad.corners[(k + 2) % 4];
        const double ux = b.x - a.x, uy = b.y - a.y;
        const double vx = c.x - b.x, vy = c.y - b.y;
        const double side = std::hypot(ux, uy);
        if (!(side >= 1))
            return false;
        twiceArea += a.x * b.y - b.x * a.y;
        // A turn smaller than rounding can tell from none is none.
        const double turn = ux * vy - uy * vx;
        const double tolerance = 1e-9 * side * std::hypot(vx, vy);
        if (turn > tolerance)
            ++rightTurns;
        else if (turn < -tolerance)
            ++leftTurns;
    }
    // Corners that all turn one way, four of them, go round exactly once.
    const bool convex = rightTurns == 4 || leftTurns == 4;
    return convex && std::abs(twiceArea) >= 2;
}
