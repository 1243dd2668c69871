#include "detect/DarkPlane.h"

#include "detect/CandidateLine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

static_assert(std::endian::native == std::endian::little,
              "the plane is read as little-endian words");

// The bitmap keeps its leftmost pixel in the most significant bit of a byte,
// the plane in the least significant: reverses the bits of each byte.
std::uint64_t ReverseBitsOfBytes(std::uint64_t v) {
    v = ((v >> 1) & 0x5555555555555555u) | ((v & 0x5555555555555555u) << 1);
    v = ((v >> 2) & 0x3333333333333333u) | ((v & 0x3333333333333333u) << 2);
    return ((v >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((v & 0x0F0F0F0F0F0F0F0Fu) << 4);
}

// The coverage walk's bookkeeping, reduced to the decision. With n = span + 1
// samples of which `lights` are light, DarkCount x 100 / span > 90 holds
// exactly when 10 x lights < span + 10 (span 0 included: one dark sample
// passes, one light one fails); the quotient of two integers this small is
// never rounded across 90. So the walk may stop at the first light sample
// that breaks this, as well as at a light run longer than the limit.
class Verdict {
  public:
    explicit Verdict(std::int64_t span) : m_lightBudget(span + 10) {}

    // False once the segment can no longer pass.
    bool Take(bool dark) {
        if (dark) {
            m_previousLight = false;
            m_lightRun = 0;
            return true;
        }
        if (m_previousLight)
            ++m_lightRun;
        m_previousLight = true;
        m_lights += 10;
        return m_lightRun <= LightRunLimit && m_lights < m_lightBudget;
    }

  private:
    std::int64_t m_lightBudget;
    std::int64_t m_lights = 0;
    int m_lightRun = 0;
    bool m_previousLight = false;
};

} // namespace

DarkPlane::DarkPlane(const TBitmap& bitmap, std::int64_t dilateAfter) {
    if (bitmap.PixelFormat() != TPixelFormat::pf1bit) {
        throw std::invalid_argument("the border search needs a one-bit bitmap");
    }
    m_width = bitmap.Width();
    m_height = bitmap.Height();
    m_stride = bitmap.Stride();
    m_rows = m_height > 0 ? bitmap.ScanLine(0) : nullptr;
    m_rowWords = (static_cast<std::size_t>(m_width) + 63) / 64;
    // A dilated sample saves about two reads; making the copies touches every
    // word a few times. Measured, they pay off after some pixels / 32 samples.
    m_dilateAfter = dilateAfter >= 0 ? dilateAfter : std::int64_t{m_width} * m_height / 32;
    if (m_dilateAfter == 0)
        MakeDilated();
}

void DarkPlane::MakeDilated() const {
    const std::size_t words = m_rowWords * static_cast<std::size_t>(m_height);
    const std::size_t rowBytes = (static_cast<std::size_t>(m_width) + 7) / 8;
    const std::uint64_t lastMask =
        m_width % 64 == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << (m_width % 64)) - 1;

    std::vector<std::uint64_t> dark(words, 0);
    for (std::int32_t y = 0; y < m_height; ++y) {
        const std::uint8_t* source = m_rows + static_cast<std::size_t>(y) * m_stride;
        std::uint64_t* row = dark.data() + static_cast<std::size_t>(y) * m_rowWords;
        for (std::size_t w = 0; w < m_rowWords; ++w) {
            // Byte k of the word is pixels 8k to 8k + 7 (little-endian).
            std::uint64_t light = 0;
            std::memcpy(&light, source + 8 * w, std::min<std::size_t>(8, rowBytes - 8 * w));
            row[w] = ReverseBitsOfBytes(~light);
        }
        if (m_rowWords > 0)
            row[m_rowWords - 1] &= lastMask;
    }

    m_vertical = dark;
    m_horizontal = dark;
    for (std::int32_t y = 0; y < m_height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * m_rowWords;
        for (std::size_t w = 0; w < m_rowWords; ++w) {
            std::uint64_t around = 0;
            if (y > 0)
                around |= dark[at - m_rowWords + w];
            if (y + 1 < m_height)
                around |= dark[at + m_rowWords + w];
            m_vertical[at + w] |= around;

            const std::uint64_t word = dark[at + w];
            std::uint64_t sideways = (word << 1) | (word >> 1);
            if (w > 0)
                sideways |= dark[at + w - 1] >> 63;
            if (w + 1 < m_rowWords)
                sideways |= dark[at + w + 1] << 63;
            m_horizontal[at + w] |= sideways;
        }
        if (m_rowWords > 0)
            m_horizontal[at + m_rowWords - 1] &= lastMask;
    }
    m_dilated = true;
}

bool DarkPlane::Passes(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) const {
    // The dilated copies stand for the three reads only at positions inside
    // the bitmap, which every sample between two inside points is.
    if (!Inside(x1, y1) || !Inside(x2, y2)) {
        throw std::out_of_range("coverage segment leaves the bitmap");
    }
    std::int64_t taken = 0;
    const bool passes = Walk(x1, y1, x2, y2, taken);
    m_samplesWalked += taken;
    // The copies pay off once the walks have taken about as many samples as
    // making them costs.
    if (!m_dilated && m_samplesWalked >= m_dilateAfter)
        MakeDilated();
    return passes;
}

bool DarkPlane::Walk(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                     std::int64_t& taken) const {
    const std::int64_t dx = std::int64_t{x1} - x2;
    const std::int64_t dy = std::int64_t{y1} - y2;
    if (dx == 0) {
        Verdict verdict(std::abs(dy));
        for (std::int64_t y = std::min(y1, y2), last = std::max(y1, y2); y <= last; ++y) {
            ++taken;
            if (!verdict.Take(Dark(x1, y)))
                return false;
        }
        return true;
    }
    const double s = WalkSlope(x1, y1, x2, y2);
    if (std::abs(dy) < std::abs(dx)) {
        Verdict verdict(std::abs(dx));
        for (std::int64_t x = std::min(x1, x2), last = std::max(x1, x2); x <= last; ++x) {
            ++taken;
            if (!verdict.Take(ShallowDark(x, ShallowSampleY(x1, y1, s, x))))
                return false;
        }
        return true;
    }
    Verdict verdict(std::abs(dy));
    for (std::int64_t y = std::min(y1, y2), last = std::max(y1, y2); y <= last; ++y) {
        ++taken;
        if (!verdict.Take(SteepDark(SteepSampleX(x1, y1, s, y), y)))
            return false;
    }
    return true;
}
