/*
 * Builds the rectification from image library calls alone: the corners map onto an axis-aligned
 * box whose far corner is the quad's bottom-right point, and the source is warped at its own size.
 */
#include "tests/support/DirectWarp.h"

#include <algorithm>
#include <vector>

#include <opencv2/imgproc.hpp>

cv::Mat WarpDirectly(const cv::Mat& source, const Quad& quad) {
    const TPoint br = quad.BottomRight();
    std::vector<cv::Point2f> from,
        to{{0, 0}, {float(br.x), 0}, {float(br.x), float(br.y)}, {0, float(br.y)}};
    for (const TPoint& p : quad.corners)
        from.emplace_back(float(p.x), float(p.y));
    cv::Mat m32;
    cv::getPerspectiveTransform(from, to).convertTo(m32, CV_32F);
    cv::Mat warped;
    cv::warpPerspective(source, warped, m32, source.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                        cv::Scalar::all(0));
    // Clamping keeps the cut inside the warped picture; e.g. a bottom-right of (500, 100) on a
    // 400-wide source gives a 400 by 100 region.
    return warped(cv::Rect(0, 0, std::min(br.x, warped.cols), std::min(br.y, warped.rows)));
}
