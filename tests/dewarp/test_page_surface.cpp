/*
 * Checks text-line finding and surface fitting on synthetic pages. The first test draws rows of
 * random words, bends them with a sine remap, and expects FindTextLines to return one line per row
 * whose points, with the wave undone, lie at one height and the drawn spacing apart. The fixture
 * models a page bent across its width by the profile Z and seen through a pinhole camera turned
 * about its x axis. It projects the page's corners and points along horizontal lines into the
 * photo, and the tests give these to FitSurface and compare its bend, side lengths and pixel map
 * with the camera's own projection.
 */
#include "dewarp/PageSurface.h"
#include "dewarp/TextLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <opencv2/imgproc.hpp>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Lines of words drawn across a white page, then bent by a wave of `depth`
// pixels down the page: each line's middle follows y + depth sin(2 pi x / w).
TEST(FindTextLines, FollowsEachLineAlongItsMiddle) {
    const cv::Size size(640, 820);
    cv::Mat straight(size, CV_8U, cv::Scalar(235));
    std::mt19937 random(5);
    std::uniform_int_distribution<int> letter(0, 25), length(2, 8);
    const int lines = 14, spacing = 48, first = 110;
    for (int l = 0; l < lines; ++l) {
        int x = 50;
        while (true) {
            std::string word;
            for (int k = length(random); k > 0; --k)
                word += char('a' + letter(random));
            const cv::Size extent =
                cv::getTextSize(word, cv::FONT_HERSHEY_SIMPLEX, 0.7, 1, nullptr);
            if (x + extent.width > size.width - 50)
                break;
            // The baseline of row l is first + l * spacing, so rows lie 48 pixels apart, which the
            // spacing check at the end expects within 3; words stop 50 pixels short of the right
            // edge.
            cv::putText(straight, word, {x, first + l * spacing}, cv::FONT_HERSHEY_SIMPLEX, 0.7,
                        cv::Scalar(30), 1, cv::LINE_AA);
            x += extent.width + 14;
        }
    }
    const double depth = 10;
    cv::Mat mapX(size, CV_32F), mapY(size, CV_32F);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            mapX.at<float>(y, x) = float(x);
            // remap reads output (x, y) from the straight picture at y - depth sin(2 pi x / w), so
            // a straight row at height h appears at h + depth sin(2 pi x / w): at x = w / 4 it
            // lies 10 pixels lower.
            mapY.at<float>(y, x) = float(y - depth * std::sin(2 * Pi * x / size.width));
        }
    cv::Mat bent;
    cv::remap(straight, bent, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);

    const std::vector<TextLine> found = FindTextLines(bent);
    ASSERT_EQ(found.size(), std::size_t(lines));
    std::vector<double> levels;
    for (const TextLine& line : found) {
        ASSERT_GE(line.size(), 12u);
        EXPECT_LT(line.front().x, 80);
        EXPECT_GT(line.back().x, size.width - 200);
        // Unbent, a line's points lie at one height, give or take the letters'
        // ascenders and descenders.
        std::vector<double> heights;
        for (const cv::Point2d& p : line)
            heights.push_back(p.y - depth * std::sin(2 * Pi * p.x / size.width));
        const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
        EXPECT_LT(*high - *low, 6);
        levels.push_back(*low);
    }
    std::sort(levels.begin(), levels.end());
    for (std::size_t l = 1; l < levels.size(); ++l)
        EXPECT_NEAR(levels[l] - levels[l - 1], spacing, 3);

    // A blank page of the same grey must give no lines.
    EXPECT_TRUE(FindTextLines(cv::Mat(size, CV_8U, cv::Scalar(235))).empty());
}

// A page bent across its width, photographed from above at a tilt, its lines
// projected here by the pinhole camera's own equations: the fit finds the
// bend from the lines alone and maps the flat page where the camera saw it.
struct Camera {
    double focal = 1000;
    cv::Point2d centre{600, 450};
    cv::Matx33d rotation;
    // With the page centred on the origin and shifted 1100 along the optical axis, the depth c[2]
    // that Seen divides by stays close to 1000 at every page point.
    cv::Vec3d shift{0, 0, 1100};
};

