// The sheet finder on arbitrary small pictures of any depth and channel
// count, NaN and infinities in floating ones included: it never throws, and
// an outline it gives has finite corners in Quad order (going clockwise on
// the screen, the top side first: the side that points most to the right),
// the same each time for the same picture, and the same when the picture is
// handed over as a view into a larger one.

#include "core/Types.h"
#include "fuzz/Check.h"
#include "fuzz/FuzzBytes.h"
#include "fuzz/FuzzPictures.h"
#include "sheet/FindSheet.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>

namespace {

std::optional<QuadF> Find(const cv::Mat& picture) {
    try {
        return FindSheet(picture);
    } catch (...) {
        Check(false, "FindSheet throws nothing");
    }
    return std::nullopt;
}

void CheckOutline(const QuadF& quad) {
    for (const PointF& p : quad.corners)
        Check(std::isfinite(p.x) && std::isfinite(p.y), "the corners are finite");
    double twiceArea = 0;
    double mostRightward = -2;
    std::size_t rightmostSide = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const PointF& a = quad.corners[k];
        const PointF& b = quad.corners[(k + 1) % 4];
        twiceArea += a.x * b.y - b.x * a.y;
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const double rightward = length > 0 ? (b.x - a.x) / length : 0;
        if (rightward > mostRightward) {
            mostRightward = rightward;
            rightmostSide = k;
        }
    }
    // With y growing downwards a clockwise outline has a positive sum.
    Check(twiceArea >= 0, "the corners go round clockwise");
    Check(rightmostSide == 0, "the top side, from top-left to top-right, points most rightwards");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    cv::setNumThreads(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzBytes in(data, size);
    const cv::Mat picture = FuzzPicture(in, 64);
    const std::optional<QuadF> found = Find(picture);
    if (found)
        CheckOutline(*found);
    Check(Find(picture) == found, "the same picture gives the same outline");

    // The same pixels as a region of a larger picture: rows no longer
    // follow each other in memory.
    cv::Mat frame(picture.rows + 2, picture.cols + 3, picture.type(), cv::Scalar::all(0));
    cv::Mat view = frame(cv::Rect(1, 1, picture.cols, picture.rows));
    picture.copyTo(view);
    Check(Find(view) == found, "a view into a larger picture gives the same outline");
    return 0;
}
