#pragma once

#include "core/Types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <QPointF>
#include <QRect>
#include <QSize>

// The arithmetic of picking on the image area. Canvas pixels are the device
// pixels of what the area draws, as PickPoint receives them; source pixels are
// those of the loaded picture, as PickedPoints holds them. A zoom is a
// percentage: at zoom z a source pixel p shows at canvas p * z / 100.

// Where source point p shows on the canvas when the picture is drawn at zoom.
QPointF CanvasOfSource(TPoint p, double zoom);

// The source pixel that PickPoint stores for a press at canvas (X, Y) with the
// zoom text, converted as PickPoint converts: Round(X * 100 / zoom). Empty
// where PickPoint would throw instead.
std::optional<TPoint> SourceOfCanvas(std::int32_t X, std::int32_t Y, std::string_view zoomPercent);

// The index of the handle nearest to position, if it lies within reach
// (inclusive); the earlier one on a tie.
std::optional<std::size_t> HandleNear(const std::vector<QPointF>& handles, QPointF position,
                                      double reach);

// The largest whole percentage at which a picture of the given size, drawn as
// the zoom draws it (each side Round(side * percent / 100)), fits into the
// area; at least 1.
int FitPercentage(QSize picture, QSize area);

// Where a box of the given size goes beside the pointer: along each axis on
// the side away from the nearer edge of the area, `gap` pixels off, and moved
// back inside the area where it fits.
QRect PlaceBeside(QPoint pointer, QSize box, QSize area, int gap);
