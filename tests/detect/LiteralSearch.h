#pragma once

// The border search written out plainly, loop for loop, as the reference that
// the fast search must equal: probe reads through PixelAt, coverage through
// SegmentCoverage with its canvas reads, and the four nested corner loops
// with no caching at all. Only tests and benchmarks use it.

#include "detect/BorderSearch.h"
#include "detect/CandidateLine.h"
#include "detect/TBitmap.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace Literal {

// How much work a literal search may do before it gives up, so that a
// hopeless picture cannot hold a test or a benchmark for hours.
class Budget {
  public:
    struct Exhausted : std::runtime_error {
        Exhausted() : std::runtime_error("the literal search ran out of its budget") {}
    };

    // Unlimited.
    Budget() = default;
    explicit Budget(std::uint64_t coverageCalls) : m_callLimit(coverageCalls) {}
    explicit Budget(std::chrono::steady_clock::duration time)
        : m_deadline(std::chrono::steady_clock::now() + time), m_timed(true) {}

    // Counts one coverage measurement; throws Exhausted when none is left.
    void Spend();
    std::uint64_t CallsMade() const { return m_callsMade; }
    // Counts one corner test, for reports of how far a search got.
    void CountCornerTest() { ++m_cornerTests; }
    std::uint64_t CornerTestsMade() const { return m_cornerTests; }

  private:
    std::uint64_t m_callLimit = UINT64_MAX;
    std::uint64_t m_callsMade = 0;
    std::uint64_t m_cornerTests = 0;
    std::chrono::steady_clock::time_point m_deadline{};
    bool m_timed = false;
};

std::vector<CandidateLine> TopLines(const TBitmap& bitmap, Budget& budget);
std::vector<CandidateLine> BottomLines(const TBitmap& bitmap, Budget& budget);
std::vector<CandidateLine> LeftLines(const TBitmap& bitmap, Budget& budget);
std::vector<CandidateLine> RightLines(const TBitmap& bitmap, Budget& budget);

// Converts the bitmap to pf1bit and searches; empty when nothing passes.
std::optional<Quad> FindBorderCorners(TBitmap& bitmap, Budget& budget);

} // namespace Literal
