// The sheet finder measured on generated photos with known outlines, its contract for pixel
// formats and for pictures without a sheet, and the generator's own promises.
#include "sheet/FindSheet.h"
#include "tests/sheet/PhotoCases.h"
#include "tests/sheet/PhotoSet.h"
#include "tests/support/ImageCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr double Enough = 0.9; // the overlap with the truth that counts an outline as found

std::string Text(const QuadF& quad) {
    std::ostringstream text;
    for (const PointF& p : quad.corners)
        text << "(" << p.x << ", " << p.y << ") ";
    return text.str();
}

QuadF Square(double left, double top, double side) {
    return {{{{left, top}, {left + side, top}, {left + side, top + side}, {left, top + side}}}};
}

// Quad order as the screen shows it: the top-left corner has the least x + y, the top-right the
// most x - y, the bottom-right the most x + y and the bottom-left the least x - y.
bool InQuadOrder(const QuadF& quad) {
    const auto at = [&](auto key) {
        std::array<double, 4> values{};
        for (std::size_t k = 0; k < 4; ++k)
            values[k] = key(quad.corners[k]);
        return std::array{std::min_element(values.begin(), values.end()) - values.begin(),
                          std::max_element(values.begin(), values.end()) - values.begin()};
    };
    const auto sum = at([](const PointF& p) { return p.x + p.y; });
    const auto difference = at([](const PointF& p) { return p.x - p.y; });
    return sum[0] == 0 && difference[1] == 1 && sum[1] == 2 && difference[0] == 3;
}

// How far the corner lies beyond the picture's edge, in pixels; 0 inside.
double Overhang(const PointF& p, const cv::Mat& image) {
    return std::max({-p.x, -p.y, p.x - image.cols, p.y - image.rows, 0.0});
}

double Area(const QuadF& quad) {
    double twice = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const PointF &a = quad.corners[k], &b = quad.corners[(k + 1) % 4];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

// ---- The generator

// The kinds the finder is measured on, then the harder ones.
std::vector<PhotoKind> EveryKind() {
    std::vector<PhotoKind> kinds(AllPhotoKinds.begin(), AllPhotoKinds.end());
    kinds.insert(kinds.end(), HardPhotoKinds.begin(), HardPhotoKinds.end());
    return kinds;
}

TEST(PhotoSetTest, SameArgumentsGiveTheSamePhoto) {
    for (PhotoKind kind : EveryKind()) {
        SCOPED_TRACE(std::string(KindName(kind)));
        const Photo first = MakePhoto(kind, 7, 640), again = MakePhoto(kind, 7, 640);
        const Photo other = MakePhoto(kind, 9, 640); // also portrait 4:3
        EXPECT_TRUE(SameImage(again.image, first.image));
        EXPECT_EQ(again.outline, first.outline);
        EXPECT_FALSE(SameImage(other.image, first.image));
    }
}

TEST(PhotoSetTest, EveryKindHasANameOfItsOwn) {
    const std::vector<PhotoKind> kinds = EveryKind();
    std::set<std::string> names;
    for (PhotoKind kind : kinds) {
        const std::string name(KindName(kind));
        EXPECT_NE(name, "?");
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
        EXPECT_EQ(IsHard(kind), std::find(AllPhotoKinds.begin(), AllPhotoKinds.end(), kind) ==
                                    AllPhotoKinds.end())
            << name;
    }
}

// The mean difference of two pictures of one scene, the larger reduced to the smaller's size
// and both blurred past the print and the noise; 0 to 255.
double SceneDifference(const cv::Mat& small, const cv::Mat& large) {
    cv::Mat reduced, a, b, difference;
    cv::resize(large, reduced, small.size(), 0, 0, cv::INTER_AREA);
    cv::GaussianBlur(small, a, cv::Size(), 2);
    cv::GaussianBlur(reduced, b, cv::Size(), 2);
    cv::absdiff(a, b, difference);
    const cv::Scalar mean = cv::mean(difference);
    return (mean[0] + mean[1] + mean[2]) / 3;
}

// The size of a picture changes only its resolution: the harder kinds' scenes, drawn from the
// same choices at every size, look the same and put the sheet at the same place. (Print fitted
// by pixel widths and noise fields differ; another scene differs by 35 levels or more.)
TEST(PhotoSetTest, HarderKindsAreTheSameSceneAtEverySize) {
    for (PhotoKind kind : HardPhotoKinds) {
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::string(KindName(kind)) + "-" + std::to_string(seed));
            const Photo small = MakePhoto(kind, seed, 640), large = MakePhoto(kind, seed, 960);
            EXPECT_LT(SceneDifference(small.image, large.image), 20);
            ASSERT_EQ(small.outline.has_value(), large.outline.has_value());
            if (!small.outline)
                continue;
            for (std::size_t k = 0; k < 4; ++k) {
                // Pixel centres at integers: x at 640 is 1.5 x + 0.25 at 960.
                const PointF& p = small.outline->corners[k];
                const PointF& q = large.outline->corners[k];
                EXPECT_NEAR(q.x, 1.5 * p.x + 0.25, 0.5) << k;
                EXPECT_NEAR(q.y, 1.5 * p.y + 0.25, 0.5) << k;
            }
        }
    }
}

