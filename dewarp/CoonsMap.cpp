#include "dewarp/CoonsMap.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace {

// The perspective transform that takes the edges' corners to the page's.
cv::Matx33d ToPage(const PageEdges& edges, cv::Size size) {
    std::array<cv::Point2f, 4> from;
    for (std::size_t k = 0; k < 4; ++k)
        from[k] = {float(edges.corners.corners[k].x), float(edges.corners.corners[k].y)};
    const float w = float(size.width), h = float(size.height);
    const std::array<cv::Point2f, 4> to{cv::Point2f{0, 0}, cv::Point2f{w, 0}, cv::Point2f{w, h},
                                        cv::Point2f{0, h}};
    return cv::Matx33d(cv::getPerspectiveTransform(from.data(), to.data()));
}

cv::Point2d Apply(const cv::Matx33d& m, cv::Point2d p) {
    const cv::Vec3d q = m * cv::Vec3d(p.x, p.y, 1);
    return {q[0] / q[2], q[1] / q[2]};
}

// A polyline in page space, with the length along it at each point.
struct Curve {
    std::vector<cv::Point2d> points;
    std::vector<double> run;

    double Length() const { return run.back(); }

    // The point at fraction t (0 to 1) of its length.
    cv::Point2d At(double t) const {
        const double target = t * Length();
        const auto it = std::lower_bound(run.begin(), run.end(), target);
        if (it == run.begin())
            return points.front();
        if (it == run.end())
            return points.back();
        const std::size_t k = std::size_t(it - run.begin());
        const double span = run[k] - run[k - 1];
        const double f = span > 0 ? (target - run[k - 1]) / span : 0;
        return points[k - 1] * (1 - f) + points[k] * f;
    }
};

Curve InPage(const std::vector<cv::Point2d>& side, const cv::Matx33d& toPage, bool reversed) {
    Curve curve;
    for (std::size_t k = 0; k < side.size(); ++k)
        curve.points.push_back(Apply(toPage, side[reversed ? side.size() - 1 - k : k]));
    curve.run.push_back(0);
    for (std::size_t k = 1; k < curve.points.size(); ++k)
        curve.run.push_back(curve.run.back() + cv::norm(curve.points[k] - curve.points[k - 1]));
    return curve;
}

// The four sides as curves in page space, each running with growing x or y:
// top and bottom from left to right, left and right from top to bottom.
std::array<Curve, 4> Sides(const PageEdges& edges, const cv::Matx33d& toPage) {
    return {InPage(edges.sides[0], toPage, false), InPage(edges.sides[2], toPage, true),
            InPage(edges.sides[3], toPage, true), InPage(edges.sides[1], toPage, false)};
}

// Where the camera stands over the plane of the corners, in page pixels of a
// page `frame` large: `foot` the point of the plane beneath it, `distance`
// its height above the plane. Zero distance when the corners tell nothing.
struct Viewpoint {
    cv::Point2d foot;
    double distance = 0;
};

} // namespace

// The page's corners make a rectangle (a page bent along one direction keeps
// its corners in one plane), so where both pairs of opposite sides meet at
// points in view, those two vanishing points lie at right angles as seen from
// the lens, which tells its focal length. Where they do not (a pair of sides
// nearly parallel in the photo), a phone's own lens is taken: about 26 mm of a
// 36 mm frame, 0.75 of the photo's longer side.
namespace {

// The focal length from the corners' vanishing points; 0 where they do not
// tell it.
double FocalFromCorners(const PageEdges& edges) {
    const double longer = std::max(edges.picture.width, edges.picture.height);
    const cv::Point2d centre(0.5 * edges.picture.width, 0.5 * edges.picture.height);
    std::array<cv::Vec3d, 4> c;
    for (std::size_t k = 0; k < 4; ++k)
        c[k] = {edges.corners.corners[k].x - centre.x, edges.corners.corners[k].y - centre.y, 1};
    const cv::Vec3d across = (c[0].cross(c[1])).cross(c[3].cross(c[2]));
    const cv::Vec3d down = (c[0].cross(c[3])).cross(c[1].cross(c[2]));
    const double reach = 8 * longer;
    const auto inView = [&](const cv::Vec3d& v) {
        return std::abs(v[2]) > 1e-12 && std::hypot(v[0] / v[2], v[1] / v[2]) < reach;
    };
    if (inView(across) && inView(down)) {
        const double square = -(across[0] * down[0] + across[1] * down[1]) / (across[2] * down[2]);
        if (square > 0 && std::sqrt(square) > 0.4 * longer && std::sqrt(square) < 3 * longer)
            return std::sqrt(square);
    }
    return 0;
}

} // namespace

