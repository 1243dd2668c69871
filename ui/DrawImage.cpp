#include "ui/DrawImage.h"

#include "ui/MatImage.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include <QPainter>

namespace {

enum class PixelModel { Grey, Colour, Neither };

PixelModel ModelOf(const cv::Mat& image) {
    switch (image.channels()) {
    case 1:
        return PixelModel::Grey;
    case 3:
    case 4:
        return PixelModel::Colour;
    default:
        return PixelModel::Neither;
    }
}

// Extents beyond the int range of Qt's rectangles are cut to it; no device
// has that many pixels.
int ToQtExtent(std::int64_t extent) {
    constexpr std::int64_t limit = std::numeric_limits<int>::max();
    return static_cast<int>(extent > limit ? limit : extent);
}

} // namespace

bool DrawImage(QPainter& painter, const cv::Mat& Image, const TRect& rect, bool Stretch) {
    if (Image.empty())
        return false;
    if (ModelOf(Image) == PixelModel::Neither)
        return false;
    if (!MatImage::Supports(Image))
        return false;

    const MatImage wrapped(Image);
    const QImage& picture = wrapped.Image();

    painter.save();
    // Whole pixels only: no smoothing when scaling, no blending at edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_Source);

    bool painted = true;
    if (!Stretch) {
        painter.drawImage(QPoint(rect.left, rect.top), picture);
    } else {
        const std::int64_t width = std::int64_t{rect.right} - rect.left;
        const std::int64_t height = std::int64_t{rect.bottom} - rect.top;
        if (width == 0 || height == 0) {
            painted = false;
        } else {
            // A mirrored picture covers the pixels from right up to left.
            const QRect target(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
                               ToQtExtent(std::llabs(width)), ToQtExtent(std::llabs(height)));
            if (width < 0 || height < 0) {
                painter.drawImage(target, picture.mirrored(width < 0, height < 0));
            } else {
                painter.drawImage(target, picture);
            }
        }
    }
    painter.restore();
    return painted;
}
