#include "fuzz/FuzzPictures.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// A position up to a few pixels beyond the picture on either side, so that
// shapes may touch or cross the edges.
cv::Point Position(FuzzBytes& in, cv::Size size) {
    const int x = in.Between(-4, size.width + 3);
    const int y = in.Between(-4, size.height + 3);
    return {x, y};
}

// Up to eight dark shapes on a white one-channel picture.
void DrawShapes(FuzzBytes& in, cv::Mat& picture, const cv::Scalar& ink) {
    const cv::Size size = picture.size();
    for (int shapes = in.Byte() % 9; shapes > 0; --shapes) {
        const int kind = in.Byte() % 5;
        const int thickness = 1 + in.Byte() % 3;
        switch (kind) {
        case 0: {
            const cv::Point a = Position(in, size), b = Position(in, size);
            cv::line(picture, a, b, ink, thickness, cv::LINE_8);
            break;
        }
        case 1: { // a four-cornered outline, as a frame is
            std::vector<cv::Point> corners;
            for (int k = 0; k < 4; ++k)
                corners.push_back(Position(in, size));
            cv::polylines(picture, corners, true, ink, thickness, cv::LINE_8);
            break;
        }
        case 2: {
            std::vector<cv::Point> corners;
            for (int k = 0; k < 4; ++k)
                corners.push_back(Position(in, size));
            cv::fillPoly(picture, std::vector<std::vector<cv::Point>>{corners}, ink);
            break;
        }
        case 3: { // an upright frame a few pixels in from the edges
            const int inset = in.Byte() % 8;
            cv::rectangle(
                picture, {inset, inset},
                {size.width - 1 - inset - in.Byte() % 4, size.height - 1 - inset - in.Byte() % 4},
                ink, thickness, cv::LINE_8);
            break;
        }
        default: // speckle
            for (int dots = in.Byte(); dots > 0 && !in.Empty(); --dots) {
                const cv::Point p = Position(in, size);
                cv::rectangle(picture, p, p, ink, cv::FILLED);
            }
            break;
        }
    }
}

} // namespace

TBitmap OneBitBitmap(FuzzBytes& in, int smallest, int largest) {
    const int width = in.Between(smallest, largest);
    const int height = in.Between(smallest, largest);
    const int kind = in.Byte() % 3;
    if (kind == 0) {
        TBitmap bitmap(width, height, TPixelFormat::pf1bit);
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = bitmap.ScanLine(y);
            for (std::size_t k = 0; k < bitmap.Stride(); ++k)
                row[k] = static_cast<std::uint8_t>(~in.Byte());
        }
        return bitmap;
    }
    cv::Mat picture(height, width, CV_8UC1, cv::Scalar(255));
    DrawShapes(in, picture, cv::Scalar(0));
    TBitmap bitmap(picture);
    bitmap.SetPixelFormat(TPixelFormat::pf1bit);
    if (kind == 2) {
        // Garbage in the padding beyond the width: bits of the last byte that
        // hold pixels no longer, and the bytes that round a row up to four.
        const int usedBits = width % 8;
        const std::size_t lastByte = static_cast<std::size_t>((width - 1) / 8);
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = bitmap.ScanLine(y);
            if (usedBits != 0)
                row[lastByte] |= static_cast<std::uint8_t>(in.Byte() & (0xFFu >> usedBits));
            for (std::size_t k = lastByte + 1; k < bitmap.Stride(); ++k)
                row[k] = in.Byte();
        }
    }
    return bitmap;
}

cv::Mat FuzzPicture(FuzzBytes& in, int maxSide) {
    static constexpr std::array types{CV_8UC1,  CV_8UC3,  CV_8UC4,  CV_16UC1, CV_16UC3,
                                      CV_16UC4, CV_32FC1, CV_32FC3, CV_8UC2,  CV_16UC2,
                                      CV_32FC4, CV_64FC1, CV_8SC1,  CV_16SC3, CV_32SC1};
    const int type = types[static_cast<std::size_t>(in.Byte()) % types.size()];
    const int width = in.Between(1, maxSide);
    const int height = in.Between(1, maxSide);
    const bool raw = in.Byte() % 2 == 0;
    cv::Mat picture(height, width, type, cv::Scalar::all(0));
    if (raw) {
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = picture.ptr<std::uint8_t>(y);
            const std::size_t bytes = static_cast<std::size_t>(width) * picture.elemSize();
            for (std::size_t k = 0; k < bytes; ++k)
                row[k] = in.Byte();
        }
        return picture;
    }

    // Drawn in 8-bit grey, then spread over the channels and scaled to the
    // depth: 16 bits by 257, floating point to 0..1.
    const int ground = in.Byte();
    cv::Mat grey(height, width, CV_8UC1, cv::Scalar(ground));
    std::vector<cv::Point> sheet;
    for (int k = 0; k < 4; ++k)
        sheet.push_back(Position(in, grey.size()));
    cv::fillPoly(grey, std::vector<std::vector<cv::Point>>{sheet}, cv::Scalar(in.Byte()));
    DrawShapes(in, grey, cv::Scalar(in.Byte()));
    if (const int noise = in.Byte() % 64; noise > 0) {
        // Seeded from the input: the same input must make the same picture.
        cv::RNG random(in.Long());
        cv::Mat speckle(grey.size(), CV_16SC1);
        random.fill(speckle, cv::RNG::UNIFORM, -noise, noise);
        cv::add(grey, speckle, grey, cv::noArray(), CV_8U);
    }
    const int channels = CV_MAT_CN(type);
    std::vector<cv::Mat> planes(static_cast<std::size_t>(channels), grey);
    if (channels == 4)
        planes[3] = cv::Mat(grey.size(), CV_8UC1, cv::Scalar(255));
    cv::Mat merged;
    cv::merge(planes, merged);
    const int depth = CV_MAT_DEPTH(type);
    const double scale = depth == CV_16U                      ? 257.0
                         : depth == CV_16S                    ? 128.0
                         : depth == CV_32F || depth == CV_64F ? 1 / 255.0
                                                              : 1.0;
    merged.convertTo(picture, depth, scale);
    return picture;
}
