// The corners on the image area: handles and outline over the picture, dragging
// a handle, the loupe, and picking on a scrolled picture.
#include "tests/ui/WindowFixture.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <QTest>
#include <QWheelEvent>

#include <opencv2/imgproc.hpp>

namespace {

// Colours in OpenCV's BGR channel order, so Red has its 255 in the third channel. They are
// compared directly against pixels of the surface and of the shown area.
const cv::Vec3b Black(0, 0, 0), Red(0, 0, 255);

// The hint expected while the window waits for pick n, counted from 1 to 4.
QString PickHint(int n) {
    return QStringLiteral("点选第 %1 个角（共 4 个）").arg(n);
}

// The picture scaled up by a whole factor, pixel for pixel, as the area draws it.
cv::Mat Scaled(const cv::Mat& picture, int factor) {
    cv::Mat scaled;
    // Nearest-neighbour scaling repeats each source pixel as a factor x factor block, so the
    // result can be compared exactly against what the area draws. At factor 2, source pixel (3, 1)
    // fills area pixels (6..7, 2..3).
    cv::resize(picture, scaled, {}, factor, factor, cv::INTER_NEAREST);
    return scaled;
}

} // namespace

TEST_F(Window, HandlesShowEachPickAndTheOutlineJoinsFourInCornerOrder) {
    const cv::Mat picture = Numbered(220, 160);
    Load(Write("picture.png", picture));
    // Before any press there is no handle, and the hint asks for the first corner.
    EXPECT_TRUE(form->Overlay1.Handles().empty());
    EXPECT_EQ(Hint(), PickHint(1));

    // Picked out of corner order: top-left, bottom-right, top-right, bottom-left.
    const std::array<QPoint, 4> picks{QPoint{20, 16}, QPoint{190, 140}, QPoint{200, 24},
                                      QPoint{12, 120}};
    // Each press adds one handle, exactly at the press point, because at 100% nothing is scrolled.
    // The outline stays empty until the fourth press. The hint asks for the next corner (k + 2,
    // counted from 1) until all four are in, then changes to the adjusting message.
    for (std::size_t k = 0; k < 4; ++k) {
        Press(picks[k]);
        ASSERT_EQ(form->Overlay1.Handles().size(), k + 1);
        EXPECT_EQ(form->Overlay1.Handles()[k], QPointF(picks[k]));
        EXPECT_EQ(form->Overlay1.Outline().empty(), k < 3);
        EXPECT_EQ(Hint(),
                  k < 3 ? PickHint(int(k) + 2) : QStringLiteral("可拖动角点调整，然后手动校正"));
    }
    // The four picks in corner order: top-left picks[0], top-right picks[2], bottom-right
    // picks[1], bottom-left picks[3]. The handles keep press order, but the outline is joined in
    // this order.
    const std::vector<QPointF> cornerOrder{QPointF(20, 16), QPointF(200, 24), QPointF(190, 140),
                                           QPointF(12, 120)};
    EXPECT_EQ(form->Overlay1.Outline(), cornerOrder);

    {
        SCOPED_TRACE("over the area, not on its surface");
        // The surface holds what it held before: the frame, the picture and
        // the 2 x 2 marks, nothing more.
        cv::Mat expected(AreaHeight, AreaWidth, CV_8UC3,
                         cv::Scalar(Bgr(form->PaintBox1.Background())));
        cv::rectangle(expected, cv::Rect(0, 0, AreaWidth, AreaHeight), cv::Scalar(Black), 1);
        picture.copyTo(expected(cv::Rect(0, 0, picture.cols, picture.rows)));
        for (const QPoint& p : picks)
            expected(cv::Rect(p.x() - 1, p.y() - 1, 2, 2)).setTo(cv::Scalar(Red));
        EXPECT_TRUE(SameImage(Surface(), expected));
        // What the area shows has each ring round its pick, hollow over the mark.
        const cv::Mat shown = Shown();
        // The radius of a handle's ring. The points r to the right, r to the left and r below each
        // pick lie on the ring. Pixel (x - 1, y - 1) lies inside it and must still show the red
        // mark.
        constexpr int r = TPickOverlay::HandleDiameter / 2;
        for (const QPoint& p : picks) {
            for (const QPoint& onRing : {p + QPoint(r, 0), p - QPoint(r, 0), p + QPoint(0, r)})
                EXPECT_EQ(shown.at<cv::Vec3b>(onRing.y(), onRing.x()), Bgr(TPickOverlay::Ring()));
            EXPECT_EQ(shown.at<cv::Vec3b>(p.y() - 1, p.x() - 1), Red);
        }
    }
    {
        SCOPED_TRACE("handles follow a zoom");
        // Handles are kept in area pixels while picks stay in source pixels, so each handle scales
        // with the zoom. At 50%, the pick (20, 16) is drawn at (10, 8). The second line of Label5
        // names the zoom.
        for (const auto& [text, factor] : {std::pair{"200", 2.0}, std::pair{"50", 0.5}}) {
            Zoom(text);
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_EQ(form->Overlay1.Handles()[k], QPointF(picks[k]) * factor) << text;
            EXPECT_EQ(form->Label5.text().section('\n', 1),
                      QStringLiteral("视图缩放 %1%").arg(QString::fromLatin1(text)));
        }
    }
    {
        SCOPED_TRACE("a correction and a load clear them");
        Zoom("100");
        // The correction leaves no handle or outline, and the hint says the file can be saved.
        form->Button1.click();
        EXPECT_TRUE(form->Overlay1.Handles().empty());
        EXPECT_TRUE(form->Overlay1.Outline().empty());
        EXPECT_EQ(Hint(), "校正完成，可保存文件");
        // Showing the picture again shows its corners, now in corner order.
        Zoom("100");
        EXPECT_EQ(form->Overlay1.Handles(), cornerOrder);
        // Loading the same file again starts afresh: no handles, and the first-corner hint.
        Load(Write("picture.png", picture));
        EXPECT_TRUE(form->Overlay1.Handles().empty());
        EXPECT_EQ(Hint(), PickHint(1));
    }
}

