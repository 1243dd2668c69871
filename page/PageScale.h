#pragma once

#include <algorithm>
#include <cmath>

#include <opencv2/core/types.hpp>

// The resolution of a straightened page, taken from its size: the filters
// assume a page of about A4, so the shorter side stands for 210 mm. Sizes of
// windows and of specks are given in millimetres of paper and turned into
// pixels here.
struct PageScale {
    static constexpr double ShorterSideMm = 210;

    explicit PageScale(cv::Size page)
        : pixelsPerMm(std::max(1, std::min(page.width, page.height)) / ShorterSideMm) {}

    // A length on paper in pixels, at least `least`.
    int Pixels(double mm, int least = 1) const {
        return std::max(least, static_cast<int>(std::lround(mm * pixelsPerMm)));
    }
    // An area on paper in pixels.
    double Area(double squareMm) const { return squareMm * pixelsPerMm * pixelsPerMm; }

    double pixelsPerMm;
};

// The odd window size nearest to `size`, at least 1.
inline int OddWindow(double size) {
    return 2 * std::max(0, static_cast<int>(std::lround((size - 1) / 2))) + 1;
}