class FitSurfaceTest : public testing::Test {
  protected:
    static constexpr double Width = 400, Height = 560;
    // The page's profile and where its paper lies along it.
    static double Z(double x) {
        // Zero at x = 0 and x = Width, so both side edges stay on z = 0; at x = 100 it is 28
        // sin(pi / 4) + 10 sin(pi / 2), about 29.8.
        return 0.07 * Width * std::sin(Pi * x / Width) +
               0.025 * Width * std::sin(2 * Pi * x / Width);
    }
    cv::Point2d Seen(double x, double y) const {
        const cv::Vec3d world(x - Width / 2, y - Height / 2, -Z(x));
        const cv::Vec3d c = camera.rotation * world + camera.shift;
        // Pinhole projection: divide by depth, scale by the focal length, then offset by the
        // centre.
        return {camera.focal * c[0] / c[2] + camera.centre.x,
                camera.focal * c[1] / c[2] + camera.centre.y};
    }
    // The page column at arc length s along the paper, by bisection.
    static double ColumnAt(double s) {
        // ArcLength grows with x, so each halving keeps the column inside [lo, hi]; 40 halvings
        // narrow 400 to 400 / 2^40.
        double lo = 0, hi = Width;
        for (int k = 0; k < 40; ++k) {
            const double mid = 0.5 * (lo + hi);
            (ArcLength(mid) < s ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    }
    static double ArcLength(double x) {
        double s = 0;
        const int steps = 400;
        for (int k = 0; k < steps; ++k) {
            // Sums 400 chords of the profile between 0 and x; a flat profile would give exactly x,
            // and the bend adds to it.
            const double a = x * k / steps, b = x * (k + 1) / steps;
            s += std::hypot(b - a, Z(b) - Z(a));
        }
        return s;
    }
    void SetUp() override {
        const double tilt = 0.4;
        // Rotation about the x axis by 0.4 radians, so the page is seen at a tilt.
        camera.rotation = cv::Matx33d(1, 0, 0, 0, std::cos(tilt), -std::sin(tilt), 0,
                                      std::sin(tilt), std::cos(tilt));
        const std::array<cv::Point2d, 4> page{cv::Point2d(0, 0), cv::Point2d(Width, 0),
                                              cv::Point2d(Width, Height), cv::Point2d(0, Height)};
        for (std::size_t k = 0; k < 4; ++k) {
            const cv::Point2d p = Seen(page[k].x, page[k].y);
            corners.corners[k] = {p.x, p.y};
        }
    }
    SurfaceClues Lines(int count) const {
        SurfaceClues clues;
        for (int l = 0; l < count; ++l) {
            TextLine line;
            // 29 points per line, at x = 30, 42, ..., 366; lines start at y = 50 and lie 40 apart,
            // so twelve reach y = 490 within the 560 height.
            for (double x = 30; x <= Width - 30; x += 12)
                line.push_back(Seen(x, 50 + l * 40));
            clues.text.push_back(line);
        }
        return clues;
    }
    Camera camera;
    QuadF corners;
};

TEST_F(FitSurfaceTest, FindsTheBendAndMapsThePageWhereTheCameraSawIt) {
    const std::optional<PageSurface> surface =
        FitSurface(corners, {1200, 900}, camera.focal, {int(Width), int(Height)}, Lines(12));
    ASSERT_TRUE(surface);
    double highest = 0;
    for (int k = 0; k <= 200; ++k)
        highest = std::max(highest, std::abs(Z(Width * k / 200)));
    // The expected bend is the profile's largest |Z| over 201 samples divided by the width, within
    // 0.01.
    EXPECT_NEAR(surface->Bend(), highest / Width, 0.01);

    const cv::Size2d lengths = SurfaceLengths(*surface);
    // Across the width the paper measures its arc length, longer than 400 because of the bend; the
    // height is unchanged, since the page bends only across its width.
    EXPECT_NEAR(lengths.width, ArcLength(Width), 0.01 * Width);
    EXPECT_NEAR(lengths.height, Height, 0.01 * Height);

    const cv::Size out(300, 420);
    const PageMap map = SurfaceMap(*surface, out);
    double worst = 0;
    for (int v = 0; v < out.height; v += 20)
        for (int u = 0; u < out.width; u += 20) {
            const cv::Point2d truth =
                Seen(ColumnAt(ArcLength(Width) * u / out.width), Height * v / out.height);
            const cv::Point2d mapped(map.mapX.at<float>(v, u), map.mapY.at<float>(v, u));
            worst = std::max(worst, cv::norm(mapped - truth));
        }
    EXPECT_LT(worst, 2.0);
}

TEST_F(FitSurfaceTest, DeclinesTooFewLines) {
    // Three lines must be declined, and so must a focal length of zero even with twelve lines.
    EXPECT_FALSE(
        FitSurface(corners, {1200, 900}, camera.focal, {int(Width), int(Height)}, Lines(3)));
    EXPECT_FALSE(FitSurface(corners, {1200, 900}, 0, {int(Width), int(Height)}, Lines(12)));
}

} // namespace
