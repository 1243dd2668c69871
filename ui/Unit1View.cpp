// The window's view of the picture state: the handles and the outline over
// the picture, dragging them, the loupe, the hint, and drawing for the
// Corrector.
#include "ui/Unit1.h"

#include "core/OrderCorners.h"
#include "core/Rounding.h"
#include "ui/FileTypes.h"
#include "ui/MatImage.h"
#include "ui/OutlineCurves.h"
#include "ui/PickGeometry.h"
#include "ui/UserTexts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QUrl>

#include <opencv2/core.hpp>

namespace {

// Moves a coordinate by one pixel, stopping at the ends of the 32-bit range.
std::int32_t Nudge(std::int32_t value, int by) {
    const std::int64_t moved = std::int64_t{value} + by;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        moved, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

PointF ToPointF(TPoint p) {
    return {double(p.x), double(p.y)};
}

// The pixels of the picture from centre - reach to centre + reach each way,
// the background beyond its edges, as a picture of its own.
QImage Patch(const cv::Mat& picture, QPoint centre, int reach, const QColor& background) {
    const int side = 2 * reach + 1;
    const double scale = picture.depth() == CV_16U ? 257 : 1;
    cv::Mat patch(side, side, picture.type(),
                  cv::Scalar(background.blue() * scale, background.green() * scale,
                             background.red() * scale, 255 * scale));
    const cv::Rect wanted(centre.x() - reach, centre.y() - reach, side, side);
    const cv::Rect inside = wanted & cv::Rect(0, 0, picture.cols, picture.rows);
    if (!inside.empty())
        picture(inside).copyTo(patch(inside - wanted.tl()));
    const MatImage image(patch);
    return image.Image().convertToFormat(QImage::Format_RGB32);
}

} // namespace

double TForm1::DeviceHandleReach() const {
    return HandleReach * PaintBox1.devicePixelRatioF();
}

void TForm1::PaintBox1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, std::int32_t X,
                                std::int32_t Y) {
    if (Busy())
        return;
    m_notice.clear();
    // Decided before the press counts, so that the fourth pick does not take
    // its own handle. Corners come before the sides' handles.
    const bool adjustable = ShowsPicks() && m_corrector->PickIndex() >= 3 && !m_drag;
    std::optional<std::size_t> handle;
    if (adjustable) {
        const QPointF at(X, Y);
        handle = HandleNear(HandlePositions(), at, DeviceHandleReach());
        if (!handle) {
            const QPointF offset(PaintBox1.ScrollOffset());
            std::vector<QPointF> sides = SideHandles();
            for (QPointF& side : sides)
                side += offset;
            if (const auto side = HandleNear(sides, at, DeviceHandleReach()))
                handle = 4 + *side;
        }
    }
    AsStep("点选角点", [&] { m_corrector->PickPoint(X, Y, Edit1.text().toStdString()); });
    if (handle && *handle < 4)
        m_selectedCorner = *handle;
    if (handle)
        m_drag = Drag{*handle, QPoint(X, Y), QPoint(X, Y), Button, {}, false, PaintBox1.Reach()};
}

void TForm1::PaintBox1MouseMove(Qt::MouseButtons, std::int32_t X, std::int32_t Y) {
    m_pointer = QPoint(X, Y) - PaintBox1.ScrollOffset();
    if (m_drag && !Busy()) {
        // Beyond the visible part the canvas scrolls towards the pointer, so
        // that a corner can be carried to any place in one drag.
        const QSize visible = PaintBox1.ViewportSize();
        const auto beyond = [](int at, int size) {
            return at < 0 ? at : std::max(0, at - (size - 1));
        };
        const QPoint over(beyond(m_pointer->x(), visible.width()),
                          beyond(m_pointer->y(), visible.height()));
        if (!over.isNull())
            PaintBox1.ScrollTo(PaintBox1.ScrollOffset() + over);
        m_drag->at = KeptVisible(QPoint(X, Y));
        MoveDragged(m_freely);
    }
}

