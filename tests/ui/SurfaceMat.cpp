/*
 * Turns Qt images and colours into OpenCV's blue-green-red form for pixel comparisons.
 */
#include "tests/ui/SurfaceMat.h"

#include <QColor>

cv::Mat SurfaceMat(const QImage& image) {
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    const cv::Mat view(bgr.height(), bgr.width(), CV_8UC3, const_cast<uchar*>(bgr.constBits()),
                       static_cast<std::size_t>(bgr.bytesPerLine()));
    // The view borrows the rows of bgr, which dies on return, so a deep copy is returned.
    return view.clone();
}

cv::Vec3b Bgr(const QColor& colour) {
    return {static_cast<uchar>(colour.blue()), static_cast<uchar>(colour.green()),
            static_cast<uchar>(colour.red())};
}
