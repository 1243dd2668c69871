#include "dewarp/PageSurface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Terms of the profile's sine series: enough for a book page's steep rise
// from its gutter over a tenth of its width, few enough to stay smooth.
constexpr int ProfileTerms = 10;

// The widths (fractions of the page's width) over which a book page's rise
// from its gutter terms climb most of their way.
constexpr std::array<double, 3> GutterRises{0.025, 0.06, 0.15};

// Residuals are in thousandths of the page's height.
constexpr double ResidualUnit = 1000;

// How much a term of the profile costs, growing with its order: a weak pull
// towards the flat page where the lines tell little.
constexpr double Smoothness = 2;

// A point seen in the photo, as the plane of the corners meets its ray: where
// the ray meets the paper standing z above the plane is (x0 + z x1, y0 + z y1)
// in page coordinates, the lines of sight being straight.
struct Sighting {
    double x0, y0, x1, y1;
};

// The page coordinates where a sighting meets the paper, by Newton's method
// along the ray; false where it does not converge.
bool Meet(const PageSurface& surface, const Sighting& s, double& x, double& y) {
    x = s.x0;
    for (int iteration = 0; iteration < 12; ++iteration) {
        const double g = x - s.x0 - s.x1 * surface.Height(x);
        const double slope = 1 - s.x1 * surface.Slope(x);
        if (!(std::abs(slope) > 1e-6))
            return false;
        const double step = g / slope;
        x -= step;
        if (std::abs(step) < 1e-4)
            break;
    }
    y = s.y0 + s.y1 * surface.Height(x);
    return std::isfinite(x) && std::isfinite(y);
}

// A group of sightings that should all meet the paper at one page height:
// `known` that height where the group is an edge of the page, else NaN (a
// line of text, at a height of its own).
struct Group {
    std::vector<Sighting> sightings;
    double known;
};

class ProfileFit : public cv::LMSolver::Callback {
  public:
    ProfileFit(PageSurface& surface, const std::vector<Group>& groups)
        : m_surface(surface), m_groups(groups) {}

    bool compute(cv::InputArray param, cv::OutputArray err,
                 cv::OutputArray jacobian) const override {
        const cv::Mat p = param.getMat();
        const int terms = int(m_surface.profile.size());
        for (int j = 0; j < terms; ++j)
            m_surface.profile[j] = p.at<double>(j);
        std::size_t rows = std::size_t(terms);
        for (const Group& group : m_groups)
            rows += group.sightings.size();
        err.create(int(rows), 1, CV_64F);
        cv::Mat e = err.getMat();
        cv::Mat J;
        if (jacobian.needed()) {
            jacobian.create(int(rows), terms, CV_64F);
            J = jacobian.getMat();
            J.setTo(0);
        }
        const double unit = ResidualUnit / m_surface.size.height;
        const double chord = m_surface.Chord();
        int row = 0;
        std::vector<double> ys;
        std::vector<std::vector<double>> dys;
        for (const Group& group : m_groups) {
            ys.clear();
            dys.clear();
            for (const Sighting& s : group.sightings) {
                double x = 0, y = 0;
                if (!Meet(m_surface, s, x, y))
                    x = s.x0, y = s.y0;
                const double slope = m_surface.Slope(x);
                std::vector<double> dy(std::size_t(terms), 0.0);
                for (int j = 0; j < terms; ++j) {
                    // The implicit derivative of the meeting point along the
                    // ray, then of its height down the page.
                    const double dz = chord * m_surface.Term(std::size_t(j), x);
                    const double dx = s.x1 * dz / (1 - s.x1 * slope);
                    dy[j] = s.y1 * (dz + slope * dx);
                }
                ys.push_back(y);
                dys.push_back(dy);
            }
            double mean = group.known;
            std::vector<double> meanDy(std::size_t(terms), 0.0);
            if (std::isnan(group.known)) {
                mean = 0;
                for (std::size_t i = 0; i < ys.size(); ++i) {
                    mean += ys[i] / ys.size();
                    for (int j = 0; j < terms; ++j)
                        meanDy[j] += dys[i][j] / ys.size();
                }
            }
            for (std::size_t i = 0; i < ys.size(); ++i, ++row) {
                e.at<double>(row) = unit * (ys[i] - mean);
                if (!J.empty())
                    for (int j = 0; j < terms; ++j)
                        J.at<double>(row, j) = unit * (dys[i][j] - meanDy[j]);
            }
        }
        for (int j = 0; j < terms; ++j, ++row) {
            // The gutter's rises cost as much as the first sine.
            const double cost = Smoothness * (j < ProfileTerms ? j + 1 : 0.25);
            e.at<double>(row) = cost * m_surface.profile[j];
            if (!J.empty())
                J.at<double>(row, j) = cost;
        }
        return true;
    }

