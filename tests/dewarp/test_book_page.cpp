#include "BentPages.h"
#include "PageDistortion.h"

#include "core/Corrector.h"
#include "core/SizeMode.h"
#include "dewarp/BookPage.h"
#include "dewarp/FlattenPage.h"
#include "sheet/FindSheet.h"
#include "tests/sheet/PhotoSet.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr int PageWidth = 360;
const cv::Size PhotoSize{720, 540};

QuadF TrueCorners(const BentPage& bent) {
    QuadF quad;
    for (std::size_t k = 0; k < 4; ++k)
        quad.corners[k] = {bent.corners[k].x, bent.corners[k].y};
    return quad;
}

cv::Mat PlainOf(const cv::Mat& photo, const QuadF& quad, cv::Size size) {
    return Straighten(photo, quad, size, size);
}

// The finder takes in a book's facing page; cut at the gutter, the outline is
// the one page's, and its flattening comes near the flat page.
TEST(FindGutter, CutsABookPageFromItsFacingPage) {
    for (const std::uint32_t seed : {1u, 3u}) {
        SCOPED_TRACE(seed);
        const BentPage bent = RenderBentPage(BendKind::Book, seed, PageWidth, PhotoSize);
        const std::optional<QuadF> quad = FindSheet(bent.photo);
        ASSERT_TRUE(quad);
        const QuadF truth = TrueCorners(bent);
        const BookPage book = FindGutter(bent.photo, *quad);
        ASSERT_EQ(book.gutter, Gutter::Left);
        EXPECT_GT(QuadOverlap(book.quad, truth), QuadOverlap(*quad, truth) + 0.15);
        EXPECT_GT(QuadOverlap(book.quad, truth), 0.93);
        // The outer side stays where it was.
        EXPECT_EQ(book.quad.corners[1], quad->corners[1]);
        EXPECT_EQ(book.quad.corners[2], quad->corners[2]);

        const cv::Size size = *TargetSize(*quad, {SizeMode::Kind::True}, bent.photo.size());
        const FlatPage flat = FlattenPage(bent.photo, *quad, size, true, DewarpMode::Auto);
        ASSERT_EQ(flat.by, FlattenedBy::EdgesAndText);
        const PageDistortion whole = MeasureDistortion(bent.flat, PlainOf(bent.photo, *quad, size));
        const PageDistortion after = MeasureDistortion(bent.flat, flat.picture);
        EXPECT_LT(after.local, 0.4 * whole.local) << "plain " << whole.local;
        EXPECT_GT(after.ssim, whole.ssim + 0.1);
    }
}

// Pages without a gutter keep their outline: bent ones with their shading and
// creases, a flat one, and one turned over (its text block's other side).
TEST(FindGutter, LeavesOtherPagesWhole) {
    for (const BendKind kind :
         {BendKind::Flat, BendKind::Curl, BendKind::Wave, BendKind::Fold, BendKind::Lengthwise}) {
        SCOPED_TRACE(BendName(kind));
        const BentPage bent = RenderBentPage(kind, 2, PageWidth, PhotoSize);
        const std::optional<QuadF> quad = FindSheet(bent.photo);
        ASSERT_TRUE(quad);
        const BookPage book = FindGutter(bent.photo, *quad);
        EXPECT_EQ(book.gutter, Gutter::None);
        EXPECT_EQ(book.quad, *quad);
    }
}

// A gutter at the page's right, as the left page of a book shows it: the
// same book page mirrored.
TEST(FindGutter, FindsItOnEitherSide) {
    const BentPage bent = RenderBentPage(BendKind::Book, 2, PageWidth, PhotoSize);
    cv::Mat mirrored;
    cv::flip(bent.photo, mirrored, 1);
    std::optional<QuadF> quad = FindSheet(mirrored);
    ASSERT_TRUE(quad);
    QuadF truth;
    const int w = mirrored.cols - 1;
    truth.corners = {PointF{w - bent.corners[1].x, bent.corners[1].y},
                     PointF{w - bent.corners[0].x, bent.corners[0].y},
                     PointF{w - bent.corners[3].x, bent.corners[3].y},
                     PointF{w - bent.corners[2].x, bent.corners[2].y}};
    const BookPage book = FindGutter(mirrored, *quad);
    ASSERT_EQ(book.gutter, Gutter::Right);
    EXPECT_GT(QuadOverlap(book.quad, truth), 0.93);
}

} // namespace