TEST(PhotoSetTest, EachKindKeepsItsPromises) {
    for (PhotoKind kind : EveryKind()) {
        for (std::uint32_t seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE(std::string(KindName(kind)) + "-" + std::to_string(seed));
            const Photo photo = MakePhoto(kind, seed, 640);
            const cv::Mat& image = photo.image;
            ASSERT_EQ(image.type(), CV_8UC3);
            EXPECT_EQ(std::max(image.cols, image.rows), 640);
            EXPECT_EQ(std::min(image.cols, image.rows), seed % 5 == 0 ? 360 : 480);
            EXPECT_EQ(image.rows > image.cols, seed % 2 == 1);
            const bool sheetless = kind == PhotoKind::NoSheet || kind == PhotoKind::NoDocument;
            ASSERT_EQ(photo.outline.has_value(), !sheetless);
            if (!photo.outline) {
                EXPECT_EQ(photo.aspect, 0);
                continue;
            }
            const QuadF& outline = *photo.outline;
            EXPECT_GT(photo.aspect, 0.5);
            EXPECT_LT(photo.aspect, 2.0);
            EXPECT_NEAR(QuadOverlap(outline, outline), 1, 1e-6) << Text(outline);
            std::vector<double> overhangs;
            for (const PointF& corner : outline.corners) {
                if (Overhang(corner, image) > 0)
                    overhangs.push_back(Overhang(corner, image));
            }
            const double shortSide = std::min(image.cols, image.rows);
            if (kind == PhotoKind::Cut) {
                ASSERT_EQ(overhangs.size(), 1u) << Text(outline);
                EXPECT_GE(overhangs[0], 0.03 * shortSide - 1);
                EXPECT_LE(overhangs[0], 0.15 * shortSide + 1);
            } else {
                EXPECT_TRUE(overhangs.empty()) << Text(outline);
                // A sheet held up before a window is smaller than the window, and one on a
                // tablet or a floor of tiles leaves room for them.
                const double share = Area(outline) / image.total();
                EXPECT_GE(share, kind == PhotoKind::FilledFrame ? 0.5 : IsHard(kind) ? 0.1 : 0.15);
                EXPECT_LE(share, kind == PhotoKind::FilledFrame       ? 0.95
                                 : kind == PhotoKind::HeldBeforeFrame ? 0.4
                                                                      : 0.85);
            }
            if (kind == PhotoKind::Plain || IsHard(kind)) {
                EXPECT_TRUE(InQuadOrder(outline)) << Text(outline);
            }
        }
    }
}

