/*
 * Paints marks over the image area in device pixels and keeps no drawing of its own. Show and the
 * ShowSelected, ShowSides and ShowCurves setters store what to draw and ask for a repaint. Each
 * paint draws, in this order, the outline with gaps at the rings, the side squares, the numbered
 * rings and then the loupe, so later marks lie over earlier ones. Curves take the place of the
 * straight outline, but they are drawn only while an outline is set.
 */
#include "ui/TPickOverlay.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>

namespace {

// Drawn wider beneath each stroke in Ring, so that the marks stand out on both light and dark
// pictures.
const QColor Halo(0, 0, 0, 200);

// Rounds half away from zero, so (2.5, -2.5) becomes (3, -3), and each ring is centred on a whole
// pixel.
QPoint DevicePixel(const QPointF& position) {
    return QPoint(static_cast<int>(std::lround(position.x())),
                  static_cast<int>(std::lround(position.y())));
}

} // namespace

TPickOverlay::TPickOverlay(QWidget* parent) : QWidget(parent) {
    // Presses pass through to the area beneath, and nothing is cleared first, so the area shows
    // wherever nothing is painted.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

QColor TPickOverlay::Ring() {
    return QColor(255, 214, 0);
}

// Always repaints, unlike the setters below, which compare with what is stored before asking for a
// repaint.
void TPickOverlay::Show(std::vector<QPointF> handles, std::vector<QPointF> outline,
                        std::optional<Loupe> loupe) {
    m_handles = std::move(handles);
    m_outline = std::move(outline);
    m_loupe = std::move(loupe);
    update();
}

void TPickOverlay::ShowSelected(std::optional<std::size_t> handle) {
    if (handle == m_selected)
        return;
    m_selected = handle;
    update();
}

void TPickOverlay::ShowSides(std::vector<QPointF> sides) {
    if (sides == m_sides)
        return;
    m_sides = std::move(sides);
    update();
}

void TPickOverlay::ShowCurves(std::vector<std::vector<QPointF>> curves) {
    if (curves == m_curves)
        return;
    m_curves = std::move(curves);
    update();
}

void TPickOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Everything here is placed in device pixels.
    const qreal ratio = devicePixelRatio();
    // With a ratio of 2, device coordinate 100 becomes logical 50, which Qt maps back to device
    // pixel 100.
    painter.scale(1 / ratio, 1 / ratio);
    // Rings, numbers and squares keep their size on the screen: so many
    // logical pixels, times the screen's scale in device pixels.
    const auto scaled = [ratio](double logical) { return static_cast<int>(std::lround(logical * ratio)); };
    // 9 / 2 is integer division and gives 4, so r is 4 at ratio 1, 6 at ratio 1.5 and 8 at ratio
    // 2.
    const int r = scaled(HandleDiameter / 2);
    // The minimums keep strokes visible when the ratio is below 1.
    const int line = std::max(1, scaled(1));
    const int halo = std::max(3, scaled(3));
    if (!m_outline.empty()) {
        // The outline stops at the rings, so that it never hides the picked pixel.
        QRegion clip(QRect(QPoint(0, 0), size() * ratio));
        for (const QPointF& handle : m_handles) {
            const QPoint centre = DevicePixel(handle);
            // Each ring's disc is cut out of the clip, in a box 2r+1 wide centred on the pixel.
            clip -= QRegion(QRect(centre.x() - r, centre.y() - r, 2 * r + 1, 2 * r + 1),
                            QRegion::Ellipse);
        }
        painter.setClipRegion(clip);
        QPolygonF outline(QList<QPointF>(m_outline.begin(), m_outline.end()));
        if (!m_curves.empty()) {
            outline.clear();
            // The sides' points are joined into one polygon, which drawPolygon closes from the
            // last point back to the first.
            for (const std::vector<QPointF>& side : m_curves)
                outline += QPolygonF(QList<QPointF>(side.begin(), side.end()));
        }
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(Halo, halo));
        painter.drawPolygon(outline);
        painter.setPen(QPen(Ring(), line));
        painter.drawPolygon(outline);
        // Clipping is turned off so that the squares and rings are not cut by the holes.
        painter.setClipping(false);
    }

    // The sides' handles: small squares, hollow like the rings.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    const int square = scaled(3);
    for (const QPointF& side : m_sides) {
        const QPoint centre = DevicePixel(side);
        // At ratio 1 each square is 6 by 6 and starts 3 pixels left of and above its centre.
        const QRect shape(centre.x() - square, centre.y() - square, 2 * square, 2 * square);
        painter.setPen(QPen(Halo, halo));
        painter.drawRect(shape);
        painter.setPen(QPen(Ring(), line));
        painter.drawRect(shape);
    }

    QFont font = this->font();
    font.setPixelSize(scaled(12));
    font.setBold(true);
    for (std::size_t k = 0; k < m_handles.size(); ++k) {
        const QPoint centre = DevicePixel(m_handles[k]);
        // Whole pixels: a crisp ring, dark inside and out, hollow so that the
        // pick mark and the picture show through its middle.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Halo, line));
        // Dark circles just outside and just inside the ring. With r of 4 and line of 1, the boxes
        // are 10, 8 and 6 wide.
        painter.drawEllipse(QRect(centre.x() - r - line, centre.y() - r - line, 2 * (r + line),
                                  2 * (r + line)));
        painter.drawEllipse(QRect(centre.x() - r + line, centre.y() - r + line, 2 * (r - line),
                                  2 * (r - line)));
        painter.setPen(QPen(Ring(), line));
        painter.drawEllipse(QRect(centre.x() - r, centre.y() - r, 2 * r, 2 * r));
        // The selected handle gets a second ring 3 lines further out.
        if (m_selected == k) {
            const int outer = r + 3 * line;
            painter.setPen(QPen(Ring(), line));
            painter.drawEllipse(QRect(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer));
        }

        QPainterPath number;
        // The number's baseline sits right of the ring and above its top. Handle 0 is labelled 1.
        number.addText(QPointF(centre.x() + r + scaled(3), centre.y() - r - scaled(2)), font,
                       QString::number(k + 1));
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The halo is stroked before the fill so that the text lies on top of it.
        painter.strokePath(number, QPen(Halo, halo));
        painter.fillPath(number, Ring());
    }

    if (m_loupe)
        PaintLoupe(painter, *m_loupe);
}

