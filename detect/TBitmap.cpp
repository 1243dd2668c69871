/*
 * Keeps a bitmap's pixels in one byte vector, row after row, each row padded to a multiple of 4
 * bytes. Images come in through Assign, directly or after LoadFromFile decodes a file, and go out
 * through ToMat. SetPixelFormat converts by building a new bitmap and moving it over this one.
 * Every row address comes from the const ScanLine, which the mutable overload calls.
 */
#include "detect/TBitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// The memcpy in PackRow puts grey byte k into bits 8k to 8k + 7 of the word only on a
// little-endian machine; elsewhere the pixel order would come out reversed.
static_assert(std::endian::native == std::endian::little,
              "pixel packing assumes little-endian words");

int BitsPerPixel(TPixelFormat format) {
    switch (format) {
    case TPixelFormat::pf1bit:
        return 1;
    case TPixelFormat::pf8bit:
        return 8;
    case TPixelFormat::pf24bit:
        return 24;
    }
    throw std::invalid_argument("unknown pixel format");
}

// Packs one grey row into one-bit bytes, most significant bit leftmost; a
// value of 128 or more (its top bit set) is a set bit.
void PackRow(const std::uint8_t* grey, std::int32_t width, std::uint8_t* bits) {
    const std::int32_t whole = width / 8;
    for (std::int32_t b = 0; b < whole; ++b) {
        std::uint64_t eight;
        std::memcpy(&eight, grey + 8 * b, 8);
        // The top bit of byte k moves to bit 7 - k of the top byte; the
        // partial products never overlap, so nothing carries.
        const std::uint64_t tops = (eight >> 7) & 0x0101010101010101u;
        // Example: if only byte 0 is 128 or more, tops is 1 and the product has bit 63 set, giving
        // 0x80, the leftmost pixel; if only byte 7 is, bit 56 is set, giving 0x01.
        bits[b] = static_cast<std::uint8_t>((tops * 0x8040201008040201u) >> 56);
    }
    if (const std::int32_t rest = width % 8; rest > 0) {
        std::uint8_t byte = 0;
        for (std::int32_t k = 0; k < rest; ++k) {
            byte = static_cast<std::uint8_t>(byte | ((grey[8 * whole + k] >> 7) << (7 - k)));
        }
        bits[whole] = byte;
    }
}

} // namespace

TBitmap::TBitmap(std::int32_t width, std::int32_t height, TPixelFormat format) {
    if (width < 0 || height < 0)
        throw std::invalid_argument("negative bitmap size");
    m_width = width;
    m_height = height;
    m_format = format;
    m_stride = StrideFor(width, format);
    // The size is multiplied in size_t, and every byte, padding included, starts at 0.
    m_bits.assign(m_stride * static_cast<std::size_t>(height), 0);
}

TBitmap::TBitmap(const cv::Mat& image) {
    Assign(image);
}

std::size_t TBitmap::StrideFor(std::int32_t width, TPixelFormat format) {
    const std::size_t bits = static_cast<std::size_t>(width) * BitsPerPixel(format);
    // Bits are rounded up to whole 32-bit words: 10 pixels at 24 bits are 240 bits, 8 words, 32
    // bytes; at 1 bit they are 10 bits, one word, 4 bytes.
    return (bits + 31) / 32 * 4;
}

void TBitmap::Assign(const cv::Mat& image) {
    if (image.depth() != CV_8U || image.dims != 2) {
        throw std::invalid_argument("a bitmap takes 8-bit images only");
    }
    cv::Mat pixels;
    TPixelFormat format = TPixelFormat::pf24bit;
    switch (image.channels()) {
    case 1:
        pixels = image;
        format = TPixelFormat::pf8bit;
        break;
    case 3:
        pixels = image;
        break;
    case 4:
        cv::cvtColor(image, pixels, cv::COLOR_BGRA2BGR);
        break;
    default:
        throw std::invalid_argument("a bitmap takes 1, 3 or 4 channels");
    }
    // This bitmap is replaced only by the move at the end, so a throw before it leaves the bitmap
    // as it was.
    TBitmap made(pixels.cols, pixels.rows, format);
    // Only the pixel bytes of each row are copied, so the padding stays 0, and reading each row
    // through ptr(y) follows the image's own row step.
    const std::size_t rowBytes = static_cast<std::size_t>(pixels.cols) * pixels.elemSize();
    for (std::int32_t y = 0; y < made.m_height; ++y) {
        std::memcpy(made.ScanLine(y), pixels.ptr(y), rowBytes);
    }
    *this = std::move(made);
}

