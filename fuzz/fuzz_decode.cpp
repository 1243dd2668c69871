// Arbitrary bytes through our loader: written to a file, decoded with
// DecodeFile, its EXIF orientation read and the picture turned upright. A
// decoded picture is a two-dimensional image of one to four channels, the
// same when decoded again, and never beyond our pixel limit when its header
// told a size, so that no header lets a larger picture past the check.
// The orientation lies in 1 to 8 and turning swaps the sides exactly for 5
// to 8. Small 8- and 16-bit pictures also go on to the border search's
// binary picture, which is 0 and 255 only.
// The later frames of a multi-page TIFF (up to the fourth) are within the
// limit too.
//
// Our limit (ZARQUENT_MAX_PIXELS) is set to 1024 x 1024 unless the
// environment gives one. The image library's own limit for the formats
// whose header we do not read, OPENCV_IO_MAX_IMAGE_PIXELS, is read as the
// library loads, so only the environment can set it: scripts/fuzz.sh sets it
// to 4096 x 4096, above ours, so that a header that misleads our check shows
// while a picture bomb costs at most a few hundred megabytes.

#include "core/Errors.h"
#include "core/ImageFile.h"
#include "core/PictureHeader.h"
#include "detect/DetectBorder.h"
#include "fuzz/Check.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>

namespace {

const std::string& InputFile() {
    static const TempDir folder;
    static const std::string path = folder.File("input");
    return path;
}

bool SameMat(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type())
        return false;
    if (a.empty())
        return true;
    // Compared bytewise: NaN samples are equal to themselves here.
    const std::size_t rowBytes = static_cast<std::size_t>(a.cols) * a.elemSize();
    for (int y = 0; y < a.rows; ++y) {
        if (std::memcmp(a.ptr(y), b.ptr(y), rowBytes) != 0)
            return false;
    }
    return true;
}

void CheckBinary(const cv::Mat& decoded) {
    if (decoded.total() > 64 * 64)
        return;
    cv::Mat binary;
    try {
        binary = BinaryPicture(decoded, "input");
    } catch (const UndecodableSourceError&) {
        Check(decoded.depth() != CV_8U && decoded.depth() != CV_16U,
              "BinaryPicture takes 8 and 16 bits");
        return;
    }
    Check(binary.type() == CV_8UC1 && binary.size() == decoded.size(),
          "the binary picture is one 8-bit channel of the picture's size");
    const int light = cv::countNonZero(binary == 255);
    const int dark = cv::countNonZero(binary == 0);
    Check(static_cast<std::size_t>(light + dark) == binary.total(),
          "the binary picture holds 0 and 255 only");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    cv::setNumThreads(1);
    setenv("ZARQUENT_MAX_PIXELS", "1048576", 0);
    InputFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = InputFile();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Check(file != nullptr, "the input file can be written");
    Check(std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0,
          "the input file can be written");

    // Every later frame of a multi-page file is held to the limit as well.
    const std::size_t frames = FrameCount(path);
    Check(frames >= 1, "a file has a frame at least");
    for (std::size_t frame = 1; frame < std::min<std::size_t>(frames, 4); ++frame) {
        const cv::Mat later = DecodeFrame(path, frame);
        Check(later.total() <= MaxPixelsOrDefault(), "a later frame is within the pixel limit");
    }

    const cv::Mat decoded = DecodeFile(path);
    const int orientation = ExifOrientation(path);
    Check(orientation >= 1 && orientation <= 8, "the orientation lies in 1 to 8");
    if (decoded.empty())
        return 0;
    Check(decoded.dims == 2 && decoded.rows >= 1 && decoded.cols >= 1,
          "a decoded picture is two-dimensional and not empty");
    Check(decoded.channels() >= 1 && decoded.channels() <= 4,
          "a decoded picture has one to four channels");
    Check(SameMat(DecodeFile(path), decoded), "the same file decodes to the same picture");
    if (HeaderSize(path)) {
        Check(decoded.total() <= MaxPixelsOrDefault(),
              "a picture whose header was read is within the pixel limit");
    }

    if (decoded.total() <= 256 * 256) {
        const cv::Mat upright = Upright(decoded, orientation);
        const bool swapped = orientation >= 5;
        Check(upright.rows == (swapped ? decoded.cols : decoded.rows) &&
                  upright.cols == (swapped ? decoded.rows : decoded.cols) &&
                  upright.type() == decoded.type(),
              "turning upright swaps the sides exactly for 5 to 8");
    }
    CheckBinary(decoded);
    return 0;
}
