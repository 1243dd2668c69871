#include "ui/EdgeSnap.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace {

// A stronger place must beat the present one by this factor to be taken, so
// that a corner on plain paper or desk stays where the user put it.
constexpr double Clearly = 1.15;
// The gradient of a step of about a dozen grey levels, as Gradient measures it.
constexpr double Faintest = 40;

PointF Along(PointF a, PointF b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

} // namespace

EdgeSnap::~EdgeSnap() {
    Forget();
}

cv::Mat EdgeSnap::Gradient(const cv::Mat& picture, double& scale) {
    cv::Mat grey;
    if (picture.channels() == 1) {
        grey = picture;
    } else if (picture.channels() == 3) {
        cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    } else {
        cv::cvtColor(picture, grey, cv::COLOR_BGRA2GRAY);
    }
    const int longest = std::max(grey.cols, grey.rows);
    scale = longest > MaxSide ? double(MaxSide) / longest : 1.0;
    cv::Mat reduced;
    if (scale < 1) {
        cv::resize(grey, reduced, {}, scale, scale, cv::INTER_AREA);
    } else {
        reduced = grey;
    }
    cv::Mat smooth;
    reduced.convertTo(smooth, CV_32F, grey.depth() == CV_16U ? 1.0 / 257 : 1.0);
    cv::GaussianBlur(smooth, smooth, {5, 5}, 1.0);
    cv::Mat dx, dy, magnitude;
    cv::Sobel(smooth, dx, CV_32F, 1, 0, 3);
    cv::Sobel(smooth, dy, CV_32F, 0, 1, 3);
    cv::magnitude(dx, dy, magnitude);
    return magnitude;
}

void EdgeSnap::Prepare(const cv::Mat& picture) {
    Forget();
    if (picture.empty() || picture.channels() == 2 || picture.channels() > 4 ||
        (picture.depth() != CV_8U && picture.depth() != CV_16U))
        return;
    m_making = std::async(std::launch::async, [picture] {
        Made made;
        made.gradient = Gradient(picture, made.scale);
        // The 99.5th percentile, from a histogram of whole levels.
        cv::Mat levels;
        made.gradient.convertTo(levels, CV_16U);
        std::vector<std::size_t> counts(65536, 0);
        for (int y = 0; y < levels.rows; ++y) {
            const std::uint16_t* row = levels.ptr<std::uint16_t>(y);
            for (int x = 0; x < levels.cols; ++x)
                ++counts[row[x]];
        }
        const std::size_t beyond = levels.total() / 200;
        std::size_t seen = 0;
        for (std::size_t level = counts.size(); level-- > 0;) {
            seen += counts[level];
            if (seen > beyond) {
                made.strong = double(level);
                break;
            }
        }
        return made;
    });
}

void EdgeSnap::Forget() {
    if (m_making.valid())
        m_making.wait();
    m_making = {};
    m_made = {};
}

bool EdgeSnap::Ready() {
    if (m_making.valid() &&
        m_making.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        m_made = m_making.get();
    }
    return !m_made.gradient.empty();
}

void EdgeSnap::Finish() {
    if (m_making.valid())
        m_made = m_making.get();
}

bool EdgeSnap::IsEdge(double strength) const {
    return strength >= Faintest && strength >= m_made.strong / 2;
}

double EdgeSnap::Strength(PointF a, PointF b, double from, double to) const {
    const PointF p = Along(a, b, from), q = Along(a, b, to);
    const double length = std::hypot(q.x - p.x, q.y - p.y) * m_made.scale;
    const int samples = std::clamp(static_cast<int>(length), 4, 400);
    double sum = 0;
    int counted = 0;
    for (int k = 0; k <= samples; ++k) {
        const PointF s = Along(p, q, double(k) / samples);
        const double x = s.x * m_made.scale, y = s.y * m_made.scale;
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        // Beyond the picture there is no edge: those samples count as none.
        ++counted;
        if (x0 < 0 || y0 < 0 || x0 + 1 >= m_made.gradient.cols || y0 + 1 >= m_made.gradient.rows)
            continue;
        const double fx = x - x0, fy = y - y0;
        const float* row0 = m_made.gradient.ptr<float>(y0);
        const float* row1 = m_made.gradient.ptr<float>(y0 + 1);
        sum += (row0[x0] * (1 - fx) + row0[x0 + 1] * fx) * (1 - fy) +
               (row1[x0] * (1 - fx) + row1[x0 + 1] * fx) * fy;
    }
    return counted ? sum / counted : 0;
}

PointF EdgeSnap::SnapCorner(PointF corner, PointF previous, PointF next, double reach) {
    if (!Ready())
        return corner;
    const auto score = [&](PointF c) {
        return Strength(c, previous, 0.02, 0.5) + Strength(c, next, 0.02, 0.5);
    };
    // One step per reduced pixel.
    const double step = 1 / m_made.scale;
    const int steps = std::max(1, static_cast<int>(std::ceil(reach * m_made.scale)));
    const double here = score(corner);
    PointF best = corner;
    double strongest = here;
    for (int j = -steps; j <= steps; ++j) {
        for (int i = -steps; i <= steps; ++i) {
            const PointF c{corner.x + i * step, corner.y + j * step};
            if (std::hypot(c.x - corner.x, c.y - corner.y) > reach + 1e-9)
                continue;
            if (const double s = score(c); s > strongest) {
                strongest = s;
                best = c;
            }
        }
    }
    return strongest > here * Clearly && IsEdge(strongest) ? best : corner;
}

double EdgeSnap::SnapSide(PointF a, PointF b, double reach) {
    if (!Ready())
        return 0;
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (length < 1)
        return 0;
    // The normal to the right of a to b, in a picture whose y grows downwards.
    const PointF normal{-(b.y - a.y) / length, (b.x - a.x) / length};
    const double step = 1 / m_made.scale;
    const int steps = std::max(1, static_cast<int>(std::ceil(reach * m_made.scale)));
    const auto score = [&](double t) {
        const PointF p{a.x + normal.x * t, a.y + normal.y * t};
        const PointF q{b.x + normal.x * t, b.y + normal.y * t};
        return Strength(p, q, 0.1, 0.9);
    };
    const double here = score(0);
    double best = 0, strongest = here;
    for (int k = -steps; k <= steps; ++k) {
        const double t = std::clamp(k * step, -reach, reach);
        if (const double s = score(t); s > strongest) {
            strongest = s;
            best = t;
        }
    }
    return strongest > here * Clearly && IsEdge(strongest) ? best : 0;
}
