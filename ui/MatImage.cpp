#include "ui/MatImage.h"

#include <bit>

namespace {

// RGB32 is the 32-bit value 0xffRRGGBB; only on a little-endian machine does
// it lie in memory as blue, green, red, fourth byte, the order of a
// four-channel OpenCV picture.
static_assert(std::endian::native == std::endian::little,
              "four-channel pictures are wrapped as RGB32, which needs little-endian bytes");

QImage::Format FormatFor(int channels) {
    switch (channels) {
    case 1:
        return QImage::Format_Grayscale8;
    case 3:
        return QImage::Format_BGR888;
    case 4:
        return QImage::Format_RGB32;
    default:
        return QImage::Format_Invalid;
    }
}

} // namespace

bool MatImage::Supports(const cv::Mat& picture) {
    return !picture.empty() && picture.dims == 2 &&
           (picture.depth() == CV_8U || picture.depth() == CV_16U) &&
           FormatFor(picture.channels()) != QImage::Format_Invalid;
}

MatImage::MatImage(const cv::Mat& picture) {
    if (!Supports(picture))
        return;
    const cv::Mat* source = &picture;
    if (picture.depth() == CV_16U) {
        // 65535 / 257 = 255: the full 16-bit range onto the full 8-bit one.
        picture.convertTo(m_eightBit, CV_8U, 1.0 / 257);
        source = &m_eightBit;
    }
    m_image = QImage(static_cast<const uchar*>(source->data), source->cols, source->rows,
                     static_cast<qsizetype>(source->step[0]), FormatFor(source->channels()));
}
