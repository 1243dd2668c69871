#include "dewarp/FlattenPage.h"

#include "dewarp/BookPage.h"
#include "dewarp/CoonsMap.h"
#include "dewarp/LineSpacing.h"
#include "dewarp/PageEdges.h"
#include "dewarp/PageSurface.h"
#include "dewarp/TextLines.h"

#include "sheet/SheetPicture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

std::optional<DewarpMode> ParseDewarpMode(std::string_view text) {
    if (text == "auto")
        return DewarpMode::Auto;
    if (text == "on")
        return DewarpMode::On;
    if (text == "off")
        return DewarpMode::Off;
    return std::nullopt;
}

const char* FlattenedByName(FlattenedBy by) {
    switch (by) {
    case FlattenedBy::None:
        return "none";
    case FlattenedBy::Edges:
        return "edges";
    case FlattenedBy::Text:
        return "text";
    case FlattenedBy::EdgesAndText:
        return "edges+text";
    }
    return "none";
}

namespace {

// The lines of text are found on a reduced copy of this long side, where the
// small print of a page still shows as marks a few pixels high.
constexpr int TextLongSide = 1400;

// The page's size from its lengths across and down, the longer side kept as
// `size` has it.
cv::Size TrueSize(cv::Size2d lengths, cv::Size size) {
    if (!(lengths.width > 0 && lengths.height > 0))
        return size;
    const double longer = std::max(size.width, size.height);
    const double ratio = lengths.width / lengths.height;
    if (ratio >= 1)
        return {int(std::lround(longer)), std::max(1, int(std::lround(longer / ratio)))};
    return {std::max(1, int(std::lround(longer * ratio))), int(std::lround(longer))};
}

// How far a side bows from the line between its ends, over that line's length.
double SideBend(const std::vector<cv::Point2d>& side) {
    const cv::Point2d a = side.front(), b = side.back();
    const double length = cv::norm(b - a);
    double bend = 0;
    if (length > 0)
        for (const cv::Point2d& p : side)
            bend = std::max(bend, std::abs((p - a).cross(b - a)) / (length * length));
    return bend;
}

void Remap(const cv::Mat& picture, const PageMap& map, cv::Mat& out) {
    cv::remap(picture, out, map.mapX, map.mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
              cv::Scalar::all(0));
}

// A value of a 32-bit float map at a sub-pixel position, bilinear, clamped
// to the map.
double At(const cv::Mat& map, cv::Point2d p) {
    const double x = std::clamp(p.x, 0.0, map.cols - 1.001),
                 y = std::clamp(p.y, 0.0, map.rows - 1.001);
    const int x0 = int(x), y0 = int(y);
    const double fx = x - x0, fy = y - y0;
    const float* top = map.ptr<float>(y0);
    const float* bottom = map.ptr<float>(y0 + 1);
    return (1 - fy) * ((1 - fx) * top[x0] + fx * top[x0 + 1]) +
           fy * ((1 - fx) * bottom[x0] + fx * bottom[x0 + 1]);
}

// How far lines stray from straight: the median over the lines of the root
// mean square distance of each line's points from the straight line through
// them, over `height`. Infinite for fewer than five lines.
double Crookedness(const std::vector<TextLine>& lines, double height) {
    std::vector<double> spread;
    for (const TextLine& line : lines) {
        cv::Vec4d fit;
        const std::vector<cv::Point2f> points(line.begin(), line.end());
        cv::fitLine(points, fit, cv::DIST_L2, 0, 0.01, 0.01);
        double sum = 0;
        for (const cv::Point2f& p : points) {
            const double off = (p.x - fit[2]) * fit[1] - (p.y - fit[3]) * fit[0];
            sum += off * off;
        }
        spread.push_back(std::sqrt(sum / points.size()));
    }
    if (spread.size() < 5)
        return std::numeric_limits<double>::infinity();
    std::nth_element(spread.begin(), spread.begin() + spread.size() / 2, spread.end());
    return spread[spread.size() / 2] / height;
}

// The lines of text, on the page as its edges flatten it, count as straight
// where they stray from their straight lines by less than this (Crookedness):
// the middles of letters alone stray by about half of it.
constexpr double StraightLines = 0.0011;

// The page's lines of text, found on a small copy of the page as its edges
// flatten it, and its top and bottom edges where they were followed, all in
// source pixels; then the surface fitted to them. Empty where all four edges
// were followed and leave the lines straight, and where the fit fails. A book's
// page is fitted whatever its edges do to its lines: they say nothing of how
// steeply the paper rises from the gutter, which only the surface's depth
// unfolds.
std::optional<PageSurface> SurfaceFromText(const cv::Mat& picture, const PageEdges& edges,
                                           cv::Size size, Gutter gutter) {
    const bool followAll =
        std::all_of(edges.followed.begin(), edges.followed.end(), [](bool f) { return f; });
    const SheetPicture sheet(picture, TextLongSide);
    const double scale = sheet.Scale();
    const cv::Size small(std::max(2, int(std::lround(size.width / scale))),
                         std::max(2, int(std::lround(size.height / scale))));
    const PageMap map = CoonsMap(edges, small);
    cv::Mat reducedX, reducedY;
    map.mapX.convertTo(reducedX, CV_32F, 1 / scale, 0.5 / scale - 0.5);
    map.mapY.convertTo(reducedY, CV_32F, 1 / scale, 0.5 / scale - 0.5);
    cv::Mat flat;
    cv::remap(sheet.Reduced(), flat, reducedX, reducedY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);

    SurfaceClues clues;
    clues.gutter = gutter;
    const bool book = gutter != Gutter::None;
    std::vector<TextLine> lines = FindTextLines(flat);
    // Lines that the edges alone leave straight need no surface: the edges'
    // own map keeps what they tell of the page's proportions.
    const double crooked = Crookedness(lines, small.height);
    if (!book && followAll && crooked < StraightLines)
        return std::nullopt;
    for (TextLine& line : lines) {
        for (cv::Point2d& p : line)
            p = {At(map.mapX, p), At(map.mapY, p)};
        clues.text.push_back(std::move(line));
    }
    if (edges.followed[0])
        clues.top = edges.sides[0];
    if (edges.followed[2])
        clues.bottom = edges.sides[2];
    std::optional<PageSurface> surface =
        FitSurface(edges.corners, edges.picture, FocalLength(edges), size, clues);
    // Where edges were followed, the surface must leave the lines straighter
    // than the edges' own map does.
    const bool followed =
        std::any_of(edges.followed.begin(), edges.followed.end(), [](bool f) { return f; });
    if (surface && !book && followed && !(surface->spread < crooked))
        return std::nullopt;
    return surface;
}

// Flattens the page within `edges`, a book's page when `gutter` says which
// of its sides is the gutter.
FlatPage Flatten(const cv::Mat& picture, PageEdges edges, Gutter gutter, cv::Size size,
                 bool trueSize, DewarpMode mode) {
    FlatPage page;
    try {
        const bool followed =
            std::any_of(edges.followed.begin(), edges.followed.end(), [](bool f) { return f; });
        const bool isBook = gutter != Gutter::None;
        if (followed) {
            page.bend = edges.Bend();
            if (mode == DewarpMode::Auto && page.bend < FlatBend && !isBook)
                return page;
        }
        // A page bent across its width (its top and bottom bowing more than
        // its sides, or its edges hidden) is fitted as a surface to its text
        // and those edges; one bent down its length goes by its edges alone.
        const bool across =
            isBook || std::max(SideBend(edges.sides[0]), SideBend(edges.sides[2])) >=
                          std::max(SideBend(edges.sides[1]), SideBend(edges.sides[3]));
        if (across) {
            if (const std::optional<PageSurface> surface =
                    SurfaceFromText(picture, edges, size, gutter)) {
                const double bend = surface->Bend();
                if (!followed)
                    page.bend = bend;
                if (followed || isBook || mode == DewarpMode::On || bend >= FlatBend) {
                    const cv::Size target =
                        trueSize ? TrueSize(SurfaceLengths(*surface), size) : size;
                    Remap(picture, SurfaceMap(*surface, target), page.picture);
                    page.by = followed ? FlattenedBy::EdgesAndText : FlattenedBy::Text;
                    return page;
                }
                return page;
            }
        }
        if (!followed && !isBook)
            return page;
        // A page bent down its length rises over the plane of its corners by
        // as much as the lens makes of its rows' lengths; where the corners
        // do not tell the lens, the lines of text do.
        if (!across && !CornersTellFocalLength(edges)) {
            const SheetPicture sheet(picture, TextLongSide);
            edges.focal = FocalFromLineSpacing(sheet.Reduced(), sheet.Scale(), edges, size);
        }
        const cv::Size target = trueSize ? TrueSize(EdgeLengths(edges, size), size) : size;
        Remap(picture, CoonsMap(edges, target), page.picture);
        page.by = FlattenedBy::Edges;
    } catch (const cv::Exception&) {
        // The image library declined something about this picture (a type
        // its remap lacks, say): the page goes to the plain transform.
        page = FlatPage{};
    }
    return page;
}

} // namespace