void TForm1::MoveDragged(bool freely) {
    Drag& drag = *m_drag;
    drag.moved.clear();
    drag.snapped = false;
    const double toSource = 100 / m_viewZoom;
    const double reach = SnapReach * PaintBox1.devicePixelRatioF() * toSource;
    const std::array<TPoint, 4>& points = m_corrector->PickedPoints();
    const std::array<std::size_t, 4> order = SlotsInCornerOrder(points);
    if (drag.slot < 4) {
        PointF p{drag.at.x() * toSource, drag.at.y() * toSource};
        if (!freely) {
            const std::size_t k =
                std::size_t(std::find(order.begin(), order.end(), drag.slot) - order.begin());
            const PointF snapped = m_snap.SnapCorner(p, ToPointF(points[order[(k + 3) % 4]]),
                                                     ToPointF(points[order[(k + 1) % 4]]), reach);
            drag.snapped = snapped != p;
            p = snapped;
        }
        drag.moved = {{drag.slot, p}};
        return;
    }
    // A side moves along its normal only, both its corners together.
    const std::size_t k = drag.slot - 4;
    const std::size_t a = order[k], b = order[(k + 1) % 4];
    PointF pa = ToPointF(points[a]), pb = ToPointF(points[b]);
    const double length = std::hypot(pb.x - pa.x, pb.y - pa.y);
    if (length < 1)
        return;
    const PointF normal{-(pb.y - pa.y) / length, (pb.x - pa.x) / length};
    double shift =
        ((drag.at.x() - drag.from.x()) * normal.x + (drag.at.y() - drag.from.y()) * normal.y) *
        toSource;
    const auto moved = [&](PointF p, double by) {
        return PointF{p.x + normal.x * by, p.y + normal.y * by};
    };
    if (!freely) {
        const double snap = m_snap.SnapSide(moved(pa, shift), moved(pb, shift), reach);
        drag.snapped = snap != 0;
        shift += snap;
    }
    drag.moved = {{a, moved(pa, shift)}, {b, moved(pb, shift)}};
}

void TForm1::PaintBox1MouseUp(Qt::MouseButton Button, std::int32_t X, std::int32_t Y) {
    if (!m_drag || Button != m_drag->button || Busy())
        return;
    m_drag->at = KeptVisible(QPoint(X, Y));
    MoveDragged(m_freely);
    const Drag drag = *m_drag;
    // A side's drag carries the curve of a bent sheet's edge with it.
    const std::optional<PageEdges> carried =
        drag.slot >= 4 && m_edges.Outline() ? DraggedEdges() : std::nullopt;
    const std::array<std::size_t, 4> order = SlotsInCornerOrder(m_corrector->PickedPoints());
    m_drag.reset();
    if (drag.at == drag.from && !drag.snapped)
        return;
    if (drag.slot < 4 && !drag.snapped) {
        // Read at the zoom of the view, as a click would be.
        AsStep("拖动角点", [&] {
            m_corrector->MovePoint(drag.slot, drag.at.x(), drag.at.y(), m_viewZoomText);
        });
        return;
    }
    AsStep(drag.slot < 4 ? "拖动角点" : "拖动边", [&] {
        std::array<TPoint, 4> points = m_corrector->PickedPoints();
        for (const auto& [slot, p] : drag.moved)
            points[slot] = {Round(p.x), Round(p.y)};
        m_corrector->RestorePicks(points, m_corrector->PickIndex());
        // Kept within the step, so that what it shows has them.
        if (carried && SlotsInCornerOrder(points) == order)
            m_edges.KeepShaped(PicksNow(), *carried);
    });
}

QuadF TForm1::KeptFractions(const QuadF& picks) const {
    // The picks hold whole pixels: a page's own corners, shown and left as
    // they were, keep their fractions.
    const std::optional<int> row =
        m_pages.AtWork() ? PageList1.RowOf(*m_pages.AtWork()) : std::nullopt;
    if (row) {
        const DocumentPage& kept = PageList1.PageAt(*row);
        if (kept.corners && kept.source == m_corrector->SourcePath()) {
            std::array<TPoint, 4> rounded;
            for (std::size_t k = 0; k < 4; ++k)
                rounded[k] = {Round(kept.corners->corners[k].x), Round(kept.corners->corners[k].y)};
            OrderCorners(rounded);
            if (ToQuadF(Quad{rounded}) == picks)
                return *kept.corners;
        }
    }
    return picks;
}

