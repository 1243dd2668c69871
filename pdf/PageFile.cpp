#include "pdf/PageFile.h"

#include "core/ImageFile.h"

bool IsPdfName(const std::string& path) {
    return LowerCaseExtension(path) == ".pdf";
}

bool IsJpegName(const std::string& path) {
    const std::string extension = LowerCaseExtension(path);
    return extension == ".jpg" || extension == ".jpeg" || extension == ".jpe";
}

void SavePageFile(const std::string& path, const cv::Mat& picture, bool bilevel,
                  const std::string& pictureExtension, const PdfPageOptions& options) {
    SavePageFile(path, picture, bilevel, pictureExtension, options, {});
}

void SavePageFile(const std::string& path, const cv::Mat& picture, bool bilevel,
                  const std::string& pictureExtension, const PdfPageOptions& options,
                  const std::vector<PageWord>& words) {
    if (IsPdfName(path))
        SavePdf(path, PageImage(picture, bilevel, pictureExtension), options, words);
    else
        SaveFileAtomic(path, picture);
}
