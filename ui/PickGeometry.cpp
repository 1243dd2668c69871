/*
 * Small stateless helpers for the image area: conversions between canvas and source pixels at a
 * percentage zoom, finding the handle under the pointer, the largest zoom that fits, and where a
 * box goes beside the pointer.
 */
#include "ui/PickGeometry.h"

#include "core/Errors.h"
#include "core/FloatText.h"
#include "core/Rounding.h"

#include <algorithm>
#include <cmath>
#include <limits>

QPointF CanvasOfSource(TPoint p, double zoom) {
    return QPointF(p.x * zoom / 100, p.y * zoom / 100);
}

std::optional<TPoint> SourceOfCanvas(std::int32_t X, std::int32_t Y, std::string_view zoomPercent) {
    try {
        const double zoom = TextToFloat(zoomPercent);
        // A zero zoom would divide by zero, so it gives no point.
        if (zoom == 0)
            return std::nullopt;
        const double canvasToSource = 100 / zoom;
        // At zoom "50" the factor is 2, so canvas (101, 40) gives source (202, 80).
        return TPoint{Round(X * canvasToSource), Round(Y * canvasToSource)};
    } catch (const ConvertError&) {
        return std::nullopt;
    } catch (const InvalidOpError&) {
        return std::nullopt;
    }
}

std::optional<std::size_t> HandleNear(const std::vector<QPointF>& handles, QPointF position,
                                      double reach) {
    std::optional<std::size_t> nearest;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < handles.size(); ++k) {
        const double distance =
            std::hypot(handles[k].x() - position.x(), handles[k].y() - position.y());
        // Only a strictly nearer handle replaces the best, so on a tie the earlier index stays;
        // starting from infinity lets the first handle within reach win.
        if (distance <= reach && distance < best) {
            best = distance;
            nearest = k;
        }
    }
    return nearest;
}

int FitPercentage(QSize picture, QSize area) {
    if (picture.isEmpty() || area.isEmpty())
        return 1;
    // The same arithmetic as the zoom: the percentage over 100, times a side.
    const auto fits = [&](int percent) {
        const double scale = percent / 100.0;
        return Round(picture.width() * scale) <= area.width() &&
               Round(picture.height() * scale) <= area.height();
    };
    const double ratio =
        std::min(area.width() * 100.0 / picture.width(), area.height() * 100.0 / picture.height());
    // The clamp keeps a tiny ratio at 1 and a huge one within int. A 1000 by 500 picture in a 300
    // by 200 area gives min(30, 40) = 30; 31 would draw 310 wide, so 30 stays.
    int percent = static_cast<int>(std::clamp(std::floor(ratio), 1.0, 1e9));
    // Rounding the drawn size may let one percent more fit, or one less.
    while (fits(percent + 1))
        ++percent;
    while (percent > 1 && !fits(percent))
        --percent;
    return percent;
}

QRect PlaceBeside(QPoint pointer, QSize box, QSize area, int gap) {
    const bool leftward = pointer.x() > area.width() / 2;
    const bool upward = pointer.y() > area.height() / 2;
    // With area 800 by 600, pointer (700, 100), box 200 by 100 and gap 10, the box goes left to x
    // = 490 and down to y = 110.
    int x = leftward ? pointer.x() - gap - box.width() : pointer.x() + gap;
    int y = upward ? pointer.y() - gap - box.height() : pointer.y() + gap;
    x = std::clamp(x, 0, std::max(0, area.width() - box.width()));
    // A box larger than the area is pinned to 0, since the upper bound never falls below 0.
    y = std::clamp(y, 0, std::max(0, area.height() - box.height()));
    return QRect(QPoint(x, y), box);
}