std::optional<PickedEdges::Picks> TForm1::PicksNow() const {
    if (!ShowsPicks() || m_corrector->PickIndex() < 3)
        return std::nullopt;
    PickedEdges::Picks now;
    now.source = m_corrector->SourcePath();
    now.turns = m_corrector->SourceTurns();
    now.corners = m_corrector->PickedPoints();
    OrderCorners(now.corners);
    return now;
}

std::optional<PageEdges> TForm1::ShapedEdges() const {
    return m_edges.Shaped(PicksNow());
}

bool TForm1::CurvesOutline() const {
    return CheckBox4.isChecked() && ChosenSizeMode().kind != SizeMode::Kind::Corner;
}

std::optional<PageEdges> TForm1::DraggedEdges() const {
    return m_drag ? m_edges.Dragged(m_picks, m_drag->slot, m_drag->moved) : m_edges.Outline();
}

std::optional<std::size_t> TForm1::SelectedCorner() const {
    // Only a corner that shows can be moved by the keys.
    if (!m_selectedCorner || !ShowsPicks() || int(*m_selectedCorner) > m_corrector->PickIndex())
        return std::nullopt;
    return m_selectedCorner;
}

bool TForm1::PaintBox1KeyDown(int Key, Qt::KeyboardModifiers Shift) {
    if (Busy() || !ShowsPicks())
        return false;
    if (Key >= Qt::Key_1 && Key <= Qt::Key_4 && !(Shift & ~Qt::KeypadModifier)) {
        const std::size_t slot = std::size_t(Key - Qt::Key_1);
        if (int(slot) > m_corrector->PickIndex())
            return false;
        m_selectedCorner = slot;
        return true;
    }
    const std::optional<std::size_t> slot = SelectedCorner();
    if (!slot)
        return false;
    const int step = Shift & Qt::ShiftModifier ? 10 : 1;
    QPoint by;
    switch (Key) {
    case Qt::Key_Left: by = {-step, 0}; break;
    case Qt::Key_Right: by = {step, 0}; break;
    case Qt::Key_Up: by = {0, -step}; break;
    case Qt::Key_Down: by = {0, step}; break;
    default: return false;
    }
    m_notice.clear();
    AsStep("移动角点", [&] {
        std::array<TPoint, 4> points = m_corrector->PickedPoints();
        points[*slot] = {Nudge(points[*slot].x, by.x()), Nudge(points[*slot].y, by.y())};
        m_corrector->RestorePicks(points, m_corrector->PickIndex());
    });
    return true;
}

void TForm1::PaintBox1MouseLeave() {
    m_pointer.reset();
}

QPoint TForm1::KeptVisible(QPoint canvasPixel) {
    const QPoint origin = PaintBox1.ScrollOffset();
    const QSize visible = PaintBox1.ViewportSize();
    return QPoint(
        std::clamp(canvasPixel.x(), origin.x(), origin.x() + std::max(0, visible.width() - 1)),
        std::clamp(canvasPixel.y(), origin.y(), origin.y() + std::max(0, visible.height() - 1)));
}

std::optional<std::string> TForm1::PictureFileAt(const QUrl& url) {
    if (!url.isLocalFile())
        return std::nullopt;
    const QString file = url.toLocalFile();
    if (!QFileInfo(file).isFile() || !IsPictureName(file))
        return std::nullopt;
    return QFile::encodeName(file).toStdString();
}

std::optional<std::string> TForm1::DroppedPicture(const QMimeData& data) {
    if (!data.hasUrls() || data.urls().size() != 1)
        return std::nullopt;
    return PictureFileAt(data.urls().front());
}

