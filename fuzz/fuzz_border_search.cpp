// The border search against its literal version on arbitrary one-bit
// bitmaps: the same four candidate lists in the same order, and the same
// corners or the same failure. Found corners lie inside the bitmap. Sides up
// to 160 pixels reach the counted probe pairs (spans beyond 64 pixels).

#include "detect/BorderSearch.h"
#include "detect/CandidateLine.h"
#include "detect/CandidateSearch.h"
#include "detect/TBitmap.h"
#include "fuzz/Check.h"
#include "fuzz/FuzzBytes.h"
#include "fuzz/FuzzPictures.h"
#include "tests/detect/LiteralSearch.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace {

// The literal search tests every combination of lines without remembering
// any test, and a combination whose corner lies outside costs it no coverage
// measurement, so neither budget bounds it. Bitmaps with more combinations
// than this (dense noise) compare the candidate lists only.
constexpr double MostCombinations = 2e6;
constexpr std::uint64_t LiteralCalls = 200000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzBytes in(data, size);
    const bool small = in.Byte() % 4 == 0;
    const TBitmap original = small ? OneBitBitmap(in, 1, 64) : OneBitBitmap(in, 51, 160);

    TBitmap fast = original;
    const std::optional<Quad> found = FindBorderCorners(fast);
    if (found) {
        for (const TPoint& p : found->corners) {
            Check(p.x >= 0 && p.x < original.Width() && p.y >= 0 && p.y < original.Height(),
                  "the corners lie inside the bitmap");
        }
    }

    TBitmap literal = original;
    literal.SetPixelFormat(TPixelFormat::pf1bit);
    Literal::Budget budget(LiteralCalls);
    try {
        const std::vector<CandidateLine> top = TopLines(literal);
        const std::vector<CandidateLine> left = LeftLines(literal);
        const std::vector<CandidateLine> right = RightLines(literal);
        const std::vector<CandidateLine> bottom = BottomLines(literal);
        Check(top == Literal::TopLines(literal, budget), "the top lines equal the literal ones");
        Check(left == Literal::LeftLines(literal, budget), "the left lines equal the literal ones");
        Check(right == Literal::RightLines(literal, budget),
              "the right lines equal the literal ones");
        Check(bottom == Literal::BottomLines(literal, budget),
              "the bottom lines equal the literal ones");
        const double combinations =
            static_cast<double>(top.size()) * static_cast<double>(left.size()) *
            static_cast<double>(right.size()) * static_cast<double>(bottom.size());
        if (combinations > MostCombinations)
            return 0;
        Check(found == Literal::FindBorderCorners(literal, budget),
              "the corners equal the literal search's");
    } catch (const Literal::Budget::Exhausted&) {
        // Too much work for the plain search; nothing to compare with.
    }
    return 0;
}
