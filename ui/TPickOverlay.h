#pragma once

#include <optional>
#include <vector>

#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QWidget>

// What the window lays over the image area without drawing on its surface:
// the picked corners as numbered handles, the outline through them and the
// loupe. It takes no mouse events; presses reach the area beneath. All its
// positions are device pixels of the area, from the area's origin (not the
// canvas's: the window subtracts the scroll offset).
class TPickOverlay : public QWidget {
    Q_OBJECT

  public:
    explicit TPickOverlay(QWidget* parent);

    // The magnified view around the pointer.
    struct Loupe {
        QImage pixels;   // the canvas around the pointer, one pixel per magnified pixel
        QRect frame;     // where the magnified pixels go; Magnification times their size
        QString caption; // shown under the frame; empty for none
        // The sides of the corner being moved, in the pixels of `pixels`
        // (the middle pixel's centre at (LoupeReach, LoupeReach)); drawn
        // magnified over them, cut to the frame.
        std::vector<QLineF> sides;
    };

    static constexpr int HandleDiameter = 9;
    static constexpr int LoupeMagnification = 4;
    // The loupe shows this many canvas pixels each way from the pointer's.
    static constexpr int LoupeReach = 20;
    static constexpr int LoupeSide = (2 * LoupeReach + 1) * LoupeMagnification;
    static constexpr int CaptionHeight = 16;

    // Handle k is corner number k + 1. The outline is drawn through its points
    // in their order, closed; empty for none.
    void Show(std::vector<QPointF> handles, std::vector<QPointF> outline,
              std::optional<Loupe> loupe);

    // The handle that the arrow keys move, drawn with a second ring; empty
    // for none.
    void ShowSelected(std::optional<std::size_t> handle);
    const std::optional<std::size_t>& Selected() const { return m_selected; }

    // The handles at the middle of the outline's sides; empty for none.
    void ShowSides(std::vector<QPointF> sides);

    // The outline as the sheet's edges bend: four polylines, side k from the
    // outline's point k to the next, drawn in place of its straight sides;
    // empty for straight sides.
    void ShowCurves(std::vector<std::vector<QPointF>> curves);

    const std::vector<QPointF>& Handles() const { return m_handles; }
    const std::vector<QPointF>& Sides() const { return m_sides; }
    const std::vector<QPointF>& Outline() const { return m_outline; }
    const std::vector<std::vector<QPointF>>& Curves() const { return m_curves; }
    const std::optional<Loupe>& CurrentLoupe() const { return m_loupe; }

    // The ring's colour, and that of the outline and the cross-hair.
    static QColor Ring();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void PaintLoupe(QPainter& painter, const Loupe& loupe) const;

    std::vector<QPointF> m_handles;
    std::vector<QPointF> m_outline;
    std::vector<QPointF> m_sides;
    std::vector<std::vector<QPointF>> m_curves;
    std::optional<Loupe> m_loupe;
    std::optional<std::size_t> m_selected;
};