double FocalLength(const PageEdges& edges) {
    if (edges.focal > 0)
        return edges.focal;
    const double focal = FocalFromCorners(edges);
    return focal > 0 ? focal : 0.75 * std::max(edges.picture.width, edges.picture.height);
}

bool CornersTellFocalLength(const PageEdges& edges) {
    return FocalFromCorners(edges) > 0;
}

namespace {

Viewpoint SeenFrom(const PageEdges& edges, const cv::Matx33d& toSource, cv::Size frame) {
    Viewpoint view{{0.5 * frame.width, 0.5 * frame.height}, 0};
    const double focal = FocalLength(edges);
    if (!(focal > 0))
        return view;
    const cv::Matx33d lens(focal, 0, 0.5 * edges.picture.width, 0, focal,
                           0.5 * edges.picture.height, 0, 0, 1);
    const cv::Matx33d m = lens.inv() * toSource;
    const cv::Vec3d m1(m(0, 0), m(1, 0), m(2, 0)), m2(m(0, 1), m(1, 1), m(2, 1)),
        m3(m(0, 2), m(1, 2), m(2, 2));
    const double scale = std::sqrt(cv::norm(m1) * cv::norm(m2));
    if (!(scale > 0) || !std::isfinite(scale))
        return view;
    const cv::Vec3d r1 = m1 / cv::norm(m1), r2 = m2 / cv::norm(m2), r3 = r1.cross(r2);
    const cv::Vec3d t = m3 / scale;
    // The camera's centre in the plane's frame: -R^T t.
    const cv::Vec3d centre(-r1.dot(t), -r2.dot(t), -r3.dot(t));
    if (!std::isfinite(centre[2]) || std::abs(centre[2]) < 1)
        return view;
    view.foot = {centre[0], centre[1]};
    view.distance = std::abs(centre[2]);
    return view;
}

// The page's own length across one direction, sampled: along the opposite
// curves a and b (top and bottom for the width), a row of paper between them
// is a straight piece of the page as long as the frame's `span` (its height
// for the width) wherever it lies on the plane of the corners; nearer the
// camera it shows longer, by distance / (distance - height), and moved away
// from the point beneath the camera (`centre`, its coordinate along the
// direction) by as much. That gives its height over the plane and its true
// position, and the page's length runs on the two together.
// Returns, for fractions 0, 1/n, ..., 1 of that length, the curves' parameter
// there; the length itself goes to `length`.
std::vector<double> ArcParameter(const Curve& a, const Curve& b, double span, double centre,
                                 double distance, bool across, double& length) {
    constexpr int Samples = 256;
    std::vector<double> run(Samples + 1, 0);
    double previousX = 0, previousH = 0;
    for (int k = 0; k <= Samples; ++k) {
        const double t = double(k) / Samples;
        const cv::Point2d p = a.At(t), q = b.At(t);
        const double seen = cv::norm(q - p);
        const double scale = span > 0 && seen > 0 ? seen / span : 1;
        const double position = across ? 0.5 * (p.x + q.x) : 0.5 * (p.y + q.y);
        const double x = centre + (position - centre) / scale;
        const double h = distance > 0 ? distance * (1 - 1 / scale) : 0;
        if (k > 0)
            run[k] = run[k - 1] + std::hypot(x - previousX, h - previousH);
        previousX = x, previousH = h;
    }
    length = run.back();
    std::vector<double> parameter(Samples + 1, 0);
    if (!(length > 0)) {
        for (int k = 0; k <= Samples; ++k)
            parameter[k] = double(k) / Samples;
        return parameter;
    }
    int j = 0;
    for (int k = 0; k <= Samples; ++k) {
        const double target = length * k / Samples;
        while (j < Samples - 1 && run[j + 1] < target)
            ++j;
        const double span01 = run[j + 1] - run[j];
        const double f = span01 > 0 ? std::clamp((target - run[j]) / span01, 0.0, 1.0) : 0;
        parameter[k] = (j + f) / Samples;
    }
    return parameter;
}

// The table of ArcParameter at fraction f, linearly.
double Lookup(const std::vector<double>& table, double f) {
    const double k = std::clamp(f, 0.0, 1.0) * (table.size() - 1);
    const std::size_t k0 = std::min(std::size_t(k), table.size() - 2);
    const double w = k - k0;
    return table[k0] * (1 - w) + table[k0 + 1] * w;
}

} // namespace

