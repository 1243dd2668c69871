#include "ui/EdgeSnap.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace {

// A stronger place must beat the present one by this factor to be taken, so
// that a corner on plain paper or desk stays where the user put it.
constexpr double Clearly = 1.15;
// An edge's peak stands this many times above the median of the places round it.
constexpr double Peak = 1.6;
// Peaks this near the strongest count as strong as it.
constexpr double Near = 0.7;
// The gradient of a step of a few grey levels, as Gradient measures it.
constexpr double Faintest = 12;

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

bool EdgeSnap::IsEdge(double strongest, double here, std::vector<double> scores) {
    if (scores.empty() || strongest < Faintest || strongest <= here * Clearly)
        return false;
    const auto middle = scores.begin() + std::ptrdiff_t(scores.size() / 2);
    std::nth_element(scores.begin(), middle, scores.end());
    return strongest >= Peak * *middle;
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
    // The near halves of both sides; a corner is where two edges meet, so
    // both must show one.
    const auto sides = [&](PointF c) {
        return std::pair{Strength(c, previous, 0.02, 0.1), Strength(c, next, 0.02, 0.1)};
    };
    // One step per reduced pixel.
    const double step = 1 / m_made.scale;
    const int steps = std::max(1, static_cast<int>(std::ceil(reach * m_made.scale)));
    const auto [hereA, hereB] = sides(corner);
    const double here = hereA + hereB;
    PointF best = corner;
    double strongest = 0;
    std::vector<double> scores;
    for (int j = -steps; j <= steps; ++j) {
        for (int i = -steps; i <= steps; ++i) {
            const PointF c{corner.x + i * step, corner.y + j * step};
            if (std::hypot(c.x - corner.x, c.y - corner.y) > reach + 1e-9)
                continue;
            const auto [a, b] = sides(c);
            scores.push_back(a + b);
            if (std::min(a, b) >= Faintest && a + b > strongest) {
                strongest = a + b;
                best = c;
            }
        }
    }
    return IsEdge(strongest, here, std::move(scores)) ? best : corner;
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
    std::vector<double> scores, at;
    for (int k = -steps; k <= steps; ++k) {
        at.push_back(std::clamp(k * step, -reach, reach));
        scores.push_back(score(at.back()));
    }
    const double strongest = *std::max_element(scores.begin(), scores.end());
    // Of the peaks nearly as strong as the strongest, the one nearest to
    // where the pointer put the side: the edge the user meant rather than a
    // shadow or a line beside it.
    double best = 0;
    bool found = false;
    for (std::size_t k = 0; k < scores.size(); ++k) {
        const bool peak = (k == 0 || scores[k] >= scores[k - 1]) &&
                          (k + 1 == scores.size() || scores[k] >= scores[k + 1]);
        if (peak && scores[k] >= Near * strongest && (!found || std::abs(at[k]) < std::abs(best))) {
            best = at[k];
            found = true;
        }
    }
    return found && IsEdge(strongest, here, std::move(scores)) ? best : 0;
}
