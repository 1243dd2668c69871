#include "sheet/FindSheet.h"

std::optional<QuadF> FindSheet(const cv::Mat& picture) {
    (void)picture;
    return std::nullopt;
}
