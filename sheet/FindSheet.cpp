#include "sheet/FindSheet.h"

#include "sheet/PaperRegion.h"
#include "sheet/QuadSearch.h"
#include "sheet/SheetChoice.h"
#include "sheet/SheetLines.h"
#include "sheet/SheetPicture.h"
#include "sheet/SheetRefine.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace {

// A picture whose reduced copy is narrower than this holds no sheet that
// could be told from its border.
constexpr int SmallestSide = 32;
// Line segments shorter than this share of the reduced shorter side are
// left out: text and texture are made of them.
constexpr double ShortestSegment = 0.03;
// Colour planes are looked at with their differences doubled: paper and desk
// differ less in colour than in brightness where they differ in both.
constexpr double ColourGain = 2;
// Of the lines in a colour plane, only the heaviest few made of segments at
// least this share of the shorter side take part: colour is noisier than
// brightness, and a desk differs from paper in colour along whole sides.
constexpr double ColourSegment = 0.06;
constexpr std::size_t MostColourLines = 12;
// The best ranked outlines by their edges are judged by their insides too.
constexpr std::size_t Contenders = 12;

// Adds to `lines` (in reduced pixels, `shorter` the reduced picture's shorter
// side) the lines where the colour changes, found on a picture of how far
// each pixel's colour lies from grey, made of the two colour planes.
void AddColourLines(std::vector<SheetLine>& lines, const cv::Mat& redGreen,
                    const cv::Mat& yellowBlue, int reducedWidth, int shorter) {
    cv::Mat chroma, levels;
    cv::magnitude(redGreen, yellowBlue, chroma);
    chroma.convertTo(levels, CV_8U, ColourGain);
    const double scale = static_cast<double>(levels.cols) / reducedWidth;
    std::vector<SheetLine> coloured =
        FindSheetLines(levels, std::max(5.0, ColourSegment * shorter * scale));
    if (coloured.size() > MostColourLines)
        coloured.resize(MostColourLines);
    for (SheetLine& line : coloured)
        line = Rescaled(line, scale);
    AddLines(lines, coloured);
}

} // namespace

std::optional<SheetPicture> SheetSearchPicture(const cv::Mat& picture) {
    if (picture.empty() || picture.dims != 2 || picture.channels() > 4)
        return std::nullopt;
    return std::optional<SheetPicture>(std::in_place, picture, SheetSearchLongSide);
}

std::optional<FoundSheet> LocateSheet(const cv::Mat& picture) {
    const std::optional<SheetPicture> sheet = SheetSearchPicture(picture);
    return sheet ? LocateSheet(*sheet) : std::nullopt;
}

std::optional<FoundSheet> LocateSheet(const SheetPicture& sheet) {
    const cv::Mat& reduced = sheet.Reduced();
    const int shorter = std::min(reduced.cols, reduced.rows);
    if (shorter < SmallestSide)
        return std::nullopt;

    cv::Mat smooth;
    cv::GaussianBlur(reduced, smooth, cv::Size(5, 5), 1.0);
    const double shortest = std::max(10.0, ShortestSegment * shorter);
    std::vector<SheetLine> lines = FindSheetLines(smooth, shortest);
    // The grey plane is the lines' own smoothed picture. Paper may differ from
    // its desk in colour alone: lines are looked for where the colour changes
    // too.
    std::vector<cv::Mat> planes{smooth};
    for (const cv::Mat& colour : sheet.ColourPlanes()) {
        planes.emplace_back();
        cv::GaussianBlur(colour, planes.back(), cv::Size(3, 3), 0.7);
    }
    if (planes.size() == 3)
        AddColourLines(lines, planes[1], planes[2], reduced.cols, shorter);
    const PaperRegions regions(reduced, sheet.ColourPlanes());
    const std::vector<SheetOutline> outlines =
        ConvincingOutlines(lines, planes, Contenders, [&](const SheetOutline& outline) {
            return SurelyPaper(regions.Measure(outline.corners));
        });
    const std::optional<SheetChoice> choice = ChooseSheet(outlines, regions, reduced.size());
    if (!choice)
        return std::nullopt;
    return FoundSheet{InQuadOrder(RefineOutline(sheet, choice->outline)), choice->confidence};
}

std::optional<QuadF> FindSheet(const cv::Mat& picture) {
    const std::optional<FoundSheet> found = LocateSheet(picture);
    if (!found)
        return std::nullopt;
    return found->outline;
}

Corrector::OutlineFinder SheetFinder() {
    return [](const cv::Mat& source, const std::filesystem::path&) { return FindSheet(source); };
}
