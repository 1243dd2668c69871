#include "ui/TPaintBox.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QWheelEvent>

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

// A coordinate cut to the int range of Qt's rectangles and scroll bars; no
// device has that many pixels.
int ToQtInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Device pixels that one notch of the wheel (120 eighths of a degree) scrolls.
constexpr int WheelStep = 60;

} // namespace

TPaintBox::TPaintBox(QWidget* parent)
    : QWidget(parent), VertScrollBar1(Qt::Vertical, this), HorzScrollBar1(Qt::Horizontal, this) {
    // The surface covers every pixel, so Qt need not clear the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a button pressed are reported too, for the loupe.
    setMouseTracking(true);
    VertScrollBar1.setObjectName("VertScrollBar1");
    HorzScrollBar1.setObjectName("HorzScrollBar1");
    for (QScrollBar* bar : {&VertScrollBar1, &HorzScrollBar1}) {
        bar->hide();
        bar->setRange(0, 0);
        bar->setSingleStep(20);
        bar->installEventFilter(this);
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            update();
            if (OnScroll)
                OnScroll();
        });
    }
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

void TPaintBox::PaintPicture(QPainter& painter) const {
    if (!m_picture.empty())
        DrawImage(painter, m_picture, m_pictureRect, m_pictureStretch);
}

void TPaintBox::FitSurface() {
    const QSize size = DeviceSize();
    if (m_surface.size() == size)
        return;
    QImage grown(size, QImage::Format_RGB32);
    grown.fill(Background());
    QPainter painter(&grown);
    PaintPicture(painter);
    if (!m_surface.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), m_surface);
    }
    painter.end();
    m_surface = std::move(grown);
    ArrangeScrollBars();
}

QImage TPaintBox::Canvas(const QRect& canvasRect) {
    FitSurface();
    QImage canvas(canvasRect.size(), QImage::Format_RGB32);
    canvas.fill(Background());
    QPainter painter(&canvas);
    painter.translate(-canvasRect.topLeft());
    PaintPicture(painter);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), m_surface);
    painter.end();
    return canvas;
}

QRect TPaintBox::PictureRect() const {
    if (m_picture.empty())
        return {};
    const TRect& r = m_pictureRect;
    if (!m_pictureStretch) {
        return QRect(r.left, r.top, m_picture.cols, m_picture.rows);
    }
    // A mirrored picture covers the pixels from right up to left.
    const std::int64_t left = std::min(r.left, r.right), top = std::min(r.top, r.bottom);
    const std::int64_t right = std::max(r.left, r.right), bottom = std::max(r.top, r.bottom);
    return QRect(QPoint(ToQtInt(left), ToQtInt(top)),
                 QPoint(ToQtInt(right - 1), ToQtInt(bottom - 1)));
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
    if (painted) {
        // Pictures of 16 bits are kept as DrawImage shows them, so that the
        // canvas beyond need not scale them again for every paint.
        if (Image.depth() == CV_16U) {
            Image.convertTo(m_picture, CV_8U, 1.0 / 257);
        } else {
            m_picture = Image;
        }
        m_pictureRect = rect;
        m_pictureStretch = Stretch;
        ArrangeScrollBars();
    }
    update();
    return painted;
}

void TPaintBox::ClearCanvas() {
    m_picture.release();
    ArrangeScrollBars();
}

QPoint TPaintBox::ScrollOffset() const {
    return QPoint(HorzScrollBar1.value(), VertScrollBar1.value());
}

void TPaintBox::ScrollTo(QPoint offset) {
    HorzScrollBar1.setValue(offset.x());
    VertScrollBar1.setValue(offset.y());
}

QSize TPaintBox::ViewportSize() {
    FitSurface();
    const qreal ratio = devicePixelRatio();
    const QSize area = DeviceSize();
    const int right = VertScrollBar1.isHidden() ? 0 : qRound(VertScrollBar1.width() * ratio);
    const int bottom = HorzScrollBar1.isHidden() ? 0 : qRound(HorzScrollBar1.height() * ratio);
    return QSize(std::max(0, area.width() - right), std::max(0, area.height() - bottom));
}

void TPaintBox::SetReach(const QRect& canvasRect) {
    if (canvasRect == m_reach)
        return;
    m_reach = canvasRect;
    ArrangeScrollBars();
}

