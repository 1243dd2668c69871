#include "dewarp/FlattenPage.h"

#include "dewarp/CoonsMap.h"
#include "dewarp/PageEdges.h"

#include <algorithm>
#include <cmath>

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

// The page's size from the lengths of its edges in the flat plane, the longer
// side kept as `size` has it.
cv::Size TrueSize(const PageEdges& edges, cv::Size size) {
    const cv::Size2d lengths = EdgeLengths(edges, size);
    if (!(lengths.width > 0 && lengths.height > 0))
        return size;
    const double longer = std::max(size.width, size.height);
    const double ratio = lengths.width / lengths.height;
    if (ratio >= 1)
        return {int(std::lround(longer)), std::max(1, int(std::lround(longer / ratio)))};
    return {std::max(1, int(std::lround(longer * ratio))), int(std::lround(longer))};
}

} // namespace

FlatPage FlattenPage(const cv::Mat& picture, const QuadF& quad, cv::Size size, bool trueSize,
                     DewarpMode mode) {
    FlatPage page;
    if (mode == DewarpMode::Off || picture.empty() || size.width < 2 || size.height < 2)
        return page;
    try {
        const std::optional<PageEdges> edges = FollowEdges(picture, quad);
        if (!edges ||
            std::none_of(edges->followed.begin(), edges->followed.end(), [](bool f) { return f; }))
            return page;
        page.bend = edges->Bend();
        if (mode == DewarpMode::Auto && page.bend < FlatBend)
            return page;
        const cv::Size target = trueSize ? TrueSize(*edges, size) : size;
        const PageMap map = CoonsMap(*edges, target);
        cv::remap(picture, page.picture, map.mapX, map.mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                  cv::Scalar::all(0));
        page.by = FlattenedBy::Edges;
    } catch (const cv::Exception&) {
        // The image library declined something about this picture (a type
        // its remap lacks, say): the page goes to the plain transform.
        page = FlatPage{};
    }
    return page;
}