  private:
    PageSurface& m_surface;
    const std::vector<Group>& m_groups;
};

Sighting Sight(const PageSurface& surface, const cv::Matx33d& toLens, cv::Point2d photo) {
    const cv::Vec3d ray = toLens * cv::Vec3d(photo.x, photo.y, 1);
    const cv::Matx33d a(ray[0], -surface.across[0], -surface.down[0], ray[1], -surface.across[1],
                        -surface.down[1], ray[2], -surface.across[2], -surface.down[2]);
    const cv::Matx33d inverse = a.inv();
    const cv::Vec3d at0 = inverse * surface.origin, at1 = inverse * surface.normal;
    return {at0[1], at0[2], at1[1], at1[2]};
}

// The root mean square of the sightings' distances from their lines, page
// pixels down the page, for each group, under the surface as it stands.
std::vector<double> Spread(const PageSurface& surface, const std::vector<Group>& groups) {
    std::vector<double> spread;
    for (const Group& group : groups) {
        std::vector<double> ys;
        for (const Sighting& s : group.sightings) {
            double x = 0, y = 0;
            if (Meet(surface, s, x, y))
                ys.push_back(y);
        }
        if (ys.empty()) {
            spread.push_back(std::numeric_limits<double>::infinity());
            continue;
        }
        double mean = group.known, sum = 0;
        if (std::isnan(mean)) {
            mean = 0;
            for (double y : ys)
                mean += y / ys.size();
        }
        for (double y : ys)
            sum += (y - mean) * (y - mean);
        spread.push_back(std::sqrt(sum / ys.size()));
    }
    return spread;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return std::numeric_limits<double>::infinity();
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

} // namespace

double PageSurface::Chord() const {
    return size.width * cv::norm(across);
}

double PageSurface::Term(std::size_t j, double x) const {
    if (j < std::size_t(ProfileTerms))
        return std::sin(double(j + 1) * Pi * x / size.width);
    // 1 - exp(-u / c) from the gutter, less the line that brings it back to
    // naught at the far side.
    const double c = GutterRises[(j - ProfileTerms) % GutterRises.size()];
    const double u = gutter == Gutter::Right ? 1 - x / size.width : x / size.width;
    return 1 - std::exp(-u / c) - u * (1 - std::exp(-1 / c));
}

double PageSurface::TermSlope(std::size_t j, double x) const {
    if (j < std::size_t(ProfileTerms)) {
        const double k = double(j + 1) * Pi / size.width;
        return k * std::cos(k * x);
    }
    const double c = GutterRises[(j - ProfileTerms) % GutterRises.size()];
    const double u = gutter == Gutter::Right ? 1 - x / size.width : x / size.width;
    const double du = (gutter == Gutter::Right ? -1.0 : 1.0) / size.width;
    return du * (std::exp(-u / c) / c - (1 - std::exp(-1 / c)));
}

double PageSurface::Height(double x) const {
    double z = 0;
    for (std::size_t j = 0; j < profile.size(); ++j)
        z += profile[j] * Term(j, x);
    return Chord() * z;
}

