#include "dewarp/LineSpacing.h"

#include "dewarp/CoonsMap.h"
#include "dewarp/TextLines.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <opencv2/imgproc.hpp>

namespace {

// The lenses tried, as fractions of the photo's longer side: from a wide
// phone lens to a short telephoto.
constexpr double ShortestLens = 0.55, LongestLens = 1.6;
constexpr int Lenses = 12;
// The lens taken where the lines do not tell it (FocalLength's guess), and how
// much evener than under it the lines must lie for theirs to be taken.
constexpr double WideLens = 0.75, ClearlyEvener = 0.85;
// Reduced pixels between lines below which their spacing tells nothing.
constexpr double FinestGap = 14;

// The page is flattened this many reduced pixels high for the lines.
constexpr int LookHeight = 900;

double Median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

} // namespace

double SpacingUnevenness(std::vector<double> heights) {
    const double none = std::numeric_limits<double>::infinity();
    if (heights.size() < 9)
        return none;
    std::sort(heights.begin(), heights.end());
    std::vector<double> gaps;
    for (std::size_t i = 1; i < heights.size(); ++i)
        gaps.push_back(heights[i] - heights[i - 1]);
    const double typical = Median(gaps);
    if (!(typical > 0))
        return none;
    double sum = 0;
    int counted = 0;
    std::vector<double> run;
    const auto close = [&] {
        if (run.size() >= 4) {
            double mean = 0;
            for (double g : run)
                mean += g / run.size();
            for (double g : run)
                sum += (g - mean) * (g - mean) / (mean * mean);
            counted += int(run.size());
        }
        run.clear();
    };
    for (double g : gaps) {
        if (g > 1.8 * typical || g < 0.4 * typical) {
            close();
            continue;
        }
        if (!run.empty() && std::abs(g - run.back()) > 0.125 * run.back())
            close();
        run.push_back(g);
    }
    close();
    return counted >= 8 ? sum / counted : none;
}

double FocalFromLineSpacing(const cv::Mat& reduced, double scale, PageEdges edges,
                            cv::Size size) {
    if (reduced.empty() || !(scale > 0) || size.width < 2 || size.height < 2)
        return 0;
    const double longer = std::max(edges.picture.width, edges.picture.height);
    const double shrink = std::min(1.0, LookHeight / double(size.height));
    const cv::Size small(std::max(2, int(std::lround(size.width * shrink))),
                         std::max(2, int(std::lround(size.height * shrink))));
    std::vector<double> lenses(Lenses), scores(Lenses);
    for (int k = 0; k < Lenses; ++k) {
        lenses[k] = longer * (ShortestLens + (LongestLens - ShortestLens) * k / (Lenses - 1));
        edges.focal = lenses[k];
        const PageMap map = CoonsMap(edges, small);
        cv::Mat mapX, mapY, flat;
        map.mapX.convertTo(mapX, CV_32F, 1 / scale, 0.5 / scale - 0.5);
        map.mapY.convertTo(mapY, CV_32F, 1 / scale, 0.5 / scale - 0.5);
        cv::remap(reduced, flat, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        std::vector<double> heights;
        for (const TextLine& line : FindTextLines(flat)) {
            std::vector<double> ys;
            for (const cv::Point2d& p : line)
                ys.push_back(p.y);
            heights.push_back(Median(ys));
        }
        scores[k] = SpacingUnevenness(heights);
        if (!std::isfinite(scores[k]))
            return 0;
        // Lines a few pixels apart are placed too coarsely for their gaps'
        // changes to tell anything.
        if (k == 0) {
            std::sort(heights.begin(), heights.end());
            std::vector<double> gaps;
            for (std::size_t i = 1; i < heights.size(); ++i)
                gaps.push_back(heights[i] - heights[i - 1]);
            if (Median(gaps) < FinestGap)
                return 0;
        }
    }
    // The lines must clearly prefer their lens to a phone's wide one, the
    // guess without them; noise alone moves the least a little.
    const std::size_t best = std::size_t(std::min_element(scores.begin(), scores.end()) - scores.begin());
    const std::size_t guess = std::size_t(std::lround((WideLens - ShortestLens) /
                                                      (LongestLens - ShortestLens) * (Lenses - 1)));
    return scores[best] < ClearlyEvener * scores[guess] ? lenses[best] : 0;
}
