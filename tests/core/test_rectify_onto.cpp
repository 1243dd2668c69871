/*
 * Checks IsProperQuad and Corrector::RectifyOnto, which straightens a quad with sub-pixel corners
 * onto a rectangle whose size a SizeMode chooses. True size is tested on a synthetic photograph
 * made with a pin-hole camera homography. Corner mode is compared with RectifyQuad on the rounded
 * corners. Edges and Explicit are compared with warpPerspective onto the whole rectangle through
 * WarpOnto. ImproperQuads feeds both the IsProperQuad test and the refusal test, where every
 * failure must give a single Info message and leave the current image as it was.
 */
#include "core/Messages.h"
#include "core/ProperQuad.h"

#include "tests/support/ImageCompare.h"
#include "tests/core/CorrectorFixture.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using Kind = RecordingView::Kind;

// NaN and Inf let the quad tables put non-finite corners into a QuadF.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

cv::Mat Pattern(int width, int height, int type) {
    cv::Mat image(height, width, type);
    // This is the same seeded fill as in the rectify tests, so the size alone fixes the pixels.
    cv::RNG rng(width * 31 + height);
    rng.fill(image, cv::RNG::UNIFORM, 0, 256);
    return image;
}

// A picture without edges, so that two bilinear resamplings of it stay close
// to one: waves of different length in each channel.
cv::Mat Waves(int width, int height) {
    // Each channel has its own wave lengths, 60, 75 and 90 pixels across and 45, 55 and 65 down,
    // and saturate_cast rounds the 128 ± 90 result into a byte.
    cv::Mat image(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                image.at<cv::Vec3b>(y, x)[c] = cv::saturate_cast<uchar>(
                    128 + 90 * std::sin(2 * std::numbers::pi * x / (60 + 15 * c) + c) *
                              std::cos(2 * std::numbers::pi * y / (45 + 10 * c) + c));
    return image;
}

// The homography of a pin-hole camera (focal length f, principal point at the
// centre of a picture of the given size) that photographs a document of
// docSize pixels standing at the pose: turned by yaw, then tilted by pitch,
// in degrees, its centre at `centre` in units of the document's width.
cv::Matx33d Photograph(cv::Size docSize, cv::Size picture, double f, double yaw, double pitch,
                       cv::Vec3d centre) {
    // Degrees become radians for the two rotations.
    const double rad = std::numbers::pi / 180;
    // turn rotates about the vertical axis by yaw and tilt about the horizontal axis by pitch; R
    // is their product, turn times tilt.
    const cv::Matx33d turn(std::cos(yaw * rad), 0, std::sin(yaw * rad), 0, 1, 0,
                           -std::sin(yaw * rad), 0, std::cos(yaw * rad));
    const cv::Matx33d tilt(1, 0, 0, 0, std::cos(pitch * rad), -std::sin(pitch * rad), 0,
                           std::sin(pitch * rad), std::cos(pitch * rad));
    const cv::Matx33d R = turn * tilt;
    // unit is the length of one document pixel when the document is one unit wide, so centre is
    // measured in document widths.
    const double unit = 1.0 / docSize.width;
    // The first two columns of R are the document's x and y directions in camera space.
    const cv::Vec3d r1(R(0, 0), R(1, 0), R(2, 0)), r2(R(0, 1), R(1, 1), R(2, 1));
    // Stepping back half the width along r1 and half the height along r2 from the centre reaches
    // the document's top-left corner.
    const cv::Vec3d origin = centre - unit * (docSize.width / 2.0 * r1 + docSize.height / 2.0 * r2);
    // plane takes a document pixel (x, y, 1) to the camera-space point origin + unit·(x·r1 +
    // y·r2).
    const cv::Matx33d plane(unit * r1[0], unit * r2[0], origin[0], unit * r1[1], unit * r2[1],
                            origin[1], unit * r1[2], unit * r2[2], origin[2]);
    // For a 1000 by 800 picture the principal point is (499.5, 399.5), the centre of the pixel
    // grid.
    const cv::Matx33d K(f, 0, (picture.width - 1) / 2.0, 0, f, (picture.height - 1) / 2.0, 0, 0, 1);
    // Projecting with K after plane gives the homography from document pixels to picture pixels.
    return K * plane;
}

PointF Apply(const cv::Matx33d& H, double x, double y) {
    const cv::Vec3d p = H * cv::Vec3d(x, y, 1);
    // Dividing by the third homogeneous coordinate gives the picture point.
    return {p[0] / p[2], p[1] / p[2]};
}

// The map onto a W by H rectangle at the origin made with the image library
// directly: the transform as 32-bit floats, bilinear, black outside.
cv::Mat WarpOnto(const cv::Mat& source, const QuadF& quad, cv::Size size) {
    // The target corners sit at W and H, not W − 1 and H − 1, the corner convention that
    // RectifyOnto is compared against.
    std::vector<cv::Point2f> from, to{{0, 0},
                                      {float(size.width), 0},
                                      {float(size.width), float(size.height)},
                                      {0, float(size.height)}};
    for (const PointF& p : quad.corners)
        from.emplace_back(float(p.x), float(p.y));
    cv::Mat m32;
    cv::getPerspectiveTransform(from, to).convertTo(m32, CV_32F);
    cv::Mat warped;
    // Samples from outside the source come out black.
    cv::warpPerspective(source, warped, m32, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                        cv::Scalar::all(0));
    return warped;
}

// Quads that no mode straightens.
const struct {
    // The name labels each case in the traces. The quads are crossed, dented, collinear,
    // collapsed, half a pixel on a side, non-finite, or out past the 32-bit range.
    const char* name;
    QuadF quad;
} ImproperQuads[] = {
    {"crossed", {{{{10, 10}, {90, 80}, {90, 10}, {10, 80}}}}},
    {"dented", {{{{10, 10}, {90, 10}, {40, 30}, {10, 80}}}}},
    {"three in a line", {{{{10, 10}, {50, 10}, {90, 10}, {10, 80}}}}},
    {"one point", {{{{20, 20}, {20, 20}, {20, 20}, {20, 20}}}}},
    {"a line", {{{{10, 10}, {90, 10}, {90, 10}, {10, 10}}}}},
    {"too small", {{{{10, 10}, {10.5, 10}, {10.5, 10.5}, {10, 10.5}}}}},
    {"short side", {{{{10, 10}, {90, 10}, {90, 80}, {89.5, 80}}}}},
    {"NaN", {{{{10, 10}, {90, NaN}, {90, 80}, {10, 80}}}}},
    {"infinite", {{{{10, 10}, {Inf, 10}, {90, 80}, {10, 80}}}}},
    {"far away", {{{{10, 10}, {3e9, 10}, {3e9, 80}, {10, 80}}}}},
};

// A one-pixel square is accepted though the half-pixel one in ImproperQuads is not. The corners
// may run either way round and may lie outside any picture, and a corner 0.01 off the line still
// counts.
TEST(IsProperQuad, AcceptsConvexQuadsWithAreaAndNothingElse) {
    const struct {
        const char* name;
        QuadF quad;
    } proper[] = {
        {"square of a pixel", {{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}}},
        {"mirrored", {{{{0, 0}, {0, 10}, {10, 10}, {10, 0}}}}},
        {"trapezoid", {{{{100, 100}, {400, 100}, {450, 300}, {50, 300}}}}},
        {"beyond the picture", {{{{-50.5, -20}, {900, -3}, {950, 700}, {-60, 650}}}}},
        {"almost a triangle", {{{{0, 0}, {100, 0}, {200, 0.01}, {0, 100}}}}},
    };
    for (const auto& c : proper) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(IsProperQuad(c.quad));
    }
    for (const auto& c : ImproperQuads) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(IsProperQuad(c.quad));
    }
}

