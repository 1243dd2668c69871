#include "BentPages.h"
#include "PageDistortion.h"

#include "core/Corrector.h"
#include "core/SizeMode.h"
#include "dewarp/CoonsMap.h"
#include "dewarp/FlattenPage.h"
#include "dewarp/PageEdges.h"
#include "dewarp/TextLines.h"
#include "sheet/FindSheet.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

// Small renders keep the tests quick; the evaluation measures larger ones.
constexpr int PageWidth = 360;
const cv::Size PhotoSize{720, 540};

cv::Mat PlainStraightened(const cv::Mat& photo, const QuadF& quad, cv::Size size) {
    return Straighten(photo, quad, size, size);
}

struct BentCase {
    BendKind kind;
    std::uint32_t seed;
    // The most of the plain transform's local distortion that may remain: a
    // gentle wave leaves less to take away than a curl or a fold.
    double remains;
};

void PrintTo(const BentCase& c, std::ostream* os) {
    *os << BendName(c.kind) << "-" << c.seed;
}

class FlattenBent : public testing::TestWithParam<BentCase> {};

QuadF TrueCorners(const BentPage& bent) {
    QuadF quad;
    for (std::size_t k = 0; k < 4; ++k)
        quad.corners[k] = {bent.corners[k].x, bent.corners[k].y};
    return quad;
}

