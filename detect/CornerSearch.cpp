#include "CornerSearch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// A set of bottom-line indices.
class IndexSet {
public:
    explicit IndexSet(std::size_t size) : m_words((size + 63) / 64, 0) {}

    void Add(std::size_t index) { m_words[index / 64] |= std::uint64_t{1} << (index % 64); }
    bool Empty() const {
        for (const std::uint64_t word : m_words) {
            if (word != 0) return false;
        }
        return true;
    }
    // The smallest index in both sets, or -1.
    std::ptrdiff_t FirstCommon(const IndexSet& other) const {
        for (std::size_t w = 0; w < m_words.size(); ++w) {
            if (const std::uint64_t both = m_words[w] & other.m_words[w]; both != 0) {
                return static_cast<std::ptrdiff_t>(64 * w) + std::countr_zero(both);
            }
        }
        return -1;
    }

private:
    std::vector<std::uint64_t> m_words;
};

enum class Known : std::uint8_t { Unknown, Passed, Failed };

class CornerSearch {
public:
    CornerSearch(const DarkPlane& plane, const CandidateLists& lists)
        : m_plane(plane), m_lists(lists), m_bottomLeft(lists.left.size()),
          m_bottomRight(lists.right.size()) {}

    std::optional<Quad> Run();

private:
    // The corner of lines a and b, intersected in this order, passes when the
    // point lies inside and is joined by passing segments to the first points
    // of both targets.
    bool Corner(const CandidateLine& a, const CandidateLine& b, const CandidateLine& firstTarget,
                const CandidateLine& secondTarget) const {
        const auto p = IntersectionInside(a, b, m_plane.Width(), m_plane.Height());
        return p && m_plane.Passes(p->x, p->y, firstTarget.x1, firstTarget.y1) &&
               m_plane.Passes(p->x, p->y, secondTarget.x1, secondTarget.y1);
    }

    // The bottom lines that pass the bottom-left test with left line l.
    const IndexSet& BottomLeftSet(std::size_t l);
    // The bottom lines that pass the bottom-right test with right line r.
    const IndexSet& BottomRightSet(std::size_t r);

    Quad Corners(const CandidateLine& t, const CandidateLine& l, const CandidateLine& r,
                 const CandidateLine& b) const;

    const DarkPlane& m_plane;
    const CandidateLists& m_lists;
    std::vector<std::optional<IndexSet>> m_bottomLeft;
    std::vector<std::optional<IndexSet>> m_bottomRight;
};

const IndexSet& CornerSearch::BottomLeftSet(std::size_t l) {
    if (!m_bottomLeft[l]) {
        IndexSet passing(m_lists.bottom.size());
        const CandidateLine& left = m_lists.left[l];
        for (std::size_t b = 0; b < m_lists.bottom.size(); ++b) {
            const CandidateLine& bottom = m_lists.bottom[b];
            if (Corner(bottom, left, left, bottom)) passing.Add(b);
        }
        m_bottomLeft[l] = std::move(passing);
    }
    return *m_bottomLeft[l];
}

const IndexSet& CornerSearch::BottomRightSet(std::size_t r) {
    if (!m_bottomRight[r]) {
        IndexSet passing(m_lists.bottom.size());
        const CandidateLine& right = m_lists.right[r];
        for (std::size_t b = 0; b < m_lists.bottom.size(); ++b) {
            const CandidateLine& bottom = m_lists.bottom[b];
            if (Corner(bottom, right, right, bottom)) passing.Add(b);
        }
        m_bottomRight[r] = std::move(passing);
    }
    return *m_bottomRight[r];
}

std::optional<Quad> CornerSearch::Run() {
    const auto& [tops, lefts, rights, bottoms] = m_lists;
    if (tops.empty() || lefts.empty() || rights.empty() || bottoms.empty()) return std::nullopt;
    std::vector<Known> topRight(rights.size());
    for (const CandidateLine& t : tops) {
        std::fill(topRight.begin(), topRight.end(), Known::Unknown);
        for (std::size_t l = 0; l < lefts.size(); ++l) {
            if (!Corner(t, lefts[l], t, lefts[l])) continue;
            const IndexSet& bottomLeft = BottomLeftSet(l);
            if (bottomLeft.Empty()) continue;
            for (std::size_t r = 0; r < rights.size(); ++r) {
                if (topRight[r] == Known::Unknown) {
                    topRight[r] = Corner(t, rights[r], t, rights[r]) ? Known::Passed : Known::Failed;
                }
                if (topRight[r] == Known::Failed) continue;
                const std::ptrdiff_t b = BottomRightSet(r).FirstCommon(bottomLeft);
                if (b >= 0) return Corners(t, lefts[l], rights[r], bottoms[static_cast<std::size_t>(b)]);
            }
        }
    }
    return std::nullopt;
}

Quad CornerSearch::Corners(const CandidateLine& t, const CandidateLine& l, const CandidateLine& r,
                           const CandidateLine& b) const {
    const std::int32_t w = m_plane.Width();
    const std::int32_t h = m_plane.Height();
    return Quad{{*IntersectionInside(t, l, w, h), *IntersectionInside(t, r, w, h),
                 *IntersectionInside(b, r, w, h), *IntersectionInside(b, l, w, h)}};
}

} // namespace

std::optional<TPoint> IntersectionInside(const CandidateLine& first, const CandidateLine& second,
                                         std::int32_t width, std::int32_t height) {
    const auto p = Intersection(LineThrough(first.x1, first.y1, first.x2, first.y2),
                                LineThrough(second.x1, second.y1, second.x2, second.y2));
    if (!p) return std::nullopt;
    // Rounded as Round does, halves to even; written so that a point beyond
    // any 32-bit coordinate fails as well.
    const double x = std::nearbyint(p->x);
    const double y = std::nearbyint(p->y);
    if (!(x >= 0 && x < width && y >= 0 && y < height)) return std::nullopt;
    return TPoint{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

std::optional<Quad> SearchCorners(const DarkPlane& plane, const CandidateLists& lists) {
    return CornerSearch(plane, lists).Run();
}