class RectifyOntoTest : public CorrectorFixture {};

TEST_F(RectifyOntoTest, TrueSizeRestoresAPhotographedDocument) {
    const cv::Size docSize(297, 210);
    const cv::Mat document = Waves(docSize.width, docSize.height);
    const cv::Size pictureSize(1000, 800);
    // The camera has a focal length of 1100 and is turned 25 degrees and tilted −20, with the
    // document centre 1.8 widths in front of it and a little off the axis; the area outside the
    // document gets a constant border colour.
    const cv::Matx33d H = Photograph(docSize, pictureSize, 1100, 25, -20, {0.1, -0.05, 1.8});
    cv::Mat photo;
    cv::warpPerspective(document, photo, cv::Mat(H), pictureSize, cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar(40, 160, 90));
    // The quad is where H sends the document's four corners, so its corners are sub-pixel.
    const QuadF quad{{Apply(H, 0, 0), Apply(H, docSize.width, 0),
                      Apply(H, docSize.width, docSize.height), Apply(H, 0, docSize.height)}};

    corrector.RectifyOnto(Write(photo), quad, {SizeMode::Kind::True});
    const cv::Mat& result = corrector.CurrentImage();
    ASSERT_FALSE(result.empty());
    // Only the 297/210 aspect ratio is checked, to within 1%; the scale RectifyOnto picks is left
    // open.
    EXPECT_NEAR(double(result.cols) / result.rows / (297.0 / 210), 1, 0.01);
    ASSERT_EQ(view.Kinds(), (std::vector<Kind>{Kind::Clear, Kind::Show}));
    EXPECT_TRUE(view.calls[0].whitePen);
    EXPECT_EQ(cv::Size(view.calls[1].a, view.calls[1].b), result.size());

    // The document scaled to the result's size, with the same corner
    // convention: its corners go to (0, 0) and (W, H).
    const cv::Matx33d scale(double(result.cols) / docSize.width, 0, 0, 0,
                            double(result.rows) / docSize.height, 0, 0, 0, 1);
    cv::Mat expected;
    // Replicating the border keeps the right and bottom edges from turning black where sampling
    // reaches past the document.
    cv::warpPerspective(document, expected, cv::Mat(scale), result.size(), cv::INTER_LINEAR,
                        cv::BORDER_REPLICATE);
    // Leaving out 3 pixels on each side drops the edge where the photograph's border colour mixes
    // in.
    const cv::Rect inside(3, 3, result.cols - 6, result.rows - 6);
    cv::Mat difference;
    cv::absdiff(result(inside), expected(inside), difference);
    double worst = 0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &worst);
    // The result passed through two resamplings and the expected picture through one, hence a mean
    // of up to 1 and a worst case of up to 8.
    EXPECT_LE(cv::mean(difference)[0], 1.0);
    EXPECT_LE(worst, 8.0);
}

