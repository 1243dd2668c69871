#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <opencv2/core/types.hpp>

// The size a picture file's header claims, read without decoding anything:
// PNG, JPEG, BMP, TIFF, WebP and the PNM family. Empty for other formats and
// for headers that cannot be read; the decoder then judges the file.
std::optional<cv::Size> HeaderSize(const std::string& path);

// The size that the directory of frame `frame` (from 0) of a classic TIFF
// claims, read without decoding anything. Empty for other files, for a frame
// that is not there and for directories that cannot be read (or point back).
std::optional<cv::Size> TiffFrameSize(const std::string& path, std::size_t frame);

// The largest picture, in pixels, that is decoded at all: the setting
// ZARQUENT_MAX_PIXELS, a whole number from 1 to 2^40 in decimal digits, or
// 250 million when it is not set. A picture beyond it would take gigabytes
// before anything could be said about it.
inline constexpr std::uint64_t DefaultMaxPixels = 250'000'000;

// Throws PixelLimitError when the setting is given but is no such number.
std::uint64_t MaxPixels();

// The setting's value when it is valid, the default otherwise; never throws.
std::uint64_t MaxPixelsOrDefault();

// Hands the pixel limit to the image library in place of whatever its own
// setting OPENCV_IO_MAX_IMAGE_PIXELS says, so that a bad value there cannot
// end the program as the library loads. Meant for the programs' pre-init,
// which runs before any library is initialised.
void PrepareImageLibrary(int argc, char** argv, char** envp);

class PixelLimitError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
