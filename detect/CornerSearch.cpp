#include "detect/CornerSearch.h"

#include "detect/LineGeometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// What is known of the corner tests of one line with every bottom line: which
// have been made, and which of those passed. A test is made at most once.
class BottomRow {
  public:
    explicit BottomRow(std::size_t bottoms)
        : m_bottoms(bottoms), m_made((bottoms + 63) / 64), m_passed(m_made.size()) {}

    std::size_t Words() const { return m_made.size(); }
    // Every test made and none passed: the line takes part in no result.
    bool Dead() const { return m_madeCount == m_bottoms && m_passedCount == 0; }
    // Bottom lines of word w not yet known to fail.
    std::uint64_t NotFailed(std::size_t w) const { return ~(m_made[w] & ~m_passed[w]); }

    template <typename Test> bool Passes(std::size_t b, Test test) {
        const std::uint64_t bit = std::uint64_t{1} << (b % 64);
        if (!(m_made[b / 64] & bit)) {
            m_made[b / 64] |= bit;
            ++m_madeCount;
            if (test()) {
                m_passed[b / 64] |= bit;
                ++m_passedCount;
            }
        }
        return m_passed[b / 64] & bit;
    }

  private:
    std::size_t m_bottoms;
    std::size_t m_madeCount = 0;
    std::size_t m_passedCount = 0;
    std::vector<std::uint64_t> m_made;
    std::vector<std::uint64_t> m_passed;
};

enum class Known : std::uint8_t { Unknown, Passed, Failed };

class CornerSearch {
  public:
    CornerSearch(const DarkPlane& plane, const CandidateLists& lists)
        : m_plane(plane), m_lists(lists),
          m_bottomLeft(lists.left.size(), BottomRow(lists.bottom.size())),
          m_bottomRight(lists.right.size(), BottomRow(lists.bottom.size())) {}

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

    // The first bottom line, in list order, that passes the bottom-right test
    // with right line r and the bottom-left test with left line l; -1 if none.
    std::ptrdiff_t FirstBottom(std::size_t l, std::size_t r);

    Quad Corners(const CandidateLine& t, const CandidateLine& l, const CandidateLine& r,
                 const CandidateLine& b) const;

    const DarkPlane& m_plane;
    const CandidateLists& m_lists;
    std::vector<BottomRow> m_bottomLeft;  // per left line
    std::vector<BottomRow> m_bottomRight; // per right line
};

std::ptrdiff_t CornerSearch::FirstBottom(std::size_t l, std::size_t r) {
    const std::vector<CandidateLine>& bottoms = m_lists.bottom;
    const CandidateLine& left = m_lists.left[l];
    const CandidateLine& right = m_lists.right[r];
    BottomRow& leftRow = m_bottomLeft[l];
    BottomRow& rightRow = m_bottomRight[r];
    for (std::size_t w = 0; w < leftRow.Words(); ++w) {
        // Lines already known to fail either test are skipped a word at a time.
        std::uint64_t open = leftRow.NotFailed(w) & rightRow.NotFailed(w);
        if (w + 1 == leftRow.Words() && bottoms.size() % 64 != 0) {
            open &= (std::uint64_t{1} << (bottoms.size() % 64)) - 1;
        }
        for (; open != 0; open &= open - 1) {
            const std::size_t b = 64 * w + static_cast<std::size_t>(std::countr_zero(open));
            const CandidateLine& bottom = bottoms[b];
            // Both tests must pass and neither has side effects, so the order
            // is free: the bottom-left one first, because a left line that
            // fails it with every bottom line drops out of the whole search.
            if (!leftRow.Passes(b, [&] { return Corner(bottom, left, left, bottom); }))
                continue;
            if (rightRow.Passes(b, [&] { return Corner(bottom, right, right, bottom); })) {
                return static_cast<std::ptrdiff_t>(b);
            }
        }
    }
    return -1;
}

std::optional<Quad> CornerSearch::Run() {
    const auto& [tops, lefts, rights, bottoms] = m_lists;
    if (tops.empty() || lefts.empty() || rights.empty() || bottoms.empty())
        return std::nullopt;
    std::vector<Known> topRight(rights.size());
    for (const CandidateLine& t : tops) {
        // Once every left line has dropped out, no later top line can help.
        if (std::all_of(m_bottomLeft.begin(), m_bottomLeft.end(),
                        [](const BottomRow& row) { return row.Dead(); })) {
            return std::nullopt;
        }
        std::fill(topRight.begin(), topRight.end(), Known::Unknown);
        for (std::size_t l = 0; l < lefts.size(); ++l) {
            if (m_bottomLeft[l].Dead() || !Corner(t, lefts[l], t, lefts[l]))
                continue;
            for (std::size_t r = 0; r < rights.size(); ++r) {
                if (m_bottomRight[r].Dead())
                    continue;
                if (topRight[r] == Known::Unknown) {
                    topRight[r] =
                        Corner(t, rights[r], t, rights[r]) ? Known::Passed : Known::Failed;
                }
                if (topRight[r] == Known::Failed)
                    continue;
                const std::ptrdiff_t b = FirstBottom(l, r);
                if (b >= 0) {
                    return Corners(t, lefts[l], rights[r], bottoms[static_cast<std::size_t>(b)]);
                }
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

std::optional<Quad> SearchCorners(const DarkPlane& plane, const CandidateLists& lists) {
    return CornerSearch(plane, lists).Run();
}