TEST_F(RectifyOntoTest, CornerIsRectifyQuadOnTheRoundedCorners) {
    const cv::Mat source = Pattern(120, 90, CV_8UC3);
    const std::string path = Write(source);
    const struct {
        const char* name;
        QuadF quad;
        Quad rounded;
    } cases[] = {
        {"fractions",
         {{{{3.4, 4.6}, {70.2, 1.1}, {66.5, 50.5}, {5.5, 45.49}}}},
         {{{{3, 5}, {70, 1}, {66, 50}, {6, 45}}}}},
        {"beyond the picture",
         {{{{-10.2, 2}, {150.7, 3.5}, {140, 100.4}, {0, 95}}}},
         {{{{-10, 2}, {151, 4}, {140, 100}, {0, 95}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference Corrector gets its own folder and view, so its work file and calls stay
        // apart from the fixture's.
        TempDir otherWork;
        RecordingView otherView;
        Corrector reference{otherView, otherWork.Path()};
        reference.RectifyQuad(path, c.rounded);

        view.calls.clear();
        corrector.RectifyOnto(path, c.quad, {SizeMode::Kind::Corner});
        EXPECT_TRUE(SameImage(corrector.CurrentImage(), reference.CurrentImage()));
        // Both must also have shown the same kinds of view calls.
        EXPECT_EQ(view.Kinds(), otherView.Kinds());
    }
}

TEST_F(RectifyOntoTest, OtherSizesMapTheQuadOntoTheWholeRectangle) {
    const cv::Mat source = Pattern(200, 100, CV_8UC3);
    const std::string path = Write(source);
    // Edges mode takes the longer side of each opposite pair and rounds it, so 156.3 gives a width
    // of 156 and 78.6 a height of 79.
    const QuadF inside{{{{10.5, 5}, {150, 12}, {160, 90}, {4, 80}}}};
    // around reaches past every side of the 200 by 100 picture, and its explicit 300 by 200 result
    // is larger than the picture itself.
    const QuadF around{{{{-20, -10}, {230, -15}, {220, 120}, {-25, 110}}}};
    const struct {
        const char* name;
        QuadF quad;
        SizeMode mode;
        cv::Size size;
    } cases[] = {
        // Top 139.7, bottom 156.3, left 75.3, right 78.6 pixels long.
        {"edges", inside, {SizeMode::Kind::Edges}, {156, 79}},
        {"explicit", inside, {SizeMode::Kind::Explicit, 7, 500}, {7, 500}},
        {"larger than the picture", around, {SizeMode::Kind::Explicit, 300, 200}, {300, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        corrector.RectifyOnto(path, c.quad, c.mode);
        EXPECT_TRUE(SameImage(corrector.CurrentImage(), WarpOnto(source, c.quad, c.size)));
        // The work file again holds the same pixels as the result.
        EXPECT_TRUE(SameImage(cv::imread((work.Path() / "1.png").string(), cv::IMREAD_UNCHANGED),
                              corrector.CurrentImage()));
    }
}

TEST_F(RectifyOntoTest, DeclinesAndChangesNothingWhenItCannotWork) {
    const std::string path = Write(Pattern(100, 90, CV_8UC3));
    corrector.RectifyQuad(path, Quad{{{{0, 0}, {20, 0}, {20, 20}, {0, 20}}}});
    const cv::Mat before = corrector.CurrentImage().clone();

    struct Case {
        std::string why;
        std::string path;
        QuadF quad;
        SizeMode mode;
        const char* message;
    };
    std::vector<Case> cases;
    for (const auto& improper : ImproperQuads) {
        // Each improper quad is tried in both True and Corner modes.
        for (const auto kind : {SizeMode::Kind::True, SizeMode::Kind::Corner}) {
            cases.push_back({std::string(improper.name) +
                                 (kind == SizeMode::Kind::True ? ", true" : ", corner"),
                             path, improper.quad, SizeMode{kind}, Messages::QuadInvalid});
        }
    }
    const QuadF square{{{{10, 10}, {90, 10}, {90, 80}, {10, 80}}}};
    // Rounding halves to even sends both 1.5 and 2.5 to 2, so this proper quad collapses to the
    // corners (2, 0), (2, 0), (2, 2), (2, 2), which have no width.
    cases.push_back({"improper once rounded",
                     path,
                     {{{{1.5, 0}, {2.5, 0}, {2.5, 1.5}, {1.5, 1.5}}}},
                     {SizeMode::Kind::Corner},
                     Messages::QuadInvalid});
    // A 70000 by 10 size is refused even though the quad itself is proper.
    cases.push_back({"explicit size too large",
                     path,
                     square,
                     {SizeMode::Kind::Explicit, 70000, 10},
                     Messages::SizeTooLarge});
    // Sides of a million pixels make Edges mode ask for a million by a million result.
    cases.push_back({"huge edges",
                     path,
                     {{{{0, 0}, {1e6, 0}, {1e6, 1e6}, {0, 1e6}}}},
                     {SizeMode::Kind::Edges},
                     Messages::SizeTooLarge});
    cases.push_back({"no file",
                     dir.File("missing.png"),
                     square,
                     {SizeMode::Kind::True},
                     Messages::SourceUnreadable});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        view.calls.clear();
        corrector.RectifyOnto(c.path, c.quad, c.mode);
        ASSERT_EQ(view.Kinds(), (std::vector<Kind>{Kind::Info}));
        EXPECT_EQ(view.calls[0].text, c.message);
        // Every refusal must leave the result of the first call in place.
        EXPECT_TRUE(SameImage(corrector.CurrentImage(), before));
    }
}

} // namespace
