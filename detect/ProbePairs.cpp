#include "detect/ProbePairs.h"

#include "detect/CandidateLine.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

// The integer forms of the pass rule below are worked out for this threshold.
static_assert(CoverageThreshold == 90);

// Shorter walks are cheaper to walk than to count; longer ones are steep for
// top and bottom lines and shallow for left and right ones, since the probe
// lines are 2 x ProbeSpread apart.
constexpr std::int64_t CountFrom = 64;
static_assert(CountFrom > 2 * ProbeSpread);

std::int64_t FloorDiv(std::int64_t n, std::int64_t d) { // d > 0
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

} // namespace

ProbePairs::ProbePairs(const DarkPlane& plane, Sides sides, std::int32_t from, std::int32_t to,
                       std::int64_t countAfter)
    : m_plane(plane), m_sides(sides),
      m_firstLine((sides == Sides::TopBottom ? plane.Width() : plane.Height()) / 2 - ProbeSpread),
      m_from(std::min(from, to)), m_to(std::max(from, to)) {
    // The rounding argument of TooLight holds with a wide margin up to this
    // size; the image library decodes nothing larger by default.
    m_countable = std::max(plane.Width(), plane.Height()) <= (1 << 20);
    // The counts cost about one sample's work per entry.
    m_countAfter =
        countAfter >= 0 ? countAfter : (2 * ProbeSpread + 1) * std::int64_t{m_to - m_from + 1};
    if (m_countAfter == 0 && m_countable)
        CountLines();
}

void ProbePairs::CountLines() const {
    const bool columns = m_sides == Sides::TopBottom;
    const DarkPlane& plane = m_plane;
    const std::int32_t last = m_to;
    for (std::int32_t k = m_firstLine; k <= m_firstLine + 2 * ProbeSpread; ++k) {
        std::vector<std::uint32_t> before;
        before.reserve(static_cast<std::size_t>(last - m_from) + 2);
        std::uint32_t count = 0;
        for (std::int32_t at = m_from; at <= last; ++at) {
            before.push_back(count);
            count += columns ? plane.SteepDark(k, at) : plane.ShallowDark(at, k);
        }
        before.push_back(count);
        m_lines.push_back(std::move(before));
    }
}

// A walk along u from u1 to u2 samples at the cross position
// v1 + (u - u1) x dv / du, rounded. With a = |dv| and b = |du|, the exact
// offset p = (u - u1) x a / b lies strictly between m - 1/2 and m + 1/2 on a
// run of samples that all fall on line v1 +/- m: the computed position rounds
// the same way there, being off by far less than the offset's distance of at
// least 1 / (2b) from a half (for b up to 2^20 the error of the double
// arithmetic stays below 2^-30, the distance above 2^-21). Where p is exactly a half the rounding
// of the computed value decides, so that sample is taken as the walk takes it. The runs come in
// walking order; the count stops once too many samples are light.
template <typename CrossAt, typename DarkAt>
bool ProbePairs::TooLight(std::int64_t u1, std::int64_t v1, std::int64_t u2, std::int64_t v2,
                          CrossAt crossAt, DarkAt darkAt) const {
    const std::int64_t du = u1 - u2, dv = v1 - v2;
    const std::int64_t a = std::abs(dv), b = std::abs(du);
    const std::int64_t sign = (dv > 0) == (du > 0) ? 1 : -1;
    const std::int64_t t0 = std::min<std::int64_t>(0, u2 - u1);
    const std::int64_t t1 = std::max<std::int64_t>(0, u2 - u1);
    const std::int64_t mFirst = t0 * a / b, mLast = t1 * a / b; // whole: t0 and t1 are 0 or +/- b
    const std::int64_t lightLimit = b + 10; // ten times the light samples allowed

    // The boundary after run m lies at offset (2m + 1) b / (2a): kept as a
    // quotient and remainder, stepped by 2b / (2a) from one run to the next.
    const std::int64_t twoA = 2 * a;
    std::int64_t quotient = FloorDiv((2 * mFirst + 1) * b, twoA);
    std::int64_t remainder = (2 * mFirst + 1) * b - quotient * twoA;
    const std::int64_t stepQuotient = 2 * b / twoA, stepRemainder = 2 * b % twoA;

    std::int64_t lo = t0, samples = 0, dark = 0;
    for (std::int64_t m = mFirst; m <= mLast; ++m) {
        const bool last = m == mLast;
        const bool tie = !last && remainder == 0;
        const std::int64_t hi = last ? t1 : (tie ? quotient - 1 : quotient);
        if (lo <= hi) {
            dark += CountOnLine(v1 + sign * m, u1 + lo, u1 + hi);
            samples += hi - lo + 1;
        }
        if (tie) {
            const std::int64_t u = u1 + quotient;
            dark += darkAt(crossAt(u), u);
            ++samples;
        }
        if (10 * (samples - dark) >= lightLimit)
            return true;
        lo = quotient + 1;
        quotient += stepQuotient;
        remainder += stepRemainder;
        if (remainder >= twoA) {
            remainder -= twoA;
            ++quotient;
        }
    }
    return false;
}

bool ProbePairs::Passes(TPoint first, TPoint second) const {
    // Plain variables, not structured bindings: the lambdas below capture
    // them, which clang before version 16 refuses for bindings.
    const std::int32_t x1 = first.x, y1 = first.y;
    const std::int32_t x2 = second.x, y2 = second.y;
    const bool columns = m_sides == Sides::TopBottom;
    if ((columns ? x1 : y1) != m_firstLine ||
        (columns ? x2 : y2) != m_firstLine + 2 * ProbeSpread) {
        throw std::invalid_argument("a probe pair joins the two probe lines");
    }
    const std::int64_t length = std::abs(columns ? std::int64_t{y1} - y2 : std::int64_t{x1} - x2);
    if (length < CountFrom || !m_countable)
        return m_plane.Passes(x1, y1, x2, y2);
    if (m_lines.empty()) {
        // Until counting pays, walk.
        const std::int64_t before = m_plane.SamplesWalked();
        const bool passes = m_plane.Passes(x1, y1, x2, y2);
        m_longSamples += m_plane.SamplesWalked() - before;
        if (m_longSamples >= m_countAfter)
            CountLines();
        return passes;
    }
    // Too many light samples fail whatever their order (see DarkPlane); the
    // walk then only has the light-run rule left to decide.
    const double s = WalkSlope(x1, y1, x2, y2);
    const bool tooLight =
        columns ? TooLight(
                      y1, x1, y2, x2, [&](std::int64_t y) { return SteepSampleX(x1, y1, s, y); },
                      [&](std::int64_t x, std::int64_t y) { return m_plane.SteepDark(x, y); })
                : TooLight(
                      x1, y1, x2, y2, [&](std::int64_t x) { return ShallowSampleY(x1, y1, s, x); },
                      [&](std::int64_t y, std::int64_t x) { return m_plane.ShallowDark(x, y); });
    return !tooLight && m_plane.Passes(x1, y1, x2, y2);
}
