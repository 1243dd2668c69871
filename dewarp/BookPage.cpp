#include "dewarp/BookPage.h"

#include "dewarp/TextLines.h"

#include "sheet/SheetPicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include <opencv2/imgproc.hpp>

namespace {

// The page is looked at straightened by its corners to this width, wide
// enough for small print to show as lines of text.
constexpr int LookWidth = 560;

// Rows of the page are taken in this many bands; the gutter must show in
// nearly all of them.
constexpr int Bands = 14;

// The gutter lies at least this far inside the outline's side (a fraction of
// the page's width), where the paper's own edge is not, and at most this far.
constexpr double NearestGutter = 0.04, FarthestGutter = 0.48;

// The straightening of the outline, page pixels of a page `size` large to
// source pixels.
cv::Matx33d PageToSource(const QuadF& quad, cv::Size size) {
    const float w = float(size.width), h = float(size.height);
    const std::array<cv::Point2f, 4> page{cv::Point2f{0, 0}, cv::Point2f{w, 0}, cv::Point2f{w, h},
                                          cv::Point2f{0, h}};
    std::array<cv::Point2f, 4> source;
    for (std::size_t k = 0; k < 4; ++k)
        source[k] = {float(quad.corners[k].x), float(quad.corners[k].y)};
    return cv::Matx33d(cv::getPerspectiveTransform(page.data(), source.data()));
}

cv::Point2d Apply(const cv::Matx33d& h, cv::Point2d p) {
    const cv::Vec3d q = h * cv::Vec3d(p.x, p.y, 1);
    return {q[0] / q[2], q[1] / q[2]};
}

// Where one band of the page, by the brightness of its paper (`paper`, the
// page with its print closed over), steps most sharply between columns `from`
// and `to`: the column and the step's size in grey levels. A step that is
// the flank of a dark valley moves to the valley's floor.
struct Step {
    double column = 0;
    double size = 0;
};

Step SharpestStep(const std::vector<double>& profile, int from, int to, int reach) {
    Step best;
    const int n = int(profile.size());
    for (int x = std::max(from, 4 * reach); x <= std::min(to, n - 1 - 4 * reach); ++x) {
        const double step = std::abs(profile[x + reach] - profile[x - reach]);
        // Sharp, not the slow shading of a curl: most of the change over a
        // wide span happens within the narrow one.
        const double wide = std::abs(profile[x + 4 * reach] - profile[x - 4 * reach]);
        if (step > best.size && step > 0.6 * wide)
            best = {double(x), step};
    }
    if (best.size <= 0)
        return best;
    const int x = int(best.column);
    int floor = x;
    for (int k = std::max(0, x - 3 * reach); k <= std::min(n - 1, x + 3 * reach); ++k)
        if (profile[k] < profile[floor])
            floor = k;
    const double left = profile[std::max(0, floor - 3 * reach)],
                 right = profile[std::min(n - 1, floor + 3 * reach)];
    if (profile[floor] < std::min(left, right) - 0.5 * best.size)
        best.column = floor;
    return best;
}

} // namespace

