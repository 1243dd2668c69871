#include "sheet/SheetPicture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>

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

// The value of plane `plane` (see SheetPicture::Planes) of one source pixel.
template <typename T>
double PixelPlane(const cv::Mat& m, int x, int y, int colours, std::size_t plane) {
    if (plane == 0 || colours == 1)
        return PixelGrey<T>(m, x, y, colours);
    const T* p = m.ptr<T>(y) + static_cast<std::size_t>(x) * m.channels();
    return SheetPicture::Planes(p[0], p[1], p[2])[plane];
}

template <typename T>
double BilinearPlane(const cv::Mat& m, double x, double y, int colours, std::size_t plane) {
    x = std::clamp(x, 0.0, m.cols - 1.0);
    y = std::clamp(y, 0.0, m.rows - 1.0);
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, m.cols - 1), y1 = std::min(y0 + 1, m.rows - 1);
    const double fx = x - x0, fy = y - y0;
    const auto at = [&](int px, int py) { return PixelPlane<T>(m, px, py, colours, plane); };
    const double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
    const double bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
    return top * (1 - fy) + bottom * fy;
}

// The two colour planes of a colour picture of samples T, in grey levels.
template <typename T>
void OpponentPlanes(const cv::Mat& colour, double unit, std::array<cv::Mat, 2>& opponent) {
    const int channels = colour.channels();
    const double level = unit;
    for (int y = 0; y < colour.rows; ++y) {
        const T* p = colour.ptr<T>(y);
        float* redGreen = opponent[0].ptr<float>(y);
        float* yellowBlue = opponent[1].ptr<float>(y);
        for (int x = 0; x < colour.cols; ++x, p += channels) {
            const std::array<double, 3> planes =
                SheetPicture::Planes(level * p[0], level * p[1], level * p[2]);
            redGreen[x] = static_cast<float>(planes[1]);
            yellowBlue[x] = static_cast<float>(planes[2]);
        }
    }
    if constexpr (std::is_floating_point_v<T>) {
        // Samples beyond 0..1, NaN and infinity included, must not reach the
        // searches.
        for (cv::Mat& plane : opponent) {
            cv::patchNaNs(plane, 0);
            cv::min(plane, 255.0, plane);
            cv::max(plane, -255.0, plane);
        }
    }
}

} // namespace

SheetPicture::SheetPicture(const cv::Mat& source, int longSide) : m_longSide(longSide) {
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

    if (m_colourChannels == 3) {
        // Colour changes more slowly than brightness (cameras and JPEG keep
        // it at half resolution), so half the reduced size does.
        cv::Mat half;
        cv::resize(reduced, half, {(reduced.cols + 1) / 2, (reduced.rows + 1) / 2}, 0, 0,
                   cv::INTER_AREA);
        std::array<cv::Mat, 2> opponent{cv::Mat(half.size(), CV_32F), cv::Mat(half.size(), CV_32F)};
        switch (half.depth()) {
        case CV_8U:
            OpponentPlanes<std::uint8_t>(half, m_unit, opponent);
            break;
        case CV_16U:
            OpponentPlanes<std::uint16_t>(half, m_unit, opponent);
            break;
        default:
            OpponentPlanes<float>(half, m_unit, opponent);
            break;
        }
        m_colourPlanes.push_back(opponent[0]);
        m_colourPlanes.push_back(opponent[1]);
    }
}

double SheetPicture::SourcePlane(std::size_t plane, double x, double y) const {
    double value = 0;
    switch (m_source.depth()) {
    case CV_8U:
        value = BilinearPlane<std::uint8_t>(m_source, x, y, m_colourChannels, plane);
        break;
    case CV_16U:
        value = BilinearPlane<std::uint16_t>(m_source, x, y, m_colourChannels, plane);
        break;
    default:
        value = BilinearPlane<float>(m_source, x, y, m_colourChannels, plane);
        break;
    }
    return value * m_unit;
}
