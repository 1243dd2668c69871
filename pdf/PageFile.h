#pragma once

#include "pdf/PdfDocument.h"

#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

// A name whose extension is ".pdf", in any case.
bool IsPdfName(const std::string& path);

// A JPEG name: ".jpg", ".jpeg" or ".jpe", in any case.
bool IsJpegName(const std::string& path);

// Saves a straightened page under `path`, atomically: a PDF name gets a PDF of
// the one page, its picture stored as PageImage stores a page that would be
// saved as a file named with `pictureExtension`; any other name the picture
// in the format of its extension, as SaveFileAtomic writes it. Throws
// SaveError naming the file when the save fails.
void SavePageFile(const std::string& path, const cv::Mat& picture, bool bilevel,
                  const std::string& pictureExtension, const PdfPageOptions& options);
// The same with a text layer of `words` (in the picture's pixels) for a PDF;
// other formats have none and ignore them.
void SavePageFile(const std::string& path, const cv::Mat& picture, bool bilevel,
                  const std::string& pictureExtension, const PdfPageOptions& options,
                  const std::vector<PageWord>& words);
