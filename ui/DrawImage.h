#pragma once

#include <cstdint>

#include <opencv2/core/mat.hpp>

class QPainter;

// A rectangle as the image area's drawing calls take it: right and bottom lie
// just outside the shape, so its width is right - left and its height
// bottom - top.
struct TRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// Paints Image on the painter's device with its top-left corner at the
// rectangle's top-left corner: at its own size when Stretch is false (right
// and bottom are not read), or scaled to fill the rectangle when Stretch is
// true. Scaling drops or repeats whole pixels and never blends them.
//
// A negative width or height (right < left, bottom < top) mirrors the picture
// along that axis into the pixels from right up to left (from bottom up to
// top): the picture's first column lands on left - 1, reaching left of the
// rectangle's left edge, as a mirrored stretch does on other platforms.
//
// Grey or colour is told from the channel count, since a cv::Mat records no
// colour model: one channel is grey (byte i shows as (i, i, i)), three
// (blue, green, red) or four (the fourth byte has no effect) are colour. The
// picture is refused, with false and nothing painted, in this order: no pixels
// (an empty Mat); neither grey nor colour (2 channels, or more than 4); a
// depth other than 8 or 16 bits per channel (16-bit pictures are shown scaled
// to 8 bits). One channel always reads as grey, so a one-channel picture is
// never refused for not being grey.
//
// True when something was painted: a picture that was not refused, into a
// rectangle with a width and a height other than 0 when stretching; what the
// painter's clipping cuts off still counts as painted. The painter's state is
// left as it was.
bool DrawImage(QPainter& painter, const cv::Mat& Image, const TRect& rect, bool Stretch);
