/*
 * Turns a decoded picture into 8-bit grey, thresholds it locally to 0 and 255, and passes it to
 * the corner search by writing it as a BMP into the work folder and reading that back with
 * TBitmap, so the search sees the picture as that file round trip leaves it.
 */
#include "detect/DetectBorder.h"

#include "detect/BorderSearch.h"
#include "detect/CandidateLine.h"
#include "core/ImageFile.h"
#include "detect/TBitmap.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

cv::Mat Grey(const cv::Mat& decoded, const std::string& path) {
    cv::Mat eightBit;
    switch (decoded.depth()) {
    case CV_8U:
        eightBit = decoded;
        break;
    case CV_16U:
        // Scaling by 1/257 maps 65535 to 255 and 257 to 1; convertTo rounds the quotient.
        decoded.convertTo(eightBit, CV_8U, 1.0 / 257);
        break;
    default:
        throw UndecodableSourceError(path);
    }
    cv::Mat grey;
    switch (eightBit.channels()) {
    case 1:
        // Cloned because the threshold below works in place and, for an 8-bit picture, eightBit
        // shares the caller's pixels; without the copy the caller's image would be overwritten.
        grey = eightBit.clone();
        break;
    case 2:
        // Of two channels only the first is kept; the second plays no part.
        cv::extractChannel(eightBit, grey, 0);
        break;
    case 3:
        cv::cvtColor(eightBit, grey, cv::COLOR_BGR2GRAY);
        break;
    case 4:
        cv::cvtColor(eightBit, grey, cv::COLOR_BGRA2GRAY);
        break;
    default:
        throw UndecodableSourceError(path);
    }
    return grey;
}

} // namespace

cv::Mat BinaryPicture(const cv::Mat& decoded, const std::string& path) {
    if (decoded.empty())
        throw UndecodableSourceError(path);
    cv::Mat grey = Grey(decoded, path);
    cv::adaptiveThreshold(grey, grey, ThresholdMaximum, cv::ADAPTIVE_THRESH_MEAN_C,
                          cv::THRESH_BINARY, ThresholdBlockSize, ThresholdConstant);
    return grey;
}

std::optional<Quad> DetectBorder(const std::string& sourcePath,
                                 const std::filesystem::path& workFolder) {
    return DetectBorder(DecodeFile(sourcePath), sourcePath, workFolder);
}

std::optional<Quad> DetectBorder(const cv::Mat& decoded, const std::string& name,
                                 const std::filesystem::path& workFolder) {
    const cv::Mat binary = BinaryPicture(decoded, name);
    // The name is fixed, so each call replaces the file that the previous call wrote in this
    // folder.
    const std::string workFile = (workFolder / "temp.bmp").string();
    // Whether the write worked is not asked: the read that follows tells.
    cv::imwrite(workFile, binary);
    TBitmap bitmap;
    bitmap.LoadFromFile(workFile);
    return FindBorderCorners(bitmap);
}