// A bent page comes out much nearer its flat self than the plain transform
// leaves it: straight edges, true proportions, lines where they belong. The
// page's own corners stand in for the finder's, whose misses are its own.
TEST_P(FlattenBent, ComesOutNearerTheFlatPage) {
    const BentPage bent = RenderBentPage(GetParam().kind, GetParam().seed, PageWidth, PhotoSize);
    const std::optional<QuadF> quad = TrueCorners(bent);
    const cv::Size size = *TargetSize(*quad, {SizeMode::Kind::True}, bent.photo.size());
    const FlatPage flat = FlattenPage(bent.photo, *quad, size, true, DewarpMode::Auto);
    // By the edges, and by the text too where the edges leave its lines bent.
    ASSERT_TRUE(flat.by == FlattenedBy::Edges || flat.by == FlattenedBy::EdgesAndText)
        << FlattenedByName(flat.by);
    EXPECT_GT(flat.bend, FlatBend);
    const PageDistortion plain =
        MeasureDistortion(bent.flat, PlainStraightened(bent.photo, *quad, size));
    const PageDistortion after = MeasureDistortion(bent.flat, flat.picture);
    EXPECT_LT(after.local, GetParam().remains * plain.local) << "plain " << plain.local;
    EXPECT_GT(after.ssim, plain.ssim + 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FlattenBent,
    testing::Values(BentCase{BendKind::Curl, 1, 0.5}, BentCase{BendKind::Curl, 2, 0.5},
                    BentCase{BendKind::Wave, 2, 0.8}, BentCase{BendKind::Fold, 2, 0.5},
                    BentCase{BendKind::Curl, 4, 0.5}, BentCase{BendKind::Book, 2, 0.7},
                    BentCase{BendKind::Lengthwise, 1, 0.5}),
    [](const testing::TestParamInfo<BentCase>& info) {
        return std::string(BendName(info.param.kind)) + "_" + std::to_string(info.param.seed);
    });

// A photo taken so close that no edge of the paper shows: the surface comes
// from the lines of text alone, between the corners beyond the photo.
TEST(FlattenHiddenEdges, GoesByTheTextAlone) {
    const BentPage bent = RenderBentPage(BendKind::Curl, 1, PageWidth, PhotoSize);
    const auto& c = bent.corners;
    const double width = std::min(c[1].x, c[2].x) - std::max(c[0].x, c[3].x);
    const double height = std::min(c[2].y, c[3].y) - std::max(c[0].y, c[1].y);
    const cv::Rect inside(int(std::max(c[0].x, c[3].x) + 0.08 * width),
                          int(std::max(c[0].y, c[1].y) + 0.08 * height), int(0.84 * width),
                          int(0.84 * height));
    const cv::Mat photo = bent.photo(inside).clone();
    QuadF quad = TrueCorners(bent);
    for (PointF& corner : quad.corners)
        corner = {corner.x - inside.x, corner.y - inside.y};
    const cv::Size size = *TargetSize(quad, {SizeMode::Kind::Edges}, photo.size());
    const FlatPage flat = FlattenPage(photo, quad, size, false, DewarpMode::Auto);
    ASSERT_EQ(flat.by, FlattenedBy::Text);
    EXPECT_GT(flat.bend, FlatBend);
    // Most of the page lies beyond the photo, so the lines' own straightness
    // is the measure: the median over lines of how far a line's middle
    // strays from one height.
    const auto stray = [](const cv::Mat& page) {
        cv::Mat grey;
        cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
        std::vector<double> spreads;
        for (const TextLine& line : FindTextLines(grey)) {
            double low = line.front().y, high = low;
            for (const cv::Point2d& p : line)
                low = std::min(low, p.y), high = std::max(high, p.y);
            spreads.push_back(high - low);
        }
        std::sort(spreads.begin(), spreads.end());
        return spreads.empty() ? 1e9 : spreads[spreads.size() / 2];
    };
    const double plain = stray(PlainStraightened(photo, quad, size));
    EXPECT_LT(stray(flat.picture), 0.5 * plain) << "plain " << plain;
}

// A flat page's edges are straight: auto leaves it to the plain transform,
// and on flattens it onto much the same picture.
TEST(FlattenFlat, AutoLeavesItOnFlattensItAlike) {
    const BentPage bent = RenderBentPage(BendKind::Flat, 1, PageWidth, PhotoSize);
    const std::optional<QuadF> quad = FindSheet(bent.photo);
    ASSERT_TRUE(quad);
    const cv::Size size = *TargetSize(*quad, {SizeMode::Kind::True}, bent.photo.size());
    const FlatPage left = FlattenPage(bent.photo, *quad, size, true, DewarpMode::Auto);
    EXPECT_EQ(left.by, FlattenedBy::None);
    EXPECT_TRUE(left.picture.empty());
    EXPECT_LT(left.bend, FlatBend);

    const FlatPage forced = FlattenPage(bent.photo, *quad, size, false, DewarpMode::On);
    ASSERT_EQ(forced.by, FlattenedBy::Edges);
    ASSERT_EQ(forced.picture.size(), size);
    const PageDistortion apart =
        MeasureDistortion(PlainStraightened(bent.photo, *quad, size), forced.picture);
    EXPECT_LT(apart.local, 0.6);

    EXPECT_TRUE(FlattenPage(bent.photo, *quad, size, true, DewarpMode::Off).picture.empty());
}

// Straight edges make the Coons patch the perspective transform itself,
// checked against the library's own transform of the same corners.
TEST(CoonsMap, StraightEdgesGiveThePerspectiveTransform) {
    PageEdges edges;
    edges.picture = {1000, 800};
    edges.corners = QuadF{{PointF{120, 90}, PointF{830, 140}, PointF{780, 700}, PointF{170, 640}}};
    for (std::size_t k = 0; k < 4; ++k) {
        const PointF a = edges.corners.corners[k], b = edges.corners.corners[(k + 1) % 4];
        for (int i = 0; i <= 10; ++i)
            edges.sides[k].push_back({a.x + (b.x - a.x) * i / 10, a.y + (b.y - a.y) * i / 10});
        edges.followed[k] = true;
    }
    EXPECT_NEAR(edges.Bend(), 0, 1e-12);
    const cv::Size size(300, 240);
    const PageMap map = CoonsMap(edges, size);
    std::array<cv::Point2f, 4> page{cv::Point2f(0, 0), cv::Point2f(300, 0), cv::Point2f(300, 240),
                                    cv::Point2f(0, 240)};
    std::array<cv::Point2f, 4> photo;
    for (std::size_t k = 0; k < 4; ++k)
        photo[k] = {float(edges.corners.corners[k].x), float(edges.corners.corners[k].y)};
    const cv::Mat toPhoto = cv::getPerspectiveTransform(page.data(), photo.data());
    double worst = 0;
    for (int y = 0; y < size.height; y += 7) {
        for (int x = 0; x < size.width; x += 7) {
            std::vector<cv::Point2f> from{cv::Point2f(float(x), float(y))}, to;
            cv::perspectiveTransform(from, to, toPhoto);
            worst =
                std::max(worst, double(cv::norm(to[0] - cv::Point2f(map.mapX.at<float>(y, x),
                                                                    map.mapY.at<float>(y, x)))));
        }
    }
    EXPECT_LT(worst, 0.05);
    const cv::Size2d lengths = EdgeLengths(edges, size);
    EXPECT_NEAR(lengths.width, 300, 0.5);
    EXPECT_NEAR(lengths.height, 240, 0.5);
}

// Any decoded picture: flattened into its own type, or left to the plain
// transform, never an exception.
TEST(FlattenAnyPicture, KeepsTheTypeAndNeverThrows) {
    const BentPage bent = RenderBentPage(BendKind::Curl, 3, PageWidth, PhotoSize);
    const std::optional<QuadF> quad = FindSheet(bent.photo);
    ASSERT_TRUE(quad);
    const cv::Size size = *TargetSize(*quad, {SizeMode::Kind::True}, bent.photo.size());
    cv::Mat grey, alpha, deep, floating;
    cv::cvtColor(bent.photo, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(bent.photo, alpha, cv::COLOR_BGR2BGRA);
    bent.photo.convertTo(deep, CV_16UC3, 257);
    grey.convertTo(floating, CV_32F, 1 / 255.0);
    for (const cv::Mat& picture : {grey, alpha, deep, floating}) {
        SCOPED_TRACE(cv::typeToString(picture.type()));
        const FlatPage flat = FlattenPage(picture, *quad, size, true, DewarpMode::On);
        ASSERT_EQ(flat.by, FlattenedBy::Edges);
        EXPECT_EQ(flat.picture.type(), picture.type());
    }
    const QuadF far{{PointF{-5e8, 0}, PointF{1, 0}, PointF{1, 1}, PointF{0, 1}}};
    const QuadF notFinite{
        {PointF{std::nan(""), 0}, PointF{100, 0}, PointF{100, 100}, PointF{0, 100}}};
    const cv::Mat tiny(3, 3, CV_8UC3, cv::Scalar::all(200));
    for (const auto& [picture, corners] :
         {std::pair{cv::Mat(), *quad}, std::pair{tiny, *quad}, std::pair{bent.photo, far},
          std::pair{bent.photo, notFinite}}) {
        FlatPage flat;
        EXPECT_NO_THROW(flat = FlattenPage(picture, corners, {200, 300}, true, DewarpMode::On));
        EXPECT_EQ(flat.by, FlattenedBy::None);
    }
}

} // namespace

// Edges given are what the page is flattened by: those that FollowEdges gives
// make the very page that the corners make, and a side drawn elsewhere makes
// another.
TEST(FlattenGivenEdges, TheFollowedOnesMakeTheCornersPageAndOthersAnother) {
    const BentPage bent = RenderBentPage(BendKind::Curl, 2, PageWidth, PhotoSize);
    const QuadF quad = TrueCorners(bent);
    const cv::Size size = *TargetSize(quad, {SizeMode::Kind::True}, bent.photo.size());
    const std::optional<PageEdges> edges = FollowEdges(bent.photo, quad);
    ASSERT_TRUE(edges);
    const FlatPage byCorners = FlattenPage(bent.photo, quad, size, true, DewarpMode::Auto);
    const FlatPage byEdges = FlattenPage(bent.photo, *edges, size, true, DewarpMode::Auto);
    ASSERT_FALSE(byCorners.picture.empty());
    EXPECT_EQ(byEdges.by, byCorners.by);
    EXPECT_EQ(byEdges.bend, byCorners.bend);
    EXPECT_EQ(cv::norm(byEdges.picture, byCorners.picture, cv::NORM_INF), 0);

    PageEdges moved = *edges;
    const std::size_t middle = moved.sides[2].size() / 2;
    moved.sides[2][middle].y += 12;
    const FlatPage other = FlattenPage(bent.photo, moved, size, true, DewarpMode::Auto);
    ASSERT_FALSE(other.picture.empty());
    EXPECT_TRUE(other.picture.size() != byCorners.picture.size() ||
                cv::norm(other.picture, byCorners.picture, cv::NORM_L1) > 0);
    EXPECT_TRUE(FlattenPage(bent.photo, *edges, size, true, DewarpMode::Off).picture.empty());
}

namespace {

void ExpectSameEdges(const std::optional<PageEdges>& a, const std::optional<PageEdges>& b) {
    ASSERT_EQ(a.has_value(), b.has_value());
    if (!a)
        return;
    EXPECT_EQ(a->followed, b->followed);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(a->corners.corners[k].x, b->corners.corners[k].x);
        EXPECT_EQ(a->corners.corners[k].y, b->corners.corners[k].y);
        EXPECT_EQ(a->sides[k], b->sides[k]) << "side " << k;
    }
}

// The finder's reduced copy of a photo stands in for the one that following
// the edges makes, with the same result; a copy reduced otherwise, or of
// other pixels, is not taken for it.
TEST(FollowEdgesOnTheFindersCopy, GivesWhatItsOwnCopyGives) {
    for (const BendKind kind : {BendKind::Curl, BendKind::Flat}) {
        SCOPED_TRACE(BendName(kind));
        // Larger than the reduced copies, so that they are reductions.
        const BentPage bent = RenderBentPage(kind, 2, 2 * PageWidth, PhotoSize * 2);
        const QuadF quad = TrueCorners(bent);
        const std::optional<PageEdges> own = FollowEdges(bent.photo, quad);
        ASSERT_TRUE(own);

        const std::optional<SheetPicture> finders = SheetSearchPicture(bent.photo);
        ASSERT_TRUE(finders);
        ASSERT_LT(finders->Reduced().cols, bent.photo.cols);
        ExpectSameEdges(FollowEdges(bent.photo, quad, &*finders), own);

        const SheetPicture smaller(bent.photo, SheetSearchLongSide / 2);
        ExpectSameEdges(FollowEdges(bent.photo, quad, &smaller), own);
        cv::Mat flipped;
        cv::flip(bent.photo, flipped, 1);
        const SheetPicture other(flipped, SheetSearchLongSide);
        ExpectSameEdges(FollowEdges(bent.photo, quad, &other), own);

        const cv::Size size = *TargetSize(quad, {SizeMode::Kind::True}, bent.photo.size());
        const FlatPage alone = FlattenPage(bent.photo, quad, size, true, DewarpMode::On);
        const FlatPage shared =
            FlattenPage(bent.photo, quad, size, true, DewarpMode::On, &*finders);
        EXPECT_EQ(shared.by, alone.by);
        ASSERT_EQ(shared.picture.size(), alone.picture.size());
        EXPECT_EQ(cv::norm(shared.picture, alone.picture, cv::NORM_INF), 0);
    }
}

} // namespace