TEST(QuadOverlapTest, IsIntersectionOverUnion) {
    const QuadF square = Square(0, 0, 10);
    const QuadF& s = square;
    const struct {
        const char* name;
        QuadF other;
        double overlap;
    } cases[] = {
        {"the same quad", square, 1},
        {"starting at another corner",
         {{s.corners[1], s.corners[2], s.corners[3], s.corners[0]}},
         1},
        {"running the other way", {{s.corners[3], s.corners[2], s.corners[1], s.corners[0]}}, 1},
        {"disjoint", Square(20, 0, 10), 0},
        {"sharing an edge only", Square(10, 0, 10), 0},
        {"shifted by half", Square(5, 0, 10), 50.0 / 150},
        {"a quarter inside", Square(0, 0, 5), 0.25},
        {"partly outside the picture", Square(-5, -5, 10), 25.0 / 175},
        {"a bow tie", {{s.corners[0], s.corners[1], s.corners[3], s.corners[2]}}, 0},
        {"all corners at one point", Square(3, 3, 0), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(QuadOverlap(square, c.other), c.overlap, 1e-6);
        EXPECT_NEAR(QuadOverlap(c.other, square), c.overlap, 1e-6);
    }
}

// ---- The finder's contract

TEST(FindSheetTest, FindsNothingWhereThereIsNoSheet) {
    cv::Mat noise(600, 800, CV_8UC3);
    cv::RNG(7).fill(noise, cv::RNG::UNIFORM, 0, 256);
    const struct {
        const char* name;
        cv::Mat picture;
    } cases[] = {
        {"an empty picture", cv::Mat()},
        {"uniform grey", cv::Mat(600, 800, CV_8UC3, cv::Scalar::all(128))},
        {"uniform grey, one channel", cv::Mat(600, 800, CV_8UC1, cv::Scalar(128))},
        {"pure noise", noise},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QuadF> found = FindSheet(c.picture);
        EXPECT_FALSE(found.has_value()) << Text(found.value_or(QuadF{}));
    }
}

// Whatever a decoder may hand over, of any depth, one to four channels and
// any size down to one pixel, the finder answers without throwing.
TEST(FindSheetTest, TakesPicturesOfEveryDepthAndShape) {
    cv::RNG random(11);
    for (int depth : {CV_8U, CV_8S, CV_16U, CV_16S, CV_32S, CV_32F, CV_64F, CV_16F}) {
        for (int channels = 1; channels <= 4; ++channels) {
            for (const cv::Size size : {cv::Size(1, 1), cv::Size(3, 2000), cv::Size(320, 240)}) {
                SCOPED_TRACE(cv::typeToString(CV_MAKETYPE(depth, channels)) + " " +
                             std::to_string(size.width) + "x" + std::to_string(size.height));
                cv::Mat noise(size, CV_MAKETYPE(CV_32F, channels));
                random.fill(noise, cv::RNG::UNIFORM, 0, 1);
                cv::Mat picture;
                noise.convertTo(picture, CV_MAKETYPE(depth, channels),
                                depth == CV_32F || depth == CV_64F || depth == CV_16F ? 1 : 100);
                EXPECT_NO_THROW(FindSheet(picture));
            }
        }
    }
}

struct PixelFormat {
    const char* name;
    cv::Mat (*convert)(const cv::Mat& bgr);
};

void PrintTo(const PixelFormat& format, std::ostream* out) {
    *out << format.name;
}

class FindSheetFormatTest : public ::testing::TestWithParam<PixelFormat> {};

TEST_P(FindSheetFormatTest, FindsTheSameOutlineInEveryPixelFormat) {
    const Photo photo = MakePhoto(PhotoKind::Plain, 2, 1000);
    const std::optional<QuadF> fromBgr = FindSheet(photo.image);
    const std::optional<QuadF> found = FindSheet(GetParam().convert(photo.image));
    ASSERT_TRUE(found.has_value());
    EXPECT_GE(QuadOverlap(*found, *photo.outline), Enough) << Text(*found);
    ASSERT_TRUE(fromBgr.has_value());
    EXPECT_GE(QuadOverlap(*found, *fromBgr), Enough)
        << Text(*found) << "against " << Text(*fromBgr);
}

cv::Mat AsIs(const cv::Mat& bgr) {
    return bgr;
}
cv::Mat AsGrey(const cv::Mat& bgr) {
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    return grey;
}
cv::Mat AsBgra(const cv::Mat& bgr) {
    cv::Mat bgra;
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    return bgra;
}
cv::Mat As16Bit(const cv::Mat& bgr) {
    cv::Mat wide;
    bgr.convertTo(wide, CV_16UC3, 257); // 255 becomes 65535
    return wide;
}

cv::Mat AsDouble(const cv::Mat& bgr) {
    cv::Mat unit;
    bgr.convertTo(unit, CV_64FC3, 1.0 / 255); // floating point runs from 0 to 1
    return unit;
}

INSTANTIATE_TEST_SUITE_P(Formats, FindSheetFormatTest,
                         ::testing::Values(PixelFormat{"Bgr", AsIs}, PixelFormat{"Grey", AsGrey},
                                           PixelFormat{"Bgra", AsBgra},
                                           PixelFormat{"Bgr16", As16Bit},
                                           PixelFormat{"Bgr64F", AsDouble}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FindSheetTest, ReturnsTheCornersInQuadOrder) {
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("Plain-" + std::to_string(seed));
        const Photo photo = MakePhoto(PhotoKind::Plain, seed, 1000);
        const std::optional<QuadF> found = FindSheet(photo.image);
        ASSERT_TRUE(found.has_value());
        EXPECT_TRUE(InQuadOrder(*found)) << Text(*found);
        EXPECT_GE(QuadOverlap(*found, *photo.outline), Enough) << Text(*found);
    }
}

// ---- Accuracy over the generated set

// The finder's results on one kind's photos. A photo is correct when the outline found overlaps
// the truth by 0.9 or more or, without a sheet, when nothing is found.
struct Tally {
    int found = 0, correct = 0;
    double overlaps = 0; // summed over the outlines found where there is a sheet
    std::string misses;  // " seed:overlap" or " seed:none" for each photo not correct
};

// Seeds 1 to `photos`, long sides of 800 and 1000 pixels in both orientations.
Tally Measure(PhotoKind kind, std::uint32_t photos) {
    Tally tally;
    for (std::uint32_t seed = 1; seed <= photos; ++seed) {
        const Photo photo = MakePhoto(kind, seed, seed % 4 < 2 ? 800 : 1000);
        const std::optional<QuadF> outline = FindSheet(photo.image);
        const double overlap = outline && photo.outline ? QuadOverlap(*outline, *photo.outline) : 0;
        const bool correct = photo.outline ? overlap >= Enough : !outline;
        tally.found += outline.has_value();
        tally.correct += correct;
        tally.overlaps += overlap;
        char miss[32];
        if (outline)
            std::snprintf(miss, sizeof miss, " %u:%.2f", seed, overlap);
        else
            std::snprintf(miss, sizeof miss, " %u:none", seed);
        if (!correct)
            tally.misses += miss;
    }
    return tally;
}

// 30 photos of every kind; prints a table of the results by kind.
TEST(FindSheetAccuracyTest, FindsTheOutlinesOfTheGeneratedSet) {
    constexpr std::uint32_t Photos = 30;
    int correct = 0, all = 0;
    std::printf("%-12s %5s %7s %7s  misses (seed:overlap)\n", "kind", "found", "correct",
                "overlap");
    for (PhotoKind kind : AllPhotoKinds) {
        const Tally tally = Measure(kind, Photos);
        const std::string name(KindName(kind));
        char overlap[16] = "-";
        if (kind != PhotoKind::NoSheet && tally.found > 0)
            std::snprintf(overlap, sizeof overlap, "%.3f", tally.overlaps / tally.found);
        std::printf("%-12s %5d %7d %7s %s\n", name.c_str(), tally.found, tally.correct, overlap,
                    tally.misses.c_str());
        ::testing::Test::RecordProperty(name + "Correct", tally.correct);
        EXPECT_GE(tally.correct * 10, 9 * static_cast<int>(Photos))
            << name << " misses" << tally.misses;
        correct += tally.correct;
        all += Photos;
    }
    std::fflush(stdout);
    EXPECT_GE(correct * 100, 97 * all) << correct << " of " << all << " correct";
}

// The harder kinds the finder tells apart by what lies inside an outline: a
// page on a tablet larger than it, scenes of rectangles without any document,
// and a sheet on tiles with dark grout. Each must be right on at least
// `correct` of 20 photos; the outline of the larger rectangle round the paper,
// or one of four lines in a scene, was taken on most of them before.
TEST(FindSheetAccuracyTest, TellsThePaperByItsInside) {
    constexpr std::uint32_t Photos = 20;
    const struct {
        PhotoKind kind;
        int correct;
    } floors[] = {{PhotoKind::OnDevice, 18}, {PhotoKind::NoDocument, 15}, {PhotoKind::Tiles, 15}};
    for (const auto& floor : floors) {
        const Tally tally = Measure(floor.kind, Photos);
        const std::string name(KindName(floor.kind));
        std::printf("%-12s %5d %7d %s\n", name.c_str(), tally.found, tally.correct,
                    tally.misses.c_str());
        EXPECT_GE(tally.correct, floor.correct) << name << " misses" << tally.misses;
    }
    std::fflush(stdout);
}

// A cup over a corner hides part of two sides, and the top rule of a table
// printed across the sheet makes a quad of stronger sides with the other
// three: the sheet runs on past that rule over more of the same printed paper.
// The outline of the table's rule was taken on these photos before.
TEST(FindSheetAccuracyTest, RunsOnPastARulePrintedAcrossTheSheet) {
    for (std::uint32_t seed : {7u, 19u, 29u}) {
        SCOPED_TRACE("Occluded-" + std::to_string(seed));
        const Photo photo = MakePhoto(PhotoKind::Occluded, seed, 1000);
        const std::optional<QuadF> found = FindSheet(photo.image);
        ASSERT_TRUE(found.has_value());
        EXPECT_GE(QuadOverlap(*found, *photo.outline), Enough) << Text(*found);
    }
}

// A folded sheet's sides bend at each crease, so that no straight line runs
// along a whole side, and each crease shows as a step of light across paper.
// On these photos a crease was taken for a side (an outline of two panels of
// three), or the corners were taken where straight lines through whole sides
// meet, 2.6% of the diagonal off; on the last, a corner lifted off the desk
// was taken where the sides' lines meet beyond the stretch it turns, 1.6% off.
TEST(FindSheetAccuracyTest, FollowsSidesThatBendAtCreases) {
    for (std::uint32_t seed : {6u, 21u, 20u}) {
        SCOPED_TRACE("Folded-" + std::to_string(seed));
        const Photo photo = MakePhoto(PhotoKind::Folded, seed, 1000);
        const std::optional<QuadF> found = FindSheet(photo.image);
        ASSERT_TRUE(found.has_value());
        EXPECT_GE(QuadOverlap(*found, *photo.outline), Enough) << Text(*found);
        EXPECT_LT(LargestCornerError(*found, *photo.outline),
                  0.01 * std::hypot(photo.image.cols, photo.image.rows))
            << Text(*found);
    }
}

// A sheet held up before a window, a picture or a screen: the palm behind the
// paper lies beside a side and the fingers across it, so that a stretch of
// the side shows no edge, or the edge of the other sense against the darker
// hand. On these photos that side was given up for a rule printed on the
// sheet, or for the frame behind it.
TEST(FindSheetAccuracyTest, KeepsASideWhereAHandLiesAcrossIt) {
    for (std::uint32_t seed : {5u, 19u, 27u}) {
        SCOPED_TRACE("HeldBeforeFrame-" + std::to_string(seed));
        const Photo photo = MakePhoto(PhotoKind::HeldBeforeFrame, seed, 1000);
        const std::optional<QuadF> found = FindSheet(photo.image);
        ASSERT_TRUE(found.has_value());
        EXPECT_GE(QuadOverlap(*found, *photo.outline), Enough) << Text(*found);
    }
}

// A side is the paper's own edge: where a second line runs just outside it
// (the outer edge of a grey halo round the sheet, of a second sheet under
// it), the side runs along the paper, and where a line runs just inside it (a
// rule printed up to the edge or beside it, a step of light across the sheet)
// the side stays at the paper's edge. Each photo's outline has every corner
// within 1% of the diagonal. The outer edges were taken on the first four
// before, and the line inside the side on the others by a rule that looked
// only for a darker or paler strip between two edges.
TEST(FindSheetAccuracyTest, PutsEachSideAtThePapersOwnEdge) {
    const struct {
        const char* name;
        PhotoKind kind;
        std::uint32_t seed;
    } cases[] = {
        {"in a halo", PhotoKind::ShadowBeside, 2},
        {"in a halo on green", PhotoKind::ShadowBeside, 10},
        {"in a halo round a form", PhotoKind::ShadowBeside, 14},
        {"on a second sheet", PhotoKind::ShadowBeside, 22},
        {"a rule printed up to the edge", PhotoKind::RuledToEdge, 27},
        {"a rule beside a margin", PhotoKind::RuledToEdge, 12},
        {"a step of light along a side", PhotoKind::UnevenLight, 21},
        {"a step of light by a rule", PhotoKind::UnevenLight, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::string(KindName(c.kind)) + "-" +
                     std::to_string(c.seed));
        const Photo photo = MakePhoto(c.kind, c.seed, 1000);
        const std::optional<QuadF> found = FindSheet(photo.image);
        ASSERT_TRUE(found.has_value());
        EXPECT_LT(LargestCornerError(*found, *photo.outline),
                  0.01 * std::hypot(photo.image.cols, photo.image.rows))
            << Text(*found);
    }
}

} // namespace
