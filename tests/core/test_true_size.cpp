#include "core/TrueSize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

double Distance(const PointF& a, const PointF& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

struct Camera {
    const char* name;
    int width, height; // of the picture, in pixels
    double focal;      // in pixels
};

// Where the rectangle stands before the camera: turned about the picture's
// vertical axis (yaw), tilted about its horizontal one (pitch), then rolled
// about the optical axis, all in degrees; its centre at (x, y, depth) in units
// of the rectangle's longer side.
struct Pose {
    const char* name;
    double yaw, pitch, roll;
    double x, y, depth;
};

// A pin-hole photograph of a width by height rectangle, x to the right and y
// downwards as in the picture, with the principal point at the picture's
// centre in pixel-centre coordinates.
QuadF Photograph(double width, double height, const Camera& camera, const Pose& pose) {
    const double rad = std::numbers::pi / 180;
    const double cy = std::cos(pose.yaw * rad), sy = std::sin(pose.yaw * rad);
    const double cp = std::cos(pose.pitch * rad), sp = std::sin(pose.pitch * rad);
    const double cr = std::cos(pose.roll * rad), sr = std::sin(pose.roll * rad);
    const auto shoot = [&](double u, double v) {
        // Rx(pitch), then Ry(yaw), then Rz(roll), of the point (u, v, 0).
        const double y1 = cp * v, z1 = sp * v;
        const double x2 = cy * u + sy * z1, z2 = -sy * u + cy * z1;
        const double x3 = cr * x2 - sr * y1, y3 = sr * x2 + cr * y1;
        const double X = x3 + pose.x, Y = y3 + pose.y, Z = z2 + pose.depth;
        return PointF{camera.focal * X / Z + (camera.width - 1) / 2.0,
                      camera.focal * Y / Z + (camera.height - 1) / 2.0};
    };
    return {{shoot(-width / 2, -height / 2), shoot(width / 2, -height / 2),
             shoot(width / 2, height / 2), shoot(-width / 2, height / 2)}};
}

void ExpectLongerSideKept(const QuadF& q, const SizeF& size) {
    if (size.width > size.height) {
        EXPECT_DOUBLE_EQ(size.width, std::max(Distance(q.corners[0], q.corners[1]),
                                              Distance(q.corners[3], q.corners[2])));
    } else {
        EXPECT_DOUBLE_EQ(size.height, std::max(Distance(q.corners[0], q.corners[3]),
                                               Distance(q.corners[1], q.corners[2])));
    }
}

TEST(TrueSize, FindsTheProportionsOfPhotographedRectangles) {
    const struct {
        const char* name;
        double width, height;
    } rectangles[] = {
        {"A4 across", 297, 210}, {"A4 upright", 210, 297}, {"letter", 11, 8.5},
        {"square", 1, 1},        {"three to one", 3, 1},
    };
    const Camera cameras[] = {
        {"1600x1200 f 1400", 1600, 1200, 1400},
        {"1200x1600 f 1000", 1200, 1600, 1000},
        {"4000x3000 f 3200", 4000, 3000, 3200},
    };
    const Pose poses[] = {
        {"turned and tilted", 25, 20, 5, 0.1, -0.05, 1.6},
        {"the other way", -30, 15, -10, -0.15, 0.1, 1.7},
        {"steep tilt", 10, -35, 0, 0, 0.1, 1.8},
        {"both steep", 35, 30, 8, 0.05, 0, 1.9},
        {"off centre", -12, -10, 3, 0.3, 0.2, 1.6},
    };
    for (const auto& r : rectangles) {
        const double longer = std::max(r.width, r.height);
        for (const Camera& camera : cameras) {
            for (const Pose& pose : poses) {
                SCOPED_TRACE(std::string(r.name) + ", " + camera.name + ", " + pose.name);
                const QuadF quad = Photograph(r.width / longer, r.height / longer, camera, pose);
                const SizeF size = TrueSize(quad, camera.width, camera.height);
                EXPECT_NEAR(size.width / size.height / (r.width / r.height), 1, 0.005);
                ExpectLongerSideKept(quad, size);
            }
        }
    }
}

TEST(TrueSize, FallsBackOnTheMeanSidesWhereThePerspectiveCannotTell) {
    const double slant = std::hypot(50, 200);
    const struct {
        const char* name;
        QuadF quad;
        SizeF expected;
    } cases[] = {
        {"upright rectangle", {{{{50, 40}, {350, 40}, {350, 240}, {50, 240}}}}, {300, 200}},
        {"parallelogram", {{{{100, 100}, {400, 100}, {450, 300}, {150, 300}}}}, {300, slant}},
        {"top and bottom parallel",
         {{{{100, 100}, {400, 100}, {450, 300}, {50, 300}}}},
         {400, 400 * 2 * slant / 700}},
        {"left and right parallel",
         {{{{100, 100}, {300, 50}, {300, 450}, {100, 400}}}},
         {400 * 2 * slant / 700, 400}},
        // Seen from the centre its two vanishing points lie less than a right
        // angle apart; sides perpendicular in space would need a focal length
        // whose square is negative.
        {"no focal length",
         {{{{200, 200}, {560, 320}, {714, 457}, {560, 440}}}},
         {std::hypot(360, 240) * (std::hypot(360, 120) + std::hypot(154, 17)) /
              (std::hypot(360, 240) + std::hypot(154, 137)),
          std::hypot(360, 240)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SizeF size = TrueSize(c.quad, 1000, 1000);
        EXPECT_NEAR(size.width, c.expected.width, 1e-9);
        EXPECT_NEAR(size.height, c.expected.height, 1e-9);
    }
}

TEST(TrueSize, WantsAPictureWithPixels) {
    const QuadF quad{{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}};
    EXPECT_THROW(TrueSize(quad, 0, 10), std::invalid_argument);
    EXPECT_THROW(TrueSize(quad, 10, -1), std::invalid_argument);
}

} // namespace
