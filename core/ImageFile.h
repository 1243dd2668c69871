#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <opencv2/core/mat.hpp>

// Paths are the file system's own bytes (UTF-8 on Linux) and reach the image
// library unchanged.

// Why a file is not decoded at all.
struct DecodeRefusal {
    enum class Why {
        NotRegular, // a FIFO, a device or a folder: reading it could block for ever
        TooLarge,   // its header claims more pixels than the limit (MaxPixels)
    };
    Why why;
    cv::Size size;           // TooLarge: what the header claims
    std::uint64_t limit = 0; // TooLarge: the limit
};

// Looks at the file without reading any picture data: refuses what is no
// regular file and what claims more pixels than the limit. Empty when the
// file may be decoded (or is missing: the decoder then fails).
std::optional<DecodeRefusal> RefuseBeforeDecoding(const std::string& path);

// The refusal in words, naming the file, for messages.
std::string Describe(const DecodeRefusal& refusal, const std::string& path);

// What to tell the user about a file that did not decode: the refusal, or
// that it cannot be read as a picture.
std::string UnreadableMessage(const std::string& path);

// Decodes a file unchanged: its channels and depth as stored. An empty Mat
// when there is no path, the file cannot be decoded, or it is refused before
// decoding.
cv::Mat DecodeFile(const std::string& path);

// The EXIF orientation of a JPEG file, 1 to 8; 1 (as stored) when the file
// has none, another format, or a value outside that range.
int ExifOrientation(const std::string& path);

// The picture turned as EXIF orientation `orientation` says, so that it
// stands as a viewer shows it: 2 mirrored, 3 turned half round, 4 flipped, 5
// transposed, 6 turned clockwise, 7 transposed the other way, 8 turned
// anticlockwise. Any other value gives the picture as it is.
cv::Mat Upright(const cv::Mat& picture, int orientation);

// Encodes the image in the format that the path's extension names and puts it
// in place atomically: the bytes go to a new file beside the target, which is
// then renamed over it, so an existing file is either fully replaced or left
// intact. A new file gets the usual permissions (0666 less the umask), a
// replaced one keeps its own; a symbolic link stays and the file it points to
// is replaced, also when it points to no file yet. An existing file that is
// read-only is refused; a replaced one keeps its owner and group where the
// process may set them. The folder is synced after the rename, so the new
// name survives a power cut. Formats that hold only 8 bits (JPEG, BMP, WebP)
// get 16-bit pictures scaled, round(v / 257); floating-point pictures are
// saved only where the format holds them (TIFF) and refused elsewhere.
// Throws SaveError naming the file when no encoder takes the extension or the
// write fails.
void SaveFileAtomic(const std::string& path, const cv::Mat& image);
