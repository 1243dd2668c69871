#pragma once

#include <string>

#include <opencv2/core/mat.hpp>

// Writes a picture as PNG as fast as the format allows: no row filters and
// no compression, for work files that only this process reads back. Takes 8
// or 16 bits per channel with 1, 3 or 4 channels (BGR and BGRA as the image
// library keeps them); decoding the file gives the same samples. False, with
// nothing left behind, for any other picture or when the file cannot be
// written.
bool WriteWorkPng(const std::string& path, const cv::Mat& picture);

// Whether WriteWorkPng takes the picture: not empty, 8 or 16 bits, 1, 3 or 4
// channels.
bool WorkPngHolds(const cv::Mat& picture);
