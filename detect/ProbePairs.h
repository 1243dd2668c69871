#pragma once

#include "detect/DarkPlane.h"
#include "core/Types.h"

#include <cstdint>
#include <vector>

// The segment test of the candidate searches. Every segment there joins a
// pixel of one probe line to a pixel of the other, 2 x ProbeSpread apart, so
// a long one is walked along the probe lines' direction and its samples fall
// into at most 2 x ProbeSpread + 1 runs on the lines between. Their dark
// samples are counted run by run from per-line prefix counts, which rules out
// nearly every failing segment at once; the few that the count lets through
// are walked to decide the light-run rule. Same answers as DarkPlane::Passes.
// The counts are made once long walks have cost about as much as making
// them; for use from one thread.
class ProbePairs {
  public:
    enum class Sides {
        TopBottom, // first point on column W div 2 - ProbeSpread, second on W div 2 + ProbeSpread
        LeftRight, // first point on row H div 2 - ProbeSpread, second on H div 2 + ProbeSpread
    };

    // For pairs whose two pixels both lie between positions from and to
    // (both included) along the probe lines. Counting starts once long walks
    // have taken countAfter samples, by default as many as the counts cost.
    // The plane must be at least MinimumSearchSize wide and high, and outlive
    // this object.
    ProbePairs(const DarkPlane& plane, Sides sides, std::int32_t from, std::int32_t to,
               std::int64_t countAfter = -1);

    // The first point on the first probe line of the sides, the second on the
    // other (std::invalid_argument otherwise).
    bool Passes(TPoint first, TPoint second) const;

  private:
    void CountLines() const;
    // Dark samples at positions from..to (both included) of a line between
    // the probe lines: a column for top and bottom, a row for left and right.
    std::int64_t CountOnLine(std::int64_t line, std::int64_t from, std::int64_t to) const {
        const std::vector<std::uint32_t>& before =
            m_lines[static_cast<std::size_t>(line - m_firstLine)];
        return std::int64_t{before[static_cast<std::size_t>(to - m_from) + 1]} -
               before[static_cast<std::size_t>(from - m_from)];
    }

    // Whether the walk from (u1, v1) to (u2, v2) along u, across the lines,
    // has so many light samples that it cannot pass.
    template <typename CrossAt, typename DarkAt>
    bool TooLight(std::int64_t u1, std::int64_t v1, std::int64_t u2, std::int64_t v2,
                  CrossAt crossAt, DarkAt darkAt) const;

    const DarkPlane& m_plane;
    Sides m_sides;
    std::int32_t m_firstLine; // the coordinate of m_lines[0] across the probe lines
    std::int32_t m_from;      // the position of the first entry along the lines
    std::int32_t m_to;        // and of the last
    // Per line, the dark samples from m_from up to each position (one entry
    // more than the range is long).
    mutable std::vector<std::vector<std::uint32_t>> m_lines;
    bool m_countable;
    std::int64_t m_countAfter;
    mutable std::int64_t m_longSamples = 0; // taken by long walks before the counts existed
};
