#include "ui/TPaintBox.h"

#include <algorithm>
#include <utility>

#include <QMouseEvent>
#include <QPainter>

namespace {

QColor PenColour(std::uint32_t colour) {
    // ViewPen colours are 0x00BBGGRR.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// The part of [left, right) x [top, bottom) that lies on a surface of the
// given size; empty when none does. The bounds are 64-bit so that a shape
// near the ends of the 32-bit range cannot overflow.
QRect OnSurface(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                QSize size) {
    left = std::max<std::int64_t>(left, 0);
    top = std::max<std::int64_t>(top, 0);
    right = std::min<std::int64_t>(right, size.width());
    bottom = std::min<std::int64_t>(bottom, size.height());
    if (left >= right || top >= bottom)
        return {};
    return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                 static_cast<int>(bottom - top));
}

} // namespace

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {
    // The surface covers every pixel, so Qt need not clear the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize TPaintBox::DeviceSize() const {
    const qreal ratio = devicePixelRatio();
    return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

QColor TPaintBox::Background() const {
    return palette().color(QPalette::Window);
}

const QImage& TPaintBox::Surface() {
    FitSurface();
    return m_surface;
}

void TPaintBox::FitSurface() {
    const QSize size = DeviceSize();
    if (m_surface.size() == size)
        return;
    QImage grown(size, QImage::Format_RGB32);
    grown.fill(Background());
    if (!m_surface.isNull()) {
        QPainter painter(&grown);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), m_surface);
    }
    m_surface = std::move(grown);
}

void TPaintBox::Rectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom) {
    FitSurface();
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    const std::int64_t width = Pen.width;

    QPainter painter(&m_surface);
    const QSize size = m_surface.size();
    const QRect outer = OnSurface(left, top, right, bottom, size);
    if (!outer.isEmpty())
        painter.fillRect(outer, PenColour(Pen.colour));
    const QRect inner = OnSurface(std::int64_t{left} + width, std::int64_t{top} + width,
                                  std::int64_t{right} - width, std::int64_t{bottom} - width, size);
    if (!inner.isEmpty())
        painter.fillRect(inner, Background());
    painter.end();
    update();
}

bool TPaintBox::Draw(const cv::Mat& Image, const TRect& rect, bool Stretch) {
    FitSurface();
    QPainter painter(&m_surface);
    const bool painted = DrawImage(painter, Image, rect, Stretch);
    painter.end();
    update();
    return painted;
}

void TPaintBox::paintEvent(QPaintEvent*) {
    FitSurface();
    QPainter painter(this);
    // One surface pixel per device pixel: the logical target is the surface's
    // size divided by the ratio that Qt scales the painter by.
    const qreal ratio = devicePixelRatio();
    painter.drawImage(QRectF(0, 0, m_surface.width() / ratio, m_surface.height() / ratio),
                      m_surface, QRectF(m_surface.rect()));
}

void TPaintBox::resizeEvent(QResizeEvent*) {
    FitSurface();
}

void TPaintBox::MouseDown(QMouseEvent* event) {
    if (!OnMouseDown)
        return;
    OnMouseDown(event->button(), event->modifiers(), event->position() * devicePixelRatio());
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
    MouseDown(event);
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent* event) {
    MouseDown(event);
}
