#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

// How a TBitmap stores its pixels.
//  pf1bit:  one bit per pixel, the most significant bit of a byte is its
//           leftmost pixel; a set bit is light, a clear bit dark.
//  pf8bit:  one grey byte per pixel.
//  pf24bit: three bytes per pixel, blue, green, red.
enum class TPixelFormat { pf1bit, pf8bit, pf24bit };

// The colour value that a canvas read gives outside the bitmap (all bits
// set, hence light).
inline constexpr std::uint32_t CLR_INVALID = 0xFFFFFFFF;

// A small device-independent bitmap for the border search: rows numbered from
// 0 at the top, each padded to a multiple of 4 bytes. Owns its pixels.
class TBitmap {
  public:
    // An empty bitmap, 0 by 0, pf24bit.
    TBitmap() = default;
    // A width by height bitmap of the given format with every byte 0 (so a
    // one-bit bitmap starts all dark). Throws std::invalid_argument for a
    // negative size.
    TBitmap(std::int32_t width, std::int32_t height, TPixelFormat format);
    // A copy of an 8-bit image: one channel gives pf8bit, three pf24bit, four
    // pf24bit with the alpha dropped. Throws std::invalid_argument otherwise.
    explicit TBitmap(const cv::Mat& image);

    // Decodes the file with the image library and takes its pixels as the
    // constructor from an image does. Throws std::runtime_error naming the
    // file when it cannot be read; the bitmap is then unchanged.
    void LoadFromFile(const std::string& path);

    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    std::size_t Stride() const { return m_stride; }

    TPixelFormat PixelFormat() const { return m_format; }
    // Converts the pixels. Towards pf1bit a grey value of 128 or more becomes
    // a set (light) bit and anything darker a clear (dark) bit, so the
    // thresholded picture's 255 is light and 0 dark; a colour pixel is first
    // made grey with the image library's BGR-to-grey weights. From pf1bit a set
    // bit becomes white (255) and a clear bit black (0).
    void SetPixelFormat(TPixelFormat format);

    // The bytes of row y, counted from the top. Throws std::out_of_range for a
    // row outside the bitmap.
    const std::uint8_t* ScanLine(std::int32_t y) const;
    std::uint8_t* ScanLine(std::int32_t y);

    // The colour value 0x00BBGGRR of pixel (x, y) as a canvas reads it: for
    // pf1bit 0 for a clear bit and 0xFFFFFF for a set one, for pf8bit the grey
    // in all three colours, and CLR_INVALID outside the bitmap.
    std::uint32_t CanvasPixel(std::int32_t x, std::int32_t y) const;

    // The pixels as an image: CV_8UC1 for pf1bit (0 and 255) and pf8bit,
    // CV_8UC3 for pf24bit.
    cv::Mat ToMat() const;

  private:
    static std::size_t StrideFor(std::int32_t width, TPixelFormat format);
    void Assign(const cv::Mat& image);

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    TPixelFormat m_format = TPixelFormat::pf24bit;
    std::size_t m_stride = 0;
    std::vector<std::uint8_t> m_bits;
};
