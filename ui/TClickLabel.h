#pragma once

#include <functional>

#include <QLabel>
#include <QMouseEvent>

// A label that reports a click: the left button pressed and released over it.
class TClickLabel : public QLabel {
    Q_OBJECT

  public:
    using QLabel::QLabel;

    std::function<void()> OnClick;

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            OnClick) {
            OnClick();
        }
    }
};
