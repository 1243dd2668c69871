/*
 * Tells PDF and JPEG file names apart by their lower-cased extension alone, ignoring the file's
 * contents.
 */
#include "pdf/PageFile.h"

#include "core/ImageFile.h"

bool IsPdfName(const std::string& path) {
    return LowerCaseExtension(path) == ".pdf";
}

bool IsJpegName(const std::string& path) {
    const std::string extension = LowerCaseExtension(path);
    return extension == ".jpg" || extension == ".jpeg" || extension == ".jpe";
}