TEST_F(Window, DraggingAHandleMovesExactlyItsSlotToTheReleasePointAtTheViewZoom) {
    const std::string path = Write("picture.png", Numbered(220, 160));
    // Release points in area pixels; halves round to even at 200.
    const std::array<QPoint, 4> targets{QPoint{31, 47}, QPoint{171, 33}, QPoint{153, 129},
                                        QPoint{45, 115}};
    // The moved point is the release point divided by the zoom factor, rounded half to even. At
    // 200%, (31, 47) becomes (15.5, 23.5), which rounds to (16, 24), and (171, 33) becomes (85.5,
    // 16.5), which rounds to (86, 16). At 50% every coordinate doubles.
    const struct {
        const char* zoom;
        double factor;
        std::array<TPoint, 4> moved; // each slot after its drag
    } cases[] = {
        {"100", 1, {TPoint{31, 47}, TPoint{171, 33}, TPoint{153, 129}, TPoint{45, 115}}},
        {"50", 0.5, {TPoint{62, 94}, TPoint{342, 66}, TPoint{306, 258}, TPoint{90, 230}}},
        {"200", 2, {TPoint{16, 24}, TPoint{86, 16}, TPoint{76, 64}, TPoint{22, 58}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("zoom ") + c.zoom);
        Load(path);
        Zoom(c.zoom);
        // The presses are in area pixels, so the source picks they make differ from one zoom to
        // the next. Four presses fill every slot before any drag.
        for (const QPoint& p : {QPoint{20, 20}, QPoint{150, 24}, QPoint{140, 110}, QPoint{24, 100}})
            Press(p);
        for (std::size_t k = 0; k < 4; ++k) {
            // The expected picks start from the current ones, so that only slot k may change.
            std::array<TPoint, 4> expected = form->Core().PickedPoints();
            // The drag's press itself adds one to PickIndex, even with all four slots already
            // filled.
            const std::int32_t counted = form->Core().PickIndex() + 1;
            // Pressed a little off the handle's centre, within its reach.
            const QPoint from = form->Overlay1.Handles()[k].toPoint() + QPoint(3, -2);
            Drag(from, targets[k]);
            expected[k] = c.moved[k];
            EXPECT_EQ(form->Core().PickedPoints(), expected) << "slot " << k;
            EXPECT_EQ(form->Core().PickIndex(), counted) << "every press is counted";
            // The handle lands on the moved source point times the factor. At 50%, slot 0's (62,
            // 94) shows at (31, 47), which is the release point.
            EXPECT_EQ(form->Overlay1.Handles()[k],
                      QPointF(c.moved[k].x * c.factor, c.moved[k].y * c.factor));
        }
    }
}

TEST_F(Window, PressesAwayFromTheHandlesOrWithoutAMoveChangeNoSlot) {
    Load(Write("picture.png", Numbered(220, 160)));
    const std::array<QPoint, 4> picks{QPoint{20, 20}, QPoint{150, 24}, QPoint{140, 110},
                                      QPoint{24, 100}};
    {
        SCOPED_TRACE("until four are picked, a press on a handle is a pick");
        // With fewer than four picks, a press 3 pixels from the first handle does not grab it. It
        // fills slot 1 at (23, 23), and PickIndex becomes 1.
        Press(picks[0]);
        Press(picks[0] + QPoint(3, 3));
        EXPECT_EQ(form->Core().PickIndex(), 1);
        EXPECT_EQ(form->Core().PickedPoints()[1], (TPoint{23, 23}));
        // The reload empties the picks, so the four presses below start again from slot 0.
        Load(Write("picture.png", Numbered(220, 160)));
    }
    for (const QPoint& p : picks)
        Press(p);
    // A snapshot of all four slots; none of the cases below may change it.
    const std::array<TPoint, 4> picked = form->Core().PickedPoints();
    const struct {
        const char* what;
        QPoint press, release;
    } cases[] = {
        {"just beyond a handle's reach",
         picks[1] + QPoint(static_cast<int>(TForm1::HandleReach) + 1, 0), QPoint(60, 60)},
        {"far from every handle", QPoint(300, 250), QPoint(200, 200)},
        {"on a handle, released where pressed", picks[2] + QPoint(2, 2), picks[2] + QPoint(2, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every press raises PickIndex by one, even when no slot moves.
        const std::int32_t counted = form->Core().PickIndex() + 1;
        Drag(c.press, c.release);
        EXPECT_EQ(form->Core().PickedPoints(), picked);
        EXPECT_EQ(form->Core().PickIndex(), counted);
    }
}

TEST_F(Window, TheLoupeMagnifiesWholePixelsAroundThePointerAndNamesThePixelAClickTakes) {
    const cv::Mat picture = Numbered(300, 220);
    Load(Write("picture.png", picture));
    // The loupe holds 2 * reach + 1 pixels on each side, centred on the pointer, and draws each of
    // them as an m x m block of device pixels.
    constexpr int reach = TPickOverlay::LoupeReach, m = TPickOverlay::LoupeMagnification;
    const struct {
        const char* zoom;
        int factor;
        QPoint at;           // area pixels, nothing scrolled
        const char* caption; // the source pixel: Round(at * 100 / zoom)
        bool awayUp;         // nearer the bottom right: the loupe goes up and left
    } cases[] = {
        {"100", 1, {60, 50}, "60, 50", false},
        {"200", 2, {341, 251}, "170, 126", true},
    };
    // At 200%, (341, 251) maps to (170.5, 125.5), which rounds half to even to the caption "170,
    // 126".
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("zoom ") + c.zoom);
        Zoom(c.zoom);
        // The surface is taken before hovering, to show later that the loupe painted nothing onto
        // it.
        const cv::Mat surface = Surface();
        Hover(c.at);
        const auto& loupe = form->Overlay1.CurrentLoupe();
        ASSERT_TRUE(loupe.has_value());
        EXPECT_EQ(loupe->caption, QString::fromLatin1(c.caption));
        // At these zooms the loupe shows the drawn pixels, so the expected window is cut from the
        // picture scaled by the zoom and centred on the pointer.
        const cv::Mat around = Scaled(picture, c.factor)(
            cv::Rect(c.at.x() - reach, c.at.y() - reach, 2 * reach + 1, 2 * reach + 1));
        EXPECT_TRUE(SameImage(SurfaceMat(loupe->pixels), around));
        EXPECT_EQ(loupe->frame.size(), QSize(TPickOverlay::LoupeSide, TPickOverlay::LoupeSide));
        // Near the bottom right, the frame sits wholly above and left of the pointer. Otherwise it
        // sits wholly below and right of it.
        if (c.awayUp) {
            EXPECT_LT(loupe->frame.right(), c.at.x());
            EXPECT_LT(loupe->frame.bottom(), c.at.y());
        } else {
            EXPECT_GT(loupe->frame.left(), c.at.x());
            EXPECT_GT(loupe->frame.top(), c.at.y());
        }
        // Shown as blocks of m x m device pixels, the middle one left clear
        // inside its cross-hair.
        const cv::Mat shown = Shown();
        // Four blocks are checked: the top-left, the bottom-right, one off the diagonal and the
        // middle. In each, the block's first and last device pixels must carry the colour of the
        // matching source pixel.
        for (const auto& [i, j] : {std::pair{0, 0}, std::pair{2 * reach, 2 * reach},
                                   std::pair{5, 33}, std::pair{reach, reach}}) {
            for (const QPoint& inBlock : {QPoint(0, 0), QPoint(m - 1, m - 1)}) {
                const QPoint at = loupe->frame.topLeft() + QPoint(i * m, j * m) + inBlock;
                EXPECT_EQ(shown.at<cv::Vec3b>(at.y(), at.x()), around.at<cv::Vec3b>(j, i))
                    << "block " << i << ", " << j;
            }
        }
        // It only looks: nothing on the surface or in the picture state moved.
        EXPECT_TRUE(SameImage(Surface(), surface));
        // Hovering picks nothing: PickIndex stays at -1.
        EXPECT_EQ(form->Core().PickIndex(), -1);
    }
    {
        SCOPED_TRACE("off the picture, off the area, or switched off: none");
        Zoom("100");
        // At 100%, (350, 250) lies beyond the 300 x 220 picture, so no loupe is shown.
        Hover({350, 250});
        EXPECT_FALSE(form->Overlay1.CurrentLoupe().has_value());
        Hover({60, 50});
        ASSERT_TRUE(form->Overlay1.CurrentLoupe().has_value());
        // The pointer leaving the area takes the loupe away.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&form->PaintBox1, &leave);
        EXPECT_FALSE(form->Overlay1.CurrentLoupe().has_value());
        Hover({60, 50});
        // Switching the loupe off hides it, and a later hover does not bring it back.
        form->CheckBox2.click();
        EXPECT_FALSE(form->Overlay1.CurrentLoupe().has_value());
        Hover({61, 50});
        EXPECT_FALSE(form->Overlay1.CurrentLoupe().has_value());
    }
    {
        SCOPED_TRACE("the choice is remembered");
        // A new window made on the same work folder starts with the loupe still switched off, so
        // the choice was kept there.
        TForm1 again(std::make_unique<ScriptedDialogs>(), work.Path());
        EXPECT_FALSE(again.CheckBox2.isChecked());
    }
}

TEST_F(Window, PicksOnAScrolledPictureStayOnTheDrawnPicture) {
    const cv::Mat picture = Numbered(500, 420);
    const std::string path = Write("picture.png", picture);
    Load(path);
    TPaintBox& area = form->PaintBox1;
    // The 500 x 420 picture is larger than the area, so both scroll bars show.
    ASSERT_FALSE(area.HorzScrollBar1.isHidden());
    ASSERT_FALSE(area.VertScrollBar1.isHidden());
    const QSize visible = area.ViewportSize();
    // The viewport is the area less the width of the vertical bar and the height of the horizontal
    // bar.
    EXPECT_EQ(visible, QSize(AreaWidth - area.VertScrollBar1.width(),
                             AreaHeight - area.HorzScrollBar1.height()));
    {
        SCOPED_TRACE("nothing scrolled: the picture's origin at window (0, 41), no frame round it");
        // The area starts 41 pixels below the menu bar, at the window's left edge.
        EXPECT_EQ(area.mapTo(form.get(), QPoint(0, 0)), QPoint(0, form->MenuHeight() + 41));
        EXPECT_EQ(area.contentsRect(), area.rect());
        EXPECT_EQ(area.ScrollOffset(), QPoint(0, 0));
        const cv::Rect seen(0, 0, visible.width(), visible.height());
        // Unscrolled, the visible part of the area is the picture's top-left corner, pixel for
        // pixel.
        EXPECT_TRUE(SameImage(Shown()(seen), picture(seen)));
    }
    const struct {
        const char* what;
        const char* zoom;
        int factor;
        QPoint offset, press; // the press in area pixels
        TPoint picked;
    } cases[] = {
        {"scrolled part way", "100", 1, {100, 70}, {30, 20}, {130, 90}},
        {"scrolled to the far corner",
         "100",
         1,
         {500 - visible.width(), 420 - visible.height()},
         {visible.width() - 1, visible.height() - 1},
         {499, 419}},
        {"zoomed and scrolled", "200", 2, {301, 157}, {30, 20}, {166, 88}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Load(path);
        Zoom(c.zoom);
        area.ScrollTo(c.offset);
        ASSERT_EQ(area.ScrollOffset(), c.offset);
        const cv::Rect seen(0, 0, visible.width(), visible.height());
        const cv::Mat drawn = Scaled(picture, c.factor);
        // What the viewport shows is the scaled picture moved by the scroll offset.
        EXPECT_TRUE(SameImage(Shown()(seen), drawn(seen + cv::Point(c.offset.x(), c.offset.y()))));
        Press(c.press);
        EXPECT_EQ(form->Core().PickedPoints()[0], c.picked);
        // The handle sits where the picked source pixel shows.
        EXPECT_EQ(form->Overlay1.Handles()[0],
                  QPointF(c.picked.x * c.factor, c.picked.y * c.factor) - QPointF(c.offset));
    }
    {
        SCOPED_TRACE("the wheel scrolls down, and sideways with Shift; the loupe follows");
        Load(path);
        Hover({50, 50});
        // One wheel notch down (angle delta -120) scrolls 60 pixels down. With Shift it scrolls 60
        // pixels sideways, keeping the 60 already scrolled down.
        for (const auto& [modifiers, offset] : {std::pair{Qt::NoModifier, QPoint(0, 60)},
                                                std::pair{Qt::ShiftModifier, QPoint(60, 60)}}) {
            QWheelEvent wheel(QPointF(50, 50), area.mapToGlobal(QPointF(50, 50)), QPoint(),
                              QPoint(0, -120), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&area, &wheel);
            EXPECT_EQ(area.ScrollOffset(), offset);
        }
        ASSERT_TRUE(form->Overlay1.CurrentLoupe().has_value());
        // The loupe follows the scroll: hover (50, 50) plus offset (60, 60) at 100% names source
        // pixel (110, 110).
        EXPECT_EQ(form->Overlay1.CurrentLoupe()->caption, "110, 110");
    }
    {
        SCOPED_TRACE("a larger area shows more of the picture, not background");
        Load(path);
        // The window grows by 60 pixels in width and 50 in height. The strip to the right of the
        // old area width must show the picture's columns from there on, not background.
        form->resize(AreaWidth + 60, form->MenuHeight() + 41 + AreaHeight + 50);
        QApplication::processEvents();
        const cv::Rect grown(AreaWidth, 0, 60, AreaHeight + 50);
        EXPECT_TRUE(SameImage(Surface()(grown), picture(grown)));
    }
}

TEST_F(Window, ASelectedCornerMovesByTheArrowKeysOnePixelOrTenWithShiftAsStepsOfUndo) {
    Load(Write("picture.png", Numbered(300, 200)));
    const std::array<QPoint, 4> picks{{{20, 20}, {250, 30}, {240, 170}, {30, 160}}};
    // Press and release at each point make the four picks without moving any of them.
    for (const QPoint& p : picks) {
        Press(p);
        Release(p);
    }
    const auto key = [&](int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&form->PaintBox1, static_cast<Qt::Key>(k), modifiers);
    };
    const auto at = [&](std::size_t slot) { return form->Core().PickedPoints()[slot]; };
    // With nothing selected, the arrow keys leave the picks alone.
    key(Qt::Key_Right);
    EXPECT_EQ(at(0), (TPoint{20, 20})) << "no corner selected: the keys move nothing";

    // Once four picks exist, a press on a ring selects that corner without moving it.
    Press(picks[1]); // on the ring of corner 2, without moving
    Release(picks[1]);
    EXPECT_EQ(form->Overlay1.Selected(), std::optional<std::size_t>(1));
    key(Qt::Key_Right);
    key(Qt::Key_Down, Qt::ShiftModifier);
    // Right adds 1 to x, and Shift+Down adds 10 to y: (250, 30) becomes (251, 40).
    EXPECT_EQ(at(1), (TPoint{251, 40}));
    // The key 3 selects the third corner, slot 2. Left then takes 1 from x and Shift+Up takes 10
    // from y: (240, 170) becomes (239, 160).
    key(Qt::Key_3);
    key(Qt::Key_Left);
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(at(2), (TPoint{239, 160}));
    EXPECT_EQ(form->Overlay1.Selected(), std::optional<std::size_t>(2));

    // Undo takes back the nudges one at a time, newest first: Shift+Up, then Left, then Shift+Down
    // on slot 1, which restores (251, 30). Selecting with the 3 key is not a step of its own.
    form->Button9.click();
    EXPECT_EQ(at(2), (TPoint{239, 170})) << "each nudge is a step";
    form->Button9.click();
    form->Button9.click();
    EXPECT_EQ(at(1), (TPoint{251, 30}));
    EXPECT_EQ(at(2), (TPoint{240, 170}));
}