double PageSurface::Slope(double x) const {
    double slope = 0;
    for (std::size_t j = 0; j < profile.size(); ++j)
        slope += profile[j] * TermSlope(j, x);
    return Chord() * slope;
}

double PageSurface::Bend() const {
    double highest = 0;
    for (int k = 0; k <= 200; ++k)
        highest = std::max(highest, std::abs(Height(size.width * k / 200.0)));
    return highest / Chord();
}

cv::Point2d PageSurface::Project(double x, double y) const {
    const cv::Vec3d point = origin + x * across + y * down + Height(x) * normal;
    const cv::Vec3d seen = lens * point;
    return {seen[0] / seen[2], seen[1] / seen[2]};
}

std::optional<PageSurface> FitSurface(const QuadF& corners, cv::Size picture, double focal,
                                      cv::Size size, const SurfaceClues& clues) {
    if (!(focal > 0) || size.width < 2 || size.height < 2)
        return std::nullopt;
    PageSurface surface;
    surface.size = size;
    surface.lens =
        cv::Matx33d(focal, 0, 0.5 * picture.width, 0, focal, 0.5 * picture.height, 0, 0, 1);
    std::array<cv::Point2f, 4> from, to;
    const float w = float(size.width), h = float(size.height);
    from = {cv::Point2f{0, 0}, cv::Point2f{w, 0}, cv::Point2f{w, h}, cv::Point2f{0, h}};
    for (std::size_t k = 0; k < 4; ++k)
        to[k] = {float(corners.corners[k].x), float(corners.corners[k].y)};
    const cv::Matx33d toPhoto(cv::getPerspectiveTransform(from.data(), to.data()));
    const cv::Matx33d toLens = surface.lens.inv();
    const cv::Matx33d m = toLens * toPhoto;
    const cv::Vec3d m1(m(0, 0), m(1, 0), m(2, 0)), m2(m(0, 1), m(1, 1), m(2, 1)),
        m3(m(0, 2), m(1, 2), m(2, 2));
    double scale = 1 / std::sqrt(cv::norm(m1) * cv::norm(m2));
    if (!std::isfinite(scale) || !(scale > 0))
        return std::nullopt;
    if (m3[2] < 0)
        scale = -scale;
    surface.across = scale * m1, surface.down = scale * m2, surface.origin = scale * m3;
    surface.normal = cv::normalize(m1.cross(m2));
    surface.gutter = clues.gutter;
    const int terms =
        ProfileTerms + (clues.gutter == Gutter::None ? 0 : int(GutterRises.size()));
    surface.profile.assign(std::size_t(terms), 0);

    std::vector<Group> groups;
    const auto add = [&](const std::vector<cv::Point2d>& points, double known) {
        Group group{{}, known};
        for (const cv::Point2d& p : points) {
            const Sighting s = Sight(surface, toLens, p);
            // Beyond the page's sides a line says nothing of its profile.
            if (std::isfinite(s.x0) && s.x0 > 0 && s.x0 < size.width)
                group.sightings.push_back(s);
        }
        if (group.sightings.size() >= 4)
            groups.push_back(std::move(group));
    };
    for (const TextLine& line : clues.text)
        add(line, std::numeric_limits<double>::quiet_NaN());
    std::size_t textGroups = groups.size();
    if (textGroups < 5)
        return std::nullopt;
    add(clues.top, 0);
    add(clues.bottom, size.height);

    cv::Mat param(terms, 1, CV_64F, cv::Scalar(0));
    for (int round = 0; round < 2; ++round) {
        const cv::Ptr<cv::LMSolver> solver = cv::LMSolver::create(
            cv::Ptr<ProfileFit>(std::make_shared<ProfileFit>(surface, groups)), 40, 1e-8);
        solver->run(param);
        for (int j = 0; j < terms; ++j)
            surface.profile[j] = param.at<double>(j);
        if (round == 1)
            break;
        // Lines left far off (two run together, a rule, marks beyond the
        // paper) go before the second fit.
        const std::vector<double> spread = Spread(surface, groups);
        std::vector<double> text(spread.begin(), spread.begin() + textGroups);
        const double typical = Median(text);
        std::vector<Group> kept;
        std::size_t keptText = 0;
        for (std::size_t g = 0; g < groups.size(); ++g)
            if (g >= textGroups || spread[g] <= std::max(3 * typical, 0.002 * size.height)) {
                kept.push_back(groups[g]);
                keptText += g < textGroups;
            }
        groups = std::move(kept);
        textGroups = keptText;
        if (textGroups < 5)
            return std::nullopt;
    }

    // The fit must make the lines straighter than the plane of the corners.
    const std::vector<double> after = Spread(surface, groups);
    PageSurface flat = surface;
    flat.profile.assign(std::size_t(terms), 0);
    const std::vector<double> flatSpread = Spread(flat, groups);
    // Measured on the lines of text alone, the edges being fitted too.
    const auto text = [&](const std::vector<double>& all) {
        return Median({all.begin(), all.begin() + std::ptrdiff_t(textGroups)});
    };
    const double straight = text(after), bent = text(flatSpread);
    if (!std::isfinite(straight) || !(straight < bent))
        return std::nullopt;
    for (double c : surface.profile)
        if (!std::isfinite(c))
            return std::nullopt;
    surface.spread = straight / size.height;
    return surface;
}

