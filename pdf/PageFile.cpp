#include "pdf/PageFile.h"

#include "core/ImageFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

std::string LowerExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

} // namespace

bool IsPdfName(const std::string& path) {
    return LowerExtension(path) == ".pdf";
}

bool IsJpegName(const std::string& path) {
    const std::string extension = LowerExtension(path);
    return extension == ".jpg" || extension == ".jpeg" || extension == ".jpe";
}

void SavePageFile(const std::string& path, const cv::Mat& picture, bool bilevel,
                  const std::string& pictureExtension, const PdfPageOptions& options) {
    SavePageFile(path, picture, bilevel, pictureExtension, options, {});
}

void SavePageFile(const std::string& path, const cv::Mat& picture, bool bilevel,
                  const std::string& pictureExtension, const PdfPageOptions& options,
                  const std::vector<PdfWord>& words) {
    if (IsPdfName(path))
        SavePdf(path, PageImage(picture, bilevel, pictureExtension), options, words);
    else
        SaveFileAtomic(path, picture);
}
