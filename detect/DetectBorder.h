#pragma once

#include "core/Errors.h"
#include "core/Types.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include <opencv2/core/mat.hpp>

// The binary picture of the search: the picture made grey (a grey picture as
// it is, a colour one by the BGR-to-grey weights with any alpha ignored, 16
// bits per channel first scaled to 8, value / 257 rounded) and thresholded
// against the mean of its 7 x 7 neighbourhood minus 5: 0 for locally dark
// pixels, 255 for the rest. Throws UndecodableSourceError for an empty image
// or one of another depth.
cv::Mat BinaryPicture(const cv::Mat& decoded, const std::string& path);

// The whole border search on the picture file at sourcePath: decodes it
// unchanged, makes the binary picture, writes it as "temp.bmp" into
// workFolder (which must exist) and reads that back into a one-bit bitmap to
// search, as the automatic correction does. Gives the corners in source
// pixels, or empty when there is no border. Throws UndecodableSourceError when
// the picture cannot be decoded, and std::runtime_error when "temp.bmp"
// cannot be read back.
std::optional<Quad> DetectBorder(const std::string& sourcePath,
                                 const std::filesystem::path& workFolder);

// The same search on a picture decoded already; `name` names it in errors.
std::optional<Quad> DetectBorder(const cv::Mat& decoded, const std::string& name,
                                 const std::filesystem::path& workFolder);
