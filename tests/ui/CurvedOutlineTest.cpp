// The outline of a bent sheet drawn as its edges bend while "展平" applies:
// the side handles at the curves' middles, a side's drag carrying its curve,
// and the flattening taking the curves as shown.
#include "tests/ui/WindowFixture.h"

#include "bench/dewarp/BentPages.h"
#include "core/OrderCorners.h"
#include "core/SizeMode.h"
#include "dewarp/FlattenPage.h"
#include "dewarp/PageEdges.h"
#include "document/DocumentExport.h"
#include "ui/OutlineCurves.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The picks in corner order, as the corrections take them.
QuadF OrderedPicks(const Corrector& core) {
    std::array<TPoint, 4> picks = core.PickedPoints();
    OrderCorners(picks);
    return ToQuadF(Quad{picks});
}

// The most a polyline in area pixels strays from the source polyline shown
// at `scale`.
double Apart(const std::vector<QPointF>& shown, const std::vector<cv::Point2d>& source,
             double scale) {
    if (shown.size() != source.size())
        return INFINITY;
    double most = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
        most = std::max(most, std::hypot(shown[i].x() - source[i].x * scale,
                                         shown[i].y() - source[i].y * scale));
    return most;
}

// The side that bows most from the line between its ends.
std::size_t MostBent(const PageEdges& edges) {
    std::size_t most = 0;
    double largest = -1;
    for (std::size_t k = 0; k < 4; ++k) {
        const cv::Point2d a = edges.sides[k].front(), b = edges.sides[k].back();
        for (const cv::Point2d& p : edges.sides[k]) {
            const double off = std::abs((p - a).cross(b - a)) / cv::norm(b - a);
            if (off > largest) {
                largest = off;
                most = k;
            }
        }
    }
    return most;
}

} // namespace

class CurvedOutline : public Window {
  protected:
    void SetUp() override {
        form->CheckBox5.setChecked(false);
        photo = RenderBentPage(BendKind::Curl, 2, 360, {720, 540}).photo;
        Load(Write("bent.png", photo));
        form->CheckBox1.setChecked(true); // 真实比例
        form->CheckBox4.setChecked(true); // 展平
        form->Button7.click();            // 智能检测
        Zoom("50");
        ASSERT_EQ(form->Core().PickIndex(), 3);
        const std::optional<PageEdges> followed =
            FollowEdges(photo, OrderedPicks(form->Core()));
        ASSERT_TRUE(followed);
        ASSERT_GE(followed->Bend(), FlatBend) << "the fixture must be a bent sheet";
        edges = *followed;
    }

    // Drags the handle of side k outwards by `by` area pixels.
    void DragSideOut(std::size_t k, double by) {
        const QPointF handle = form->SideHandles()[k];
        const QPointF along = form->Overlay1.Outline()[(k + 1) % 4] - form->Overlay1.Outline()[k];
        // Corner order runs clockwise on the screen: outwards is to the left.
        const QPointF outward = QPointF(along.y(), -along.x()) / std::hypot(along.x(), along.y());
        Drag(handle.toPoint(), (handle + by * outward).toPoint());
    }

    cv::Mat photo;
    // The edges as FollowEdges gives them for the picks found.
    PageEdges edges;
};

