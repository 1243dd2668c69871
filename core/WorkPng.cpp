#include "core/WorkPng.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <png.h>
#include <unistd.h>

namespace {

// libpng reports failures by a long jump back to the writer; its warnings
// are of no use for a file that only we read.
void Quiet(png_structp, png_const_charp) {
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The part of the writer that may jump: nothing in it owns a resource whose
// destructor the jump would skip.
bool WriteRows(png_structp png, png_infop info, std::FILE* file, const cv::Mat& picture,
               png_bytep* rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    const int channels = picture.channels();
    const int colour = channels == 1   ? PNG_COLOR_TYPE_GRAY
                       : channels == 3 ? PNG_COLOR_TYPE_RGB
                                       : PNG_COLOR_TYPE_RGB_ALPHA;
    const int depth = picture.depth() == CV_16U ? 16 : 8;
    png_set_IHDR(png, info, png_uint_32(picture.cols), png_uint_32(picture.rows), depth, colour,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 0);
    png_write_info(png, info);
    if (channels >= 3)
        png_set_bgr(png);
    if (depth == 16)
        png_set_swap(png); // PNG holds 16-bit samples big-endian
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool WorkPngHolds(const cv::Mat& picture) {
    const int channels = picture.channels();
    return !picture.empty() && (picture.depth() == CV_8U || picture.depth() == CV_16U) &&
           (channels == 1 || channels == 3 || channels == 4);
}

bool WriteWorkPng(const std::string& path, const cv::Mat& picture) {
    if (!WorkPngHolds(picture))
        return false;

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, Quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows(std::size_t(picture.rows));
    for (int y = 0; y < picture.rows; ++y)
        rows[std::size_t(y)] = const_cast<png_bytep>(picture.ptr<png_byte>(y));
    const bool written = info && WriteRows(png, info, file.get(), picture, rows.data());
    png_destroy_write_struct(&png, &info);
    const bool closed = std::fclose(file.release()) == 0;
    if (written && closed)
        return true;
    unlink(path.c_str());
    return false;
}