void TPickOverlay::PaintLoupe(QPainter& painter, const Loupe& loupe) const {
    const QRect& frame = loupe.frame;
    // The magnification in device pixels, as the frame was made for the screen.
    const int m = std::max(1, frame.width() / (2 * LoupeReach + 1));
    const qreal ratio = devicePixelRatio();
    const int line = std::max(1, static_cast<int>(std::lround(ratio)));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Smoothing is off, so each pixel becomes a sharp block instead of a blur.
    painter.drawImage(frame, loupe.pixels);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Halo, 1));
    // A one-pixel pen draws the rectangle one pixel wider and taller, so with this adjustment the
    // border lies just outside the frame on all four sides.
    painter.drawRect(frame.adjusted(-1, -1, 0, 0));

    if (!loupe.sides.empty()) {
        // Pixel centres lie half a magnified pixel in.
        painter.save();
        painter.setClipRect(frame);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Point (0, 0) lands on the first block's centre and point (20, 20) on the middle block's
        // centre.
        const QPointF origin = QPointF(frame.topLeft()) + QPointF(m / 2.0, m / 2.0);
        for (const QLineF& side : loupe.sides) {
            const QLineF shown(origin + side.p1() * m, origin + side.p2() * m);
            painter.setPen(QPen(Halo, 3 * line));
            painter.drawLine(shown);
            painter.setPen(QPen(Ring(), line));
            painter.drawLine(shown);
        }
        // Restoring drops the clip and the antialiasing set for the sides.
        painter.restore();
    }

    // The cross-hair: a box around the middle pixel, which stays visible, and
    // lines from the edges towards it through the middle of its column and row.
    const QPoint middle = frame.topLeft() + QPoint(LoupeReach * m, LoupeReach * m);
    painter.setPen(QPen(Ring(), 1));
    // The box lies one pixel outside the middle block of m by m pixels.
    painter.drawRect(QRect(middle.x() - 1, middle.y() - 1, m + 1, m + 1));
    const int x = middle.x() + m / 2, y = middle.y() + m / 2;
    // Each line stops short of the box, leaving a gap around it.
    painter.drawLine(x, frame.top(), x, middle.y() - 3);
    painter.drawLine(x, middle.y() + m + 2, x, frame.bottom());
    painter.drawLine(frame.left(), y, middle.x() - 3, y);
    painter.drawLine(middle.x() + m + 2, y, frame.right(), y);

    if (!loupe.caption.isEmpty()) {
        // The strip runs under the border's full width, CaptionHeight logical pixels tall.
        const QRect caption(frame.left() - 1, frame.bottom() + 1, frame.width() + 1,
                            static_cast<int>(std::lround(CaptionHeight * ratio)));
        painter.fillRect(caption, Halo);
        QFont font = this->font();
        font.setPixelSize(static_cast<int>(std::lround(11 * ratio)));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(caption, Qt::AlignCenter, loupe.caption);
    }
}
