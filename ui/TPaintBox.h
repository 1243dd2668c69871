#pragma once

#include "ui/DrawImage.h"
#include "core/ImageView.h"

#include <cstdint>
#include <functional>

#include <QImage>
#include <QWidget>

#include <opencv2/core/mat.hpp>

// The image area: a drawing surface that keeps what was drawn on it. All its
// coordinates are device pixels with the origin at the area's top-left
// corner; a picture is drawn one image pixel per device pixel, however Qt
// scales the layout. Drawing happens at once on the surface, which is the
// area's own size in device pixels and clips whatever reaches past its edges;
// every paint event shows the surface as it stands. When the area grows, the
// new part shows the background colour and the old drawing stays.
class TPaintBox : public QWidget {
    Q_OBJECT

  public:
    explicit TPaintBox(QWidget* parent);

    // The canvas pen; it lasts from one drawing to the next.
    ViewPen Pen;

    // Fills the half-open shape [left, right) x [top, bottom) with the
    // background colour and outlines it in Pen. The outline lies inside the
    // shape: a pen of width w covers its outermost w rings of pixels, so a
    // frame along the area's edges shows the pen's full width.
    void Rectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

    // DrawImage on the surface; see DrawImage.h.
    bool Draw(const cv::Mat& Image, const TRect& rect, bool Stretch);

    // The area's size in device pixels.
    QSize DeviceSize() const;
    // The area's background: the window colour of its palette.
    QColor Background() const;
    // What the area shows, in device pixels.
    const QImage& Surface();

    // Called for every press of a mouse button and for the second press of a
    // double click, with the position in device pixels, not yet rounded.
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, QPointF devicePosition)> OnMouseDown;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    // Brings the surface to the area's device size, keeping the old drawing.
    void FitSurface();
    void MouseDown(QMouseEvent* event);

    QImage m_surface;
};