void TPaintBox::ArrangeScrollBars() {
    const QSize area = DeviceSize();
    const QRect picture = PictureRect();
    // How far the canvas reaches each way: the picture from the origin, and
    // the extra reach wherever it lies.
    std::int64_t endX = picture.isEmpty() ? 0 : std::int64_t{picture.x()} + picture.width();
    std::int64_t endY = picture.isEmpty() ? 0 : std::int64_t{picture.y()} + picture.height();
    std::int64_t startX = 0, startY = 0;
    if (!m_reach.isEmpty()) {
        startX = std::min<std::int64_t>(0, m_reach.left());
        startY = std::min<std::int64_t>(0, m_reach.top());
        endX = std::max<std::int64_t>(endX, std::int64_t{m_reach.left()} + m_reach.width());
        endY = std::max<std::int64_t>(endY, std::int64_t{m_reach.top()} + m_reach.height());
    }

    const qreal ratio = devicePixelRatio();
    const int thickness = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int deviceThickness = qRound(thickness * ratio);
    const auto needed = [](std::int64_t start, std::int64_t end, int room) {
        return start < 0 || end > room;
    };
    bool horizontal = needed(startX, endX, area.width());
    bool vertical = needed(startY, endY, area.height());
    // One bar takes room from the other direction and may make it needed.
    if (horizontal && !vertical)
        vertical = needed(startY, endY, area.height() - deviceThickness);
    if (vertical && !horizontal)
        horizontal = needed(startX, endX, area.width() - deviceThickness);
    const int visibleWidth = std::max(1, area.width() - (vertical ? deviceThickness : 0));
    const int visibleHeight = std::max(1, area.height() - (horizontal ? deviceThickness : 0));

    HorzScrollBar1.setRange(
        horizontal ? ToQtInt(startX) : 0,
        horizontal ? ToQtInt(std::max<std::int64_t>(startX, endX - visibleWidth)) : 0);
    VertScrollBar1.setRange(vertical ? ToQtInt(startY) : 0,
                            vertical ? ToQtInt(std::max<std::int64_t>(startY, endY - visibleHeight))
                                     : 0);
    HorzScrollBar1.setPageStep(visibleWidth);
    VertScrollBar1.setPageStep(visibleHeight);
    HorzScrollBar1.setGeometry(0, height() - thickness, width() - (vertical ? thickness : 0),
                               thickness);
    VertScrollBar1.setGeometry(width() - thickness, 0, thickness,
                               height() - (horizontal ? thickness : 0));
    HorzScrollBar1.setVisible(horizontal);
    VertScrollBar1.setVisible(vertical);
    // Above any overlay that the window lays over the area.
    HorzScrollBar1.raise();
    VertScrollBar1.raise();
}

void TPaintBox::paintEvent(QPaintEvent*) {
    FitSurface();
    QPainter painter(this);
    // One surface pixel per device pixel: the logical target is the surface's
    // size divided by the ratio that Qt scales the painter by.
    const qreal ratio = devicePixelRatio();
    const QPoint offset = ScrollOffset();
    if (offset.isNull()) {
        painter.drawImage(QRectF(0, 0, m_surface.width() / ratio, m_surface.height() / ratio),
                          m_surface, QRectF(m_surface.rect()));
        return;
    }
    const QImage shown = Canvas(QRect(offset, m_surface.size()));
    painter.drawImage(QRectF(0, 0, shown.width() / ratio, shown.height() / ratio), shown,
                      QRectF(shown.rect()));
}

void TPaintBox::resizeEvent(QResizeEvent*) {
    FitSurface();
    ArrangeScrollBars();
}

QPointF TPaintBox::CanvasPosition(const QMouseEvent* event) const {
    return event->position() * devicePixelRatio() + QPointF(ScrollOffset());
}

void TPaintBox::MouseDown(QMouseEvent* event) {
    if (!OnMouseDown)
        return;
    OnMouseDown(event->button(), event->modifiers(), CanvasPosition(event));
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
    MouseDown(event);
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent* event) {
    MouseDown(event);
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove)
        OnMouseMove(event->buttons(), event->modifiers(), CanvasPosition(event));
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event) {
    if (OnMouseUp)
        OnMouseUp(event->button(), event->modifiers(), CanvasPosition(event));
}

void TPaintBox::leaveEvent(QEvent*) {
    if (OnLeave)
        OnLeave();
}

bool TPaintBox::eventFilter(QObject* watched, QEvent* event) {
    // The pointer on a scroll bar has left the canvas, though not the area.
    if ((watched == &VertScrollBar1 || watched == &HorzScrollBar1) &&
        event->type() == QEvent::Enter && OnLeave) {
        OnLeave();
    }
    return QWidget::eventFilter(watched, event);
}

void TPaintBox::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    const bool sideways =
        (event->modifiers() & Qt::ShiftModifier) || std::abs(delta.x()) > std::abs(delta.y());
    QScrollBar& bar = sideways ? HorzScrollBar1 : VertScrollBar1;
    const int turned = sideways && delta.x() != 0 ? delta.x() : delta.y();
    if (bar.maximum() == bar.minimum()) {
        event->ignore();
        return;
    }
    bar.setValue(bar.value() - turned * WheelStep / 120);
    event->accept();
}
