#pragma once

#include <string>

#include <opencv2/core/types.hpp>

// A word where it shows on a page picture: what OCR reads there and what a
// PDF's text layer lays over it.
struct PageWord {
    std::string text; // UTF-8
    cv::Rect box;     // in the page picture's pixels, y down from its top left
};
