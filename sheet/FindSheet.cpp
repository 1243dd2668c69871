#include "sheet/FindSheet.h"

#include "sheet/QuadSearch.h"
#include "sheet/SheetLines.h"
#include "sheet/SheetPicture.h"
#include "sheet/SheetRefine.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace {

// The search runs on a copy whose longer side is about this long: enough for
// a sheet's sides to be long straight lines, small enough to be quick.
constexpr int ReducedLongSide = 1000;
// A picture whose reduced copy is narrower than this holds no sheet that
// could be told from its border.
constexpr int SmallestSide = 32;
// Line segments shorter than this share of the reduced shorter side are
// left out: text and texture are made of them.
constexpr double ShortestSegment = 0.03;

} // namespace

std::optional<QuadF> FindSheet(const cv::Mat& picture) {
    if (picture.empty() || picture.dims != 2 || picture.channels() > 4)
        return std::nullopt;
    const SheetPicture sheet(picture, ReducedLongSide);
    const cv::Mat& reduced = sheet.Reduced();
    const int shorter = std::min(reduced.cols, reduced.rows);
    if (shorter < SmallestSide)
        return std::nullopt;

    cv::Mat smooth;
    cv::GaussianBlur(reduced, smooth, cv::Size(5, 5), 1.0);
    const std::vector<SheetLine> lines =
        FindSheetLines(smooth, std::max(10.0, ShortestSegment * shorter));
    // The grey plane is the lines' own smoothed picture.
    std::vector<cv::Mat> planes(sheet.ReducedPlanes().size());
    smooth.convertTo(planes[0], CV_32F);
    for (std::size_t k = 1; k < planes.size(); ++k)
        cv::GaussianBlur(sheet.ReducedPlanes()[k], planes[k], cv::Size(3, 3), 0.7);
    const std::optional<SheetOutline> outline = ChooseOutline(lines, planes);
    if (!outline)
        return std::nullopt;
    return InQuadOrder(RefineOutline(sheet, *outline));
}

Corrector::OutlineFinder SheetFinder() {
    return [](const cv::Mat& source, const std::filesystem::path&) { return FindSheet(source); };
}