BookPage FindGutter(const cv::Mat& picture, const QuadF& quad) {
    BookPage book{quad, Gutter::None};
    if (picture.empty() || picture.channels() > 4)
        return book;
    for (const PointF& c : quad.corners)
        if (!std::isfinite(c.x) || !std::isfinite(c.y))
            return book;
    const auto length = [&](int a, int b) {
        return std::hypot(quad.corners[a].x - quad.corners[b].x,
                          quad.corners[a].y - quad.corners[b].y);
    };
    const double across = 0.5 * (length(0, 1) + length(3, 2)),
                 down = 0.5 * (length(1, 2) + length(0, 3));
    if (!(across > 32 && down > 32))
        return book;
    try {
        const cv::Size size(LookWidth, std::clamp(int(std::lround(LookWidth * down / across)),
                                                  LookWidth / 4, LookWidth * 4));
        const SheetPicture sheet(picture, std::max(size.width, size.height));
        const double scale = sheet.Scale();
        // Source to reduced pixels, then the page.
        const cv::Matx33d toReduced(1 / scale, 0, 0.5 / scale - 0.5, 0, 1 / scale,
                                    0.5 / scale - 0.5, 0, 0, 1);
        const cv::Matx33d toSource = PageToSource(quad, size);
        cv::Mat page;
        cv::warpPerspective(sheet.Reduced(), page, cv::Mat(toReduced * toSource), size,
                            cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);

        // The text block's sides, from the lines of text: the gutter lies
        // beyond one of them, and no line crosses it.
        const std::vector<TextLine> lines = FindTextLines(page);
        if (lines.size() < 5)
            return book;
        std::vector<double> starts, ends;
        for (const TextLine& line : lines)
            starts.push_back(line.front().x), ends.push_back(line.back().x);
        std::sort(starts.begin(), starts.end());
        std::sort(ends.begin(), ends.end());
        const double textLeft = starts.front(), textRight = ends.back();

        // The paper's brightness without its print.
        const int close = std::max(5, (size.width / 60) | 1);
        cv::Mat paper;
        cv::morphologyEx(page, paper, cv::MORPH_CLOSE,
                         cv::getStructuringElement(cv::MORPH_RECT, {close, close}));
        const int reach = std::max(2, size.width / 150);

        for (const Gutter side : {Gutter::Left, Gutter::Right}) {
            // Columns counted from the side looked at.
            const bool left = side == Gutter::Left;
            const double textEdge = left ? textLeft : size.width - 1 - textRight;
            const int from = int(NearestGutter * size.width),
                      to = int(std::min(FarthestGutter * size.width, textEdge - 2.0 * reach));
            if (to <= from)
                continue;
            std::vector<double> threshold;
            std::vector<cv::Point2d> found; // (column from the side, row)
            for (int band = 0; band < Bands; ++band) {
                const int top = int(size.height * (0.08 + 0.84 * band / Bands)),
                          bottom = int(size.height * (0.08 + 0.84 * (band + 1) / Bands));
                cv::Mat mean;
                cv::reduce(paper.rowRange(top, bottom), mean, 0, cv::REDUCE_AVG, CV_64F);
                std::vector<double> profile(size.width);
                for (int x = 0; x < size.width; ++x)
                    profile[x] = mean.at<double>(0, left ? x : size.width - 1 - x);
                const Step step = SharpestStep(profile, from, to, reach);
                // A clear step against the paper's own brightness.
                const double bright = *std::max_element(profile.begin(), profile.end());
                if (step.size > std::max(12.0, 0.08 * bright))
                    found.push_back({step.column, 0.5 * (top + bottom)});
            }
            if (found.size() < Bands - 2)
                continue;
            // One straight line through them, column = a + b row.
            cv::Vec4f fit;
            std::vector<cv::Point2f> points;
            for (const cv::Point2d& p : found)
                points.push_back({float(p.y), float(p.x)});
            cv::fitLine(points, fit, cv::DIST_HUBER, 0, 0.01, 0.01);
            if (std::abs(fit[0]) < 0.5)
                continue;
            const double b = fit[1] / fit[0], a = fit[3] - b * fit[2];
            int near = 0;
            for (const cv::Point2d& p : found)
                near += std::abs(a + b * p.y - p.x) < 0.012 * size.width;
            if (near < Bands - 3)
                continue;
            const double atTop = a, atBottom = a + b * size.height;
            // No line of text crosses the gutter.
            bool crossed = false;
            for (const TextLine& line : lines) {
                const double y = line[line.size() / 2].y;
                const double g = a + b * y;
                const double x = left ? g : size.width - 1 - g;
                crossed |= line.front().x < x && line.back().x > x;
            }
            if (crossed || std::min(atTop, atBottom) < 0.5 * NearestGutter * size.width)
                continue;
            const auto column = [&](double g) { return left ? g : size.width - 1 - g; };
            const cv::Point2d top = Apply(toSource, {column(atTop), 0}),
                              bottom = Apply(toSource, {column(atBottom), double(size.height)});
            if (left) {
                book.quad.corners[0] = {top.x, top.y};
                book.quad.corners[3] = {bottom.x, bottom.y};
            } else {
                book.quad.corners[1] = {top.x, top.y};
                book.quad.corners[2] = {bottom.x, bottom.y};
            }
            book.gutter = side;
            return book;
        }
    } catch (const cv::Exception&) {
        book = BookPage{quad, Gutter::None};
    }
    return book;
}