cv::Size2d EdgeLengths(const PageEdges& edges, cv::Size size) {
    const cv::Matx33d toPage = ToPage(edges, size);
    const auto [top, bottom, left, right] = Sides(edges, toPage);
    const Viewpoint view = SeenFrom(edges, toPage.inv(), size);
    double width = 0, height = 0;
    ArcParameter(top, bottom, size.height, view.foot.x, view.distance, true, width);
    ArcParameter(left, right, size.width, view.foot.y, view.distance, false, height);
    return {width, height};
}

PageMap CoonsMap(const PageEdges& edges, cv::Size size) {
    const cv::Matx33d toPage = ToPage(edges, size);
    const cv::Matx33d toSource = toPage.inv();
    const auto [top, bottom, left, right] = Sides(edges, toPage);

    const int w = size.width, h = size.height;
    const Viewpoint view = SeenFrom(edges, toSource, size);
    double width = 0, height = 0;
    const std::vector<double> across =
        ArcParameter(top, bottom, h, view.foot.x, view.distance, true, width);
    const std::vector<double> down =
        ArcParameter(left, right, w, view.foot.y, view.distance, false, height);
    // Each column and row of the page at its fraction of the page's own length.
    std::vector<double> us(w), vs(h);
    std::vector<cv::Point2d> topAt(w), bottomAt(w), leftAt(h), rightAt(h);
    for (int x = 0; x < w; ++x) {
        us[x] = Lookup(across, double(x) / w);
        topAt[x] = top.At(us[x]);
        bottomAt[x] = bottom.At(us[x]);
    }
    for (int y = 0; y < h; ++y) {
        vs[y] = Lookup(down, double(y) / h);
        leftAt[y] = left.At(vs[y]);
        rightAt[y] = right.At(vs[y]);
    }
    const cv::Point2d c00(0, 0), c10(w, 0), c11(w, h), c01(0, h);

    PageMap map{cv::Mat(size, CV_32F), cv::Mat(size, CV_32F)};
    for (int y = 0; y < h; ++y) {
        const double v = vs[y];
        float* mx = map.mapX.ptr<float>(y);
        float* my = map.mapY.ptr<float>(y);
        for (int x = 0; x < w; ++x) {
            const double u = us[x];
            // Coons: the two ruled surfaces between opposite sides, less the
            // bilinear one between the corners that both count twice.
            const cv::Point2d page =
                (1 - v) * topAt[x] + v * bottomAt[x] + (1 - u) * leftAt[y] + u * rightAt[y] -
                ((1 - u) * (1 - v) * c00 + u * (1 - v) * c10 + u * v * c11 + (1 - u) * v * c01);
            const cv::Vec3d q = toSource * cv::Vec3d(page.x, page.y, 1);
            mx[x] = float(q[0] / q[2]);
            my[x] = float(q[1] / q[2]);
        }
    }
    return map;
}