namespace {

void AcceptIfPicture(QDropEvent& event) {
    if (TForm1::DroppedPicture(*event.mimeData()))
        event.acceptProposedAction();
    else
        event.ignore();
}

} // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    AcceptIfPicture(*event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    AcceptIfPicture(*event);
}

void TForm1::dropEvent(QDropEvent* event) {
    const std::optional<std::string> path = DroppedPicture(*event->mimeData());
    if (!path || Busy()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Loaded once the drop has finished, so that a box it may show does not
    // hold up the program the file came from.
    QMetaObject::invokeMethod(
        this, [this, path = *path] { Command([&] { FormDragDrop(path); }); }, Qt::QueuedConnection);
}

void TForm1::ClearView(bool WhitePen) {
    // Whatever was being dragged was on the picture that goes.
    m_drag.reset();
    PaintBox1.ClearCanvas();
    PaintBox1.Pen.OnClear(WhitePen);
    const QSize size = PaintBox1.DeviceSize();
    PaintBox1.Rectangle(0, 0, size.width(), size.height());
}

void TForm1::ShowImage(const cv::Mat& Image, std::int32_t Width, std::int32_t Height) {
    PaintBox1.Draw(Image, TRect{0, 0, Width, Height}, true);
}

void TForm1::MarkPick(std::int32_t X, std::int32_t Y) {
    PaintBox1.Pen.OnMark();
    PaintBox1.Rectangle(Nudge(X, -1), Nudge(Y, -1), Nudge(X, 1), Nudge(Y, 1));
}

void TForm1::ShowInfo(const std::string& Text) {
    // A box asks for the user's attention, not for patience.
    const bool busy = !m_busyHint.isEmpty();
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    m_dialogs->ShowInformation(nullptr, QStringLiteral("提示"), QString::fromStdString(Text));
    if (busy)
        QGuiApplication::restoreOverrideCursor();
}

bool TForm1::ShowsPicks() const {
    return !m_loadedSize.isEmpty() && !m_showsResult;
}

std::vector<QPointF> TForm1::HandlePositions() const {
    std::vector<QPointF> handles;
    if (!ShowsPicks())
        return handles;
    const std::size_t picked = static_cast<std::size_t>(std::clamp(m_pickIndex + 1, 0, 4));
    for (std::size_t k = 0; k < picked; ++k) {
        QPointF at = CanvasOfSource(m_picks[k], m_viewZoom);
        if (m_drag) {
            if (m_drag->slot == k && m_drag->moved.empty())
                at = m_drag->at;
            for (const auto& [slot, p] : m_drag->moved) {
                if (slot == k)
                    at = QPointF(p.x * m_viewZoom / 100, p.y * m_viewZoom / 100);
            }
        }
        handles.push_back(at);
    }
    return handles;
}

std::vector<QPointF> TForm1::SideHandles() const {
    const std::vector<QPointF>& outline = Overlay1.Outline();
    std::vector<QPointF> sides;
    if (outline.size() != 4)
        return sides;
    if (Overlay1.Curves().size() == 4) {
        // At the middle of each edge's curve.
        for (const std::vector<QPointF>& curve : Overlay1.Curves()) {
            std::vector<cv::Point2d> points;
            for (const QPointF& p : curve)
                points.emplace_back(p.x(), p.y());
            const cv::Point2d middle = Halfway(points);
            sides.emplace_back(middle.x, middle.y);
        }
        return sides;
    }
    for (std::size_t k = 0; k < 4; ++k)
        sides.push_back((outline[k] + outline[(k + 1) % 4]) / 2);
    return sides;
}

QRect TForm1::RingReach(const std::vector<QPointF>& handles) const {
    // Rings on the picture are reached with it, and so are those that the
    // unscrolled area shows whole; the others get room round them, so that
    // they can be seen whole and dragged back in.
    const QRect picture = PaintBox1.PictureRect();
    const QRect shown(QPoint(0, 0), PaintBox1.DeviceSize());
    const int ring = static_cast<int>(std::ceil((TPickOverlay::HandleDiameter / 2.0 + 2) *
                                                PaintBox1.devicePixelRatioF()));
    const int room = static_cast<int>(std::ceil(DeviceHandleReach())) + RingMargin;
    QRect reach;
    for (const QPointF& handle : handles) {
        const QPoint centre = handle.toPoint();
        const QRect drawn(centre - QPoint(ring, ring), QSize(2 * ring + 1, 2 * ring + 1));
        if (picture.contains(centre) || shown.contains(drawn))
            continue;
        reach |= QRect(centre - QPoint(room, room), QSize(2 * room + 1, 2 * room + 1));
    }
    return reach;
}

std::optional<TPickOverlay::Loupe> TForm1::LoupeAt(QPoint canvasPixel) {
    constexpr int reach = TPickOverlay::LoupeReach;
    TPickOverlay::Loupe loupe;
    const cv::Mat shown = ShownPicture();
    // Where a canvas position lies in the loupe's pixels.
    std::function<QPointF(QPointF)> inLoupe;
    if (m_viewZoom < 100 && !shown.empty() && MatImage::Supports(shown)) {
        // A shrunken view drops pixels; the loupe shows the picture's own.
        const double toPicture = 100 / m_viewZoom;
        const QPoint centre(static_cast<int>(std::lround(canvasPixel.x() * toPicture)),
                            static_cast<int>(std::lround(canvasPixel.y() * toPicture)));
        loupe.pixels = Patch(shown, centre, reach, PaintBox1.Background());
        inLoupe = [=](QPointF canvas) {
            return canvas * toPicture - QPointF(centre) + QPointF(reach, reach);
        };
    } else {
        loupe.pixels = PaintBox1.Canvas(
            QRect(canvasPixel - QPoint(reach, reach), QSize(2 * reach + 1, 2 * reach + 1)));
        inLoupe = [=](QPointF canvas) {
            return canvas - QPointF(canvasPixel) + QPointF(reach, reach);
        };
    }
    if (m_drag && m_drag->slot < 4 && !m_drag->moved.empty()) {
        // The corner being moved, with its sides to the corners next to it.
        const std::vector<QPointF> handles = HandlePositions();
        if (handles.size() == 4) {
            std::array<TPoint, 4> points = m_picks;
            const std::array<std::size_t, 4> order = SlotsInCornerOrder(points);
            const std::size_t k =
                std::size_t(std::find(order.begin(), order.end(), m_drag->slot) - order.begin());
            const QPointF dragged = handles[m_drag->slot];
            for (const std::size_t next : {order[(k + 1) % 4], order[(k + 3) % 4]})
                loupe.sides.emplace_back(inLoupe(dragged), inLoupe(handles[next]));
        }
    }
    // A frame of one pixel round the magnified pixels, and the caption below.
    // As large on the screen at any scale: whole device pixels per pixel.
    const double ratio = PaintBox1.devicePixelRatioF();
    const int magnified =
        std::max(1, static_cast<int>(std::lround(TPickOverlay::LoupeMagnification * ratio)));
    const int side = (2 * reach + 1) * magnified;
    const QSize box(side + 2,
                    side + 2 + static_cast<int>(std::lround(TPickOverlay::CaptionHeight * ratio)));
    const QRect place =
        PlaceBeside(canvasPixel - PaintBox1.ScrollOffset(), box, PaintBox1.ViewportSize(),
                    static_cast<int>(std::lround(24 * ratio)));
    loupe.frame = QRect(place.topLeft() + QPoint(1, 1), QSize(side, side));
    // The pixel of the shown picture: on the source, the corner that a press
    // would pick here, or that releasing a handle here would move it to.
    const std::string zoom = m_drag || m_showsResult ? m_viewZoomText : Edit1.text().toStdString();
    if (const std::optional<TPoint> source = SourceOfCanvas(canvasPixel.x(), canvasPixel.y(), zoom))
        loupe.caption = QStringLiteral("%1, %2").arg(source->x).arg(source->y);
    return loupe;
}

QString TForm1::HintText() const {
    if (!m_busyHint.isEmpty())
        return m_busyHint;
    if (!m_notice.isEmpty())
        return m_notice;
    if (m_loadedSize.isEmpty())
        return QString::fromUtf8(Hints::NoPicture);
    if (m_showsResult)
        return QString::fromUtf8(Hints::Corrected);
    const int picked = std::clamp(m_pickIndex + 1, 0, 4);
    if (picked < 4)
        return QString::fromUtf8(Hints::PickCorner).arg(picked + 1);
    return QString::fromUtf8(Hints::AdjustCorners);
}

void TForm1::ShowPickState() {
    if (!Busy()) {
        // While a command runs elsewhere the Corrector is its own.
        m_picks = m_corrector->PickedPoints();
        m_pickIndex = m_corrector->PickIndex();
        m_edges.Refresh(PicksNow(), CurvesOutline(), m_source);
    }
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    Label5.setText(HintText() + QLatin1Char('\n') +
                   QString::fromUtf8(Hints::ViewZoom).arg(locale.toString(m_viewZoom, 'g', 10)));

    std::vector<QPointF> handles = HandlePositions();
    if (m_drag) {
        // The rings that stay put, and what was reached at the press: the
        // dragged one follows the pointer, which stays within the view.
        std::vector<QPointF> staying;
        for (std::size_t k = 0; k < handles.size(); ++k) {
            const bool moving = std::any_of(m_drag->moved.begin(), m_drag->moved.end(),
                                            [&](const auto& m) { return m.first == k; }) ||
                                m_drag->slot == k;
            if (!moving)
                staying.push_back(handles[k]);
        }
        PaintBox1.SetReach(RingReach(staying) | m_drag->reach);
    } else {
        PaintBox1.SetReach(RingReach(handles));
    }
    const QPointF offset(PaintBox1.ScrollOffset());
    std::vector<QPointF> outline;
    if (handles.size() == 4) {
        // Corner order, as the manual correction will take the corners.
        std::array<PointF, 4> corners;
        for (std::size_t k = 0; k < 4; ++k)
            corners[k] = {handles[k].x(), handles[k].y()};
        OrderCorners(corners);
        for (const PointF& p : corners)
            outline.push_back(QPointF(p.x, p.y) - offset);
    }
    for (QPointF& handle : handles)
        handle -= offset;
    std::vector<std::vector<QPointF>> curves;
    if (outline.size() == 4 && m_edges.Outline()) {
        const std::optional<PageEdges> edges = DraggedEdges();
        for (const std::vector<cv::Point2d>& side : edges->sides) {
            std::vector<QPointF> curve;
            for (const cv::Point2d& p : side)
                curve.push_back(QPointF(p.x * m_viewZoom / 100, p.y * m_viewZoom / 100) - offset);
            curves.push_back(std::move(curve));
        }
    }

    std::optional<TPickOverlay::Loupe> loupe;
    if (CheckBox2.isChecked() && (m_pointer || m_drag)) {
        // The pointer rests on the area while the canvas may scroll under it;
        // a dragged corner is looked at where it goes.
        QPoint at = m_drag ? m_drag->at : *m_pointer + PaintBox1.ScrollOffset();
        if (m_drag && m_drag->slot < 4 && m_drag->slot < handles.size())
            at = (handles[m_drag->slot] + offset).toPoint();
        if (m_drag || PaintBox1.PictureRect().contains(at))
            loupe = LoupeAt(at);
    }
    Overlay1.Show(std::move(handles), std::move(outline), std::move(loupe));
    Overlay1.ShowSelected(SelectedCorner());
    Overlay1.ShowCurves(std::move(curves));
    Overlay1.ShowSides(SideHandles());
    // A window narrower than its toolbar cuts the hint off; its title says it.
    const QString title = QString::fromUtf8(Hints::WindowTitle);
    const bool cut = isVisible() && !Label5.isVisibleTo(&Panel1);
    setWindowTitle(cut ? HintText() + QStringLiteral(" — ") + title : title);
}