namespace {

// The page's column x at each of `steps` + 1 even steps along the paper, and
// the paper's length across in the plane's units.
std::vector<double> AlongPaper(const PageSurface& surface, int steps, double& length) {
    constexpr int Samples = 1024;
    const double width = surface.size.width, unit = cv::norm(surface.across);
    std::vector<double> run(Samples + 1, 0);
    double previous = surface.Height(0);
    for (int k = 1; k <= Samples; ++k) {
        const double z = surface.Height(width * k / Samples);
        run[k] = run[k - 1] + std::hypot(unit * width / Samples, z - previous);
        previous = z;
    }
    length = run.back();
    std::vector<double> column(steps + 1, 0);
    int j = 0;
    for (int k = 0; k <= steps; ++k) {
        const double target = length * k / steps;
        while (j < Samples - 1 && run[j + 1] < target)
            ++j;
        const double span = run[j + 1] - run[j];
        const double f = span > 0 ? std::clamp((target - run[j]) / span, 0.0, 1.0) : 0;
        column[k] = width * (j + f) / Samples;
    }
    return column;
}

} // namespace

cv::Size2d SurfaceLengths(const PageSurface& surface) {
    double length = 0;
    AlongPaper(surface, 1, length);
    const double unit = cv::norm(surface.across);
    return {length / unit, surface.size.height * cv::norm(surface.down) / unit};
}

PageMap SurfaceMap(const PageSurface& surface, cv::Size size) {
    double length = 0;
    const std::vector<double> columns = AlongPaper(surface, size.width, length);
    PageMap map{cv::Mat(size, CV_32F), cv::Mat(size, CV_32F)};
    const cv::Vec3d step =
        surface.lens * (surface.down * (double(surface.size.height) / size.height));
    std::vector<cv::Vec3d> base(size.width);
    for (int x = 0; x < size.width; ++x) {
        const double column = columns[x];
        base[x] = surface.lens * (surface.origin + column * surface.across +
                                  surface.Height(column) * surface.normal);
    }
    for (int y = 0; y < size.height; ++y) {
        float* mx = map.mapX.ptr<float>(y);
        float* my = map.mapY.ptr<float>(y);
        for (int x = 0; x < size.width; ++x) {
            const cv::Vec3d seen = base[x] + double(y) * step;
            mx[x] = float(seen[0] / seen[2]);
            my[x] = float(seen[1] / seen[2]);
        }
    }
    return map;
}
