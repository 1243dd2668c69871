#include "ui/OutlineCurves.h"

#include <opencv2/core.hpp>

namespace {

// For each point of the polyline, how far along it lies: 0 at its first
// point, 1 at its last, by length (evenly by count where it has none).
std::vector<double> PlacesAlong(const std::vector<cv::Point2d>& line) {
    std::vector<double> along(line.size(), 0.0);
    for (std::size_t i = 1; i < line.size(); ++i)
        along[i] = along[i - 1] + cv::norm(line[i] - line[i - 1]);
    const double length = along.empty() ? 0 : along.back();
    for (std::size_t i = 0; i < along.size(); ++i)
        along[i] = length > 0 ? along[i] / length
                              : (along.size() > 1 ? double(i) / double(along.size() - 1) : 0);
    return along;
}

} // namespace

cv::Point2d Halfway(const std::vector<cv::Point2d>& line) {
    if (line.empty())
        return {};
    const std::vector<double> along = PlacesAlong(line);
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (along[i] >= 0.5) {
            const double span = along[i] - along[i - 1];
            const double t = span > 0 ? (0.5 - along[i - 1]) / span : 0;
            return line[i - 1] + t * (line[i] - line[i - 1]);
        }
    }
    return line.back();
}

namespace {

// Moves the points of `line` by the share of `by` that their place along it
// gives: all of it at its first point (fromFirst) or at its last.
void Bend(std::vector<cv::Point2d>& line, cv::Point2d by, bool fromFirst) {
    const std::vector<double> along = PlacesAlong(line);
    for (std::size_t i = 0; i < line.size(); ++i)
        line[i] += (fromFirst ? 1 - along[i] : along[i]) * by;
}

void MoveBy(PointF& p, cv::Point2d by) {
    p.x += by.x;
    p.y += by.y;
}

} // namespace

PageEdges MoveCorner(const PageEdges& edges, std::size_t k, cv::Point2d by) {
    PageEdges moved = edges;
    k %= 4;
    MoveBy(moved.corners.corners[k], by);
    Bend(moved.sides[k], by, true);
    Bend(moved.sides[(k + 3) % 4], by, false);
    return moved;
}

PageEdges MoveSide(const PageEdges& edges, std::size_t k, cv::Point2d by) {
    PageEdges moved = edges;
    k %= 4;
    MoveBy(moved.corners.corners[k], by);
    MoveBy(moved.corners.corners[(k + 1) % 4], by);
    for (cv::Point2d& p : moved.sides[k])
        p += by;
    Bend(moved.sides[(k + 3) % 4], by, false);
    Bend(moved.sides[(k + 1) % 4], by, true);
    return moved;
}
