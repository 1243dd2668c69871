#pragma once

#include "ui/DrawImage.h"
#include "core/ImageView.h"

#include <cstdint>
#include <functional>

#include <QImage>
#include <QScrollBar>
#include <QWidget>

#include <opencv2/core/mat.hpp>

// The image area: a drawing surface that keeps what was drawn on it. All its
// coordinates are device pixels; a picture is drawn one image pixel per device
// pixel, however Qt scales the layout. Drawing happens at once on the surface,
// which is the area's own size in device pixels and clips whatever reaches
// past its edges; every paint event shows the canvas as it stands at the
// scroll offset. When the area grows, the old drawing stays and the new part
// shows what the canvas holds there (see below).
//
// Two coordinate spaces meet here. Area pixels have their origin at the
// area's top-left corner. Canvas pixels are what is drawn: the surface covers
// the canvas from its origin to the area's size, and beyond the surface the
// canvas holds the picture drawn last, where it reaches, and the background
// elsewhere. Scroll bars appear when that picture reaches beyond the visible
// part of the area; a canvas position is the area position plus the scroll
// offset, so with nothing scrolled the two are the same and the area shows
// exactly the surface.
class TPaintBox : public QWidget {
    Q_OBJECT

  public:
    explicit TPaintBox(QWidget* parent);

    // The canvas pen; it lasts from one drawing to the next.
    ViewPen Pen;

    // Scroll bars along the right and bottom edges, over the area, shown only
    // when needed; their values are the scroll offset in device pixels.
    QScrollBar VertScrollBar1;
    QScrollBar HorzScrollBar1;

    // Fills the half-open shape [left, right) x [top, bottom) with the
    // background colour and outlines it in Pen. The outline lies inside the
    // shape: a pen of width w covers its outermost w rings of pixels, so a
    // frame along the area's edges shows the pen's full width.
    void Rectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

    // DrawImage on the surface; see DrawImage.h. What reaches beyond the
    // surface stays on the canvas, until the next Draw or ClearCanvas. For
    // that, the pixels of an 8-bit Image are shared, not copied: the caller
    // must not write into them afterwards (replacing its Mat is fine).
    bool Draw(const cv::Mat& Image, const TRect& rect, bool Stretch);

    // Forgets the picture on the canvas beyond the surface and scrolls back
    // to the origin; the surface stays as it is.
    void ClearCanvas();

    // The area's size in device pixels.
    QSize DeviceSize() const;
    // The area's background: the window colour of its palette.
    QColor Background() const;
    // The canvas over the area's own extent, from the canvas origin: what the
    // area shows when nothing is scrolled.
    const QImage& Surface();

    // The canvas over a rectangle of canvas pixels.
    QImage Canvas(const QRect& canvasRect);
    // The canvas pixels that the picture drawn last covers; empty when none.
    QRect PictureRect() const;
    // The part of the area that the scroll bars leave visible, in device
    // pixels from the area's origin.
    QSize ViewportSize();
    // How far the canvas is scrolled, in device pixels; (0, 0) for none.
    QPoint ScrollOffset() const;
    // Scrolls to the offset, kept within what the scroll bars allow.
    void ScrollTo(QPoint offset);
    // A rectangle of canvas pixels that the scroll bars reach besides the
    // picture, also left of and above the canvas origin (the offset then goes
    // negative); empty for none. Kept until set again.
    void SetReach(const QRect& canvasRect);
    const QRect& Reach() const { return m_reach; }

    // Called for every press of a mouse button and for the second press of a
    // double click, with the position in canvas pixels, not yet rounded.
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, QPointF canvasPosition)> OnMouseDown;
    // Called for every move of the pointer over the area, pressed or not.
    std::function<void(Qt::MouseButtons, Qt::KeyboardModifiers, QPointF canvasPosition)>
        OnMouseMove;
    // Called for every release of a mouse button that was pressed in the area.
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, QPointF canvasPosition)> OnMouseUp;
    // Called when the pointer leaves the visible canvas: the area or onto a
    // scroll bar.
    std::function<void()> OnLeave;
    // Called when the scroll offset changes.
    std::function<void()> OnScroll;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Brings the surface to the area's device size, keeping the old drawing
    // and filling what is new from the canvas beyond.
    void FitSurface();
    // Paints the picture kept beyond the surface, if any, in canvas pixels.
    void PaintPicture(QPainter& painter) const;
    // Shows the scroll bars that the picture's reach needs and sets their ranges.
    void ArrangeScrollBars();
    QPointF CanvasPosition(const QMouseEvent* event) const;
    void MouseDown(QMouseEvent* event);

    QImage m_surface;
    // The picture drawn last, as it was drawn: 8 bits per channel.
    cv::Mat m_picture;
    TRect m_pictureRect;
    bool m_pictureStretch = false;
    QRect m_reach;
};