TEST_F(CurvedOutline, ShowsTheFollowedEdgesWithTheSideHandlesOnThemAndStraightSidesWhenOff) {
    const std::vector<std::vector<QPointF>>& curves = form->Overlay1.Curves();
    ASSERT_EQ(curves.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_LT(Apart(curves[k], edges.sides[k], 0.5), 1e-9) << "side " << k;
    const std::size_t bent = MostBent(edges);
    const std::vector<QPointF> handles = form->SideHandles();
    ASSERT_EQ(handles.size(), 4u);
    const QPointF chord = (curves[bent].front() + curves[bent].back()) / 2;
    EXPECT_GT(QLineF(handles[bent], chord).length(), 1.5) << "on the curve, off its chord";

    // Off, or in the corner mode: the straight outline, handles at its sides' middles.
    for (QCheckBox* box : {&form->CheckBox4, &form->CheckBox1}) {
        box->setChecked(false);
        EXPECT_TRUE(form->Overlay1.Curves().empty());
        const std::vector<QPointF>& outline = form->Overlay1.Outline();
        ASSERT_EQ(outline.size(), 4u);
        EXPECT_EQ(form->SideHandles()[bent], (outline[bent] + outline[(bent + 1) % 4]) / 2);
        box->setChecked(true);
    }
    EXPECT_EQ(form->Overlay1.Curves().size(), 4u);
}

TEST_F(CurvedOutline, ASidesDragCarriesItsCurveWhichTheCorrectionAndUndoTake) {
    const std::size_t k = MostBent(edges);
    DragSideOut(k, 12);

    const std::optional<PageEdges> shaped = form->ShapedEdges();
    ASSERT_TRUE(shaped);
    // The side keeps its shape, moved as a whole, about as far as its corners.
    const cv::Point2d by = shaped->sides[k].front() - edges.sides[k].front();
    ASSERT_EQ(shaped->sides[k].size(), edges.sides[k].size());
    for (std::size_t i = 0; i < edges.sides[k].size(); ++i)
        EXPECT_LT(cv::norm(shaped->sides[k][i] - edges.sides[k][i] - by), 1e-9);
    EXPECT_GT(cv::norm(by), 10);
    const QuadF picks = OrderedPicks(form->Core());
    const PointF corner = picks.corners[k];
    EXPECT_LT(std::hypot(corner.x - shaped->corners.corners[k].x,
                         corner.y - shaped->corners.corners[k].y),
              std::hypot(corner.x - edges.corners.corners[k].x,
                         corner.y - edges.corners.corners[k].y) + 1);
    for (std::size_t s = 0; s < 4; ++s)
        EXPECT_LT(Apart(form->Overlay1.Curves()[s], shaped->sides[s], 0.5), 1e-9) << "as shown";

    // The correction flattens by the curves shown.
    form->Button1.click(); // 手动校正
    ASSERT_TRUE(form->ShowsResult());
    const cv::Size size = *TargetSize(picks, {SizeMode::Kind::True}, photo.size());
    const FlatPage expected = FlattenPage(photo, *shaped, size, true, DewarpMode::Auto);
    ASSERT_FALSE(expected.picture.empty());
    EXPECT_TRUE(SameImage(form->Core().CurrentImage(), expected.picture));

    form->Button9.click(); // 撤销 the correction
    form->Button9.click(); // and the drag
    EXPECT_FALSE(form->ShapedEdges());
    EXPECT_LT(Apart(form->Overlay1.Curves()[k], edges.sides[k], 0.5), 1e-9);
    form->Button10.click(); // 重做 the drag
    EXPECT_LT(Apart(form->Overlay1.Curves()[k], shaped->sides[k], 0.5), 1e-9);
}

TEST_F(CurvedOutline, APageKeepsItsShapedEdgesAndIsStraightenedByThem) {
    const std::string photo = form->Core().SourcePath();
    form->AddPages({photo});
    form->ShowPage(0);
    Zoom("50");
    const DocumentPage found = form->Pages()[0];
    ASSERT_FALSE(found.edges);
    const std::size_t k = MostBent(edges);
    DragSideOut(k, 10);
    const std::optional<PageEdges> shaped = form->ShapedEdges();
    ASSERT_TRUE(shaped);
    const DocumentPage page = form->Pages()[0];
    ASSERT_TRUE(page.edges);
    EXPECT_EQ(page.edges->sides, shaped->sides);

    // Another picture and back: the page's curves come back with it.
    Load(Write("other.png", Numbered(200, 150)));
    form->ShowPage(0);
    EXPECT_EQ(form->ShapedEdges()->sides, shaped->sides);

    DocumentPage followed = page;
    followed.edges.reset();
    EXPECT_FALSE(SameImage(StraightenPage(page).picture, StraightenPage(followed).picture))
        << "the export takes the shaped edges";
}