// A book's outline may take in the facing page: from the gutter on, the page
// is the one page's, followed and flattened (or straightened) by its own
// corners.
FlatPage FlattenPage(const cv::Mat& picture, const QuadF& quad, cv::Size size, bool trueSize,
                     DewarpMode mode, const SheetPicture* reduced) {
    if (mode == DewarpMode::Off || picture.empty() || size.width < 2 || size.height < 2)
        return {};
    try {
        const BookPage book = FindGutter(picture, quad);
        std::optional<PageEdges> edges = FollowEdges(picture, book.quad, reduced);
        if (!edges)
            return {};
        return Flatten(picture, std::move(*edges), book.gutter, size, trueSize, mode);
    } catch (const cv::Exception&) {
        return {};
    }
}

// Edges a person shaped stand for the page, unless they take in a book's
// facing page: then the one page is followed from the gutter as above.
FlatPage FlattenPage(const cv::Mat& picture, const PageEdges& edges, cv::Size size, bool trueSize,
                     DewarpMode mode) {
    if (mode == DewarpMode::Off || picture.empty() || size.width < 2 || size.height < 2)
        return {};
    try {
        const BookPage book = FindGutter(picture, edges.corners);
        if (book.gutter == Gutter::None)
            return Flatten(picture, edges, Gutter::None, size, trueSize, mode);
        std::optional<PageEdges> page = FollowEdges(picture, book.quad);
        if (!page)
            return {};
        return Flatten(picture, std::move(*page), book.gutter, size, trueSize, mode);
    } catch (const cv::Exception&) {
        return {};
    }
}