void TBitmap::LoadFromFile(const std::string& path) {
    cv::Mat image;
    try {
        image = cv::imread(path, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception&) {
        // A decoder exception becomes an empty image, so it ends in the same runtime_error as a
        // file that will not decode.
        image.release();
    }
    if (image.empty() || image.depth() != CV_8U ||
        (image.channels() != 1 && image.channels() != 3 && image.channels() != 4)) {
        throw std::runtime_error("Cannot read the bitmap file '" + path + "'");
    }
    Assign(image);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == m_format)
        return;
    // An 8-bit bitmap is packed straight from its own rows; every other conversion goes through
    // ToMat.
    if (format == TPixelFormat::pf1bit && m_format == TPixelFormat::pf8bit) {
        TBitmap made(m_width, m_height, format);
        for (std::int32_t y = 0; y < m_height; ++y)
            PackRow(ScanLine(y), m_width, made.ScanLine(y));
        *this = std::move(made);
        return;
    }
    const cv::Mat current = ToMat();
    cv::Mat grey = current;
    if (current.channels() == 3)
        cv::cvtColor(current, grey, cv::COLOR_BGR2GRAY);

    if (format == TPixelFormat::pf1bit) {
        TBitmap made(m_width, m_height, format);
        for (std::int32_t y = 0; y < m_height; ++y)
            PackRow(grey.ptr(y), m_width, made.ScanLine(y));
        *this = std::move(made);
        return;
    }
    cv::Mat target = grey;
    if (format == TPixelFormat::pf24bit)
        cv::cvtColor(grey, target, cv::COLOR_GRAY2BGR);
    // Assign picks the format from the channel count, one giving pf8bit and three pf24bit, so
    // going from pf1bit to pf24bit a set bit ends as 255 in all three channels.
    Assign(target);
}

const std::uint8_t* TBitmap::ScanLine(std::int32_t y) const {
    if (y < 0 || y >= m_height)
        throw std::out_of_range("Scan line index out of range");
    return m_bits.data() + m_stride * static_cast<std::size_t>(y);
}

std::uint8_t* TBitmap::ScanLine(std::int32_t y) {
    return const_cast<std::uint8_t*>(std::as_const(*this).ScanLine(y));
}

std::uint32_t TBitmap::CanvasPixel(std::int32_t x, std::int32_t y) const {
    if (x < 0 || x >= m_width || y < 0 || y >= m_height)
        return CLR_INVALID;
    const std::uint8_t* row = ScanLine(y);
    switch (m_format) {
    case TPixelFormat::pf1bit:
        // For x = 10 this tests byte 1 with mask 0x20.
        return (row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFu : 0u;
    case TPixelFormat::pf8bit:
        return row[x] * 0x010101u;
    case TPixelFormat::pf24bit: {
        const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
        // Bytes are stored blue, green, red, so blue lands in bits 16 to 23 and red in the low
        // byte.
        return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
    }
    return CLR_INVALID;
}

cv::Mat TBitmap::ToMat() const {
    const bool colour = m_format == TPixelFormat::pf24bit;
    cv::Mat image(m_height, m_width, colour ? CV_8UC3 : CV_8UC1);
    for (std::int32_t y = 0; y < m_height; ++y) {
        const std::uint8_t* row = ScanLine(y);
        std::uint8_t* out = image.ptr(y);
        if (m_format == TPixelFormat::pf1bit) {
            for (std::int32_t x = 0; x < m_width; ++x) {
                out[x] = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
            }
        } else {
            std::memcpy(out, row, static_cast<std::size_t>(m_width) * image.elemSize());
        }
    }
    return image;
}
