#include "sheet/SheetPicture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

namespace {

// The grey of one source pixel: the mean of its colour channels, alpha left
// out, in the source's own unit.
template <typename T> double PixelGrey(const cv::Mat& m, int x, int y, int colours) {
    const T* p = m.ptr<T>(y) + static_cast<std::size_t>(x) * m.channels();
    if (colours == 1)
        return static_cast<double>(p[0]);
    return (static_cast<double>(p[0]) + p[1] + p[2]) / 3.0;
}

template <typename T> double BilinearGrey(const cv::Mat& m, double x, double y, int colours) {
    x = std::clamp(x, 0.0, m.cols - 1.0);
    y = std::clamp(y, 0.0, m.rows - 1.0);
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, m.cols - 1), y1 = std::min(y0 + 1, m.rows - 1);
    const double fx = x - x0, fy = y - y0;
    const double top =
        PixelGrey<T>(m, x0, y0, colours) * (1 - fx) + PixelGrey<T>(m, x1, y0, colours) * fx;
    const double bottom =
        PixelGrey<T>(m, x0, y1, colours) * (1 - fx) + PixelGrey<T>(m, x1, y1, colours) * fx;
    return top * (1 - fy) + bottom * fy;
}

} // namespace

SheetPicture::SheetPicture(const cv::Mat& source, int longSide) {
    if (source.empty() || source.channels() > 4 || source.dims != 2)
        throw std::invalid_argument("the sheet finder takes a picture of one to four channels");

    // 8 and 16 bits and 32-bit floating point are read as they are; the other
    // depths are rare enough to be converted once.
    switch (source.depth()) {
    case CV_8U:
        m_source = source;
        break;
    case CV_16U:
        m_source = source;
        m_unit = 1.0 / 257;
        break;
    case CV_32F:
        m_source = source;
        m_unit = 255;
        break;
    case CV_64F:
    case CV_16F:
        // Floating point too, but the colour conversions take only 32 bits.
        source.convertTo(m_source, CV_32F);
        m_unit = 255;
        break;
    default:
        source.convertTo(m_source, CV_32F);
        m_unit = 1;
        break;
    }
    // Grey + alpha keeps its grey; colour + alpha its colour.
    m_colourChannels = m_source.channels() >= 3 ? 3 : 1;

    const int sourceLong = std::max(m_source.cols, m_source.rows);
    cv::Mat reduced = m_source;
    if (sourceLong > longSide) {
        const double factor = static_cast<double>(longSide) / sourceLong;
        const cv::Size size(std::max(1, static_cast<int>(std::lround(m_source.cols * factor))),
                            std::max(1, static_cast<int>(std::lround(m_source.rows * factor))));
        cv::resize(m_source, reduced, size, 0, 0, cv::INTER_AREA);
        m_scaleX = static_cast<double>(m_source.cols) / size.width;
        m_scaleY = static_cast<double>(m_source.rows) / size.height;
    }

    cv::Mat grey;
    if (m_colourChannels == 3) {
        cv::cvtColor(reduced, grey,
                     reduced.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    } else if (reduced.channels() == 2) {
        cv::extractChannel(reduced, grey, 0);
    } else {
        grey = reduced;
    }
    grey.convertTo(m_reduced, CV_8U, m_unit);
}

double SheetPicture::SourceGrey(double x, double y) const {
    double grey = 0;
    switch (m_source.depth()) {
    case CV_8U:
        grey = BilinearGrey<std::uint8_t>(m_source, x, y, m_colourChannels);
        break;
    case CV_16U:
        grey = BilinearGrey<std::uint16_t>(m_source, x, y, m_colourChannels);
        break;
    default:
        grey = BilinearGrey<float>(m_source, x, y, m_colourChannels);
        break;
    }
    return grey * m_unit;
}
