// The fast coverage decisions against the literal measure on arbitrary small
// one-bit bitmaps: DarkPlane::Passes on a plane that reads the bitmap, one
// that uses its dilated copies from the start and one that switches on the
// way, for any two points inside; and ProbePairs::Passes, counted and walked,
// for pairs on the probe lines, on bitmaps long enough along the lines for
// the counting to be used.

#include "detect/CandidateLine.h"
#include "detect/DarkPlane.h"
#include "detect/ProbePairs.h"
#include "detect/TBitmap.h"
#include "fuzz/Check.h"
#include "fuzz/FuzzBytes.h"
#include "fuzz/FuzzPictures.h"
#include "tests/detect/LiteralProbe.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

constexpr std::int64_t Never = std::numeric_limits<std::int64_t>::max();

bool LiteralPasses(const TBitmap& bitmap, TPoint a, TPoint b) {
    return SegmentCoverage(bitmap, a.x, a.y, b.x, b.y) > CoverageThreshold;
}

// The measure is a share of the span: samples (span + 1) at most, dark ones
// at most all, so 0 up to 100 x (span + 1) / span, and 0 or 100 for one
// sample.
void CheckMeasureRange(const TBitmap& bitmap, TPoint a, TPoint b) {
    const double coverage = SegmentCoverage(bitmap, a.x, a.y, b.x, b.y);
    const std::int64_t span =
        std::max(std::abs(std::int64_t{a.x} - b.x), std::abs(std::int64_t{a.y} - b.y));
    if (span == 0) {
        Check(coverage == 0 || coverage == 100, "one sample measures 0 or 100");
        return;
    }
    Check(coverage >= 0 &&
              coverage <= 100.0 * static_cast<double>(span + 1) / static_cast<double>(span),
          "the coverage lies between 0 and all samples dark");
}

void CheckSegments(FuzzBytes& in, const TBitmap& bitmap) {
    const DarkPlane planes[] = {DarkPlane(bitmap, Never), DarkPlane(bitmap, 0),
                                DarkPlane(bitmap, in.Byte())};
    const auto inside = [&] { return TPoint{in.Below(bitmap.Width()), in.Below(bitmap.Height())}; };
    for (int k = 0; k < 64 && !in.Empty(); ++k) {
        const TPoint a = inside();
        // Every other segment is short, which makes passing ones common on
        // drawn lines.
        const TPoint b =
            k % 2 == 0 ? inside()
                       : TPoint{std::clamp(a.x + in.Between(-16, 16), 0, bitmap.Width() - 1),
                                std::clamp(a.y + in.Between(-16, 16), 0, bitmap.Height() - 1)};
        CheckMeasureRange(bitmap, a, b);
        const bool expected = LiteralPasses(bitmap, a, b);
        for (const DarkPlane& plane : planes) {
            Check(plane.Passes(a.x, a.y, b.x, b.y) == expected,
                  "DarkPlane::Passes equals the literal coverage test");
        }
    }
}

void CheckProbePairs(FuzzBytes& in, const TBitmap& bitmap) {
    const bool columns = in.Byte() % 2 == 0;
    const auto sides = columns ? ProbePairs::Sides::TopBottom : ProbePairs::Sides::LeftRight;
    const std::int32_t length = columns ? bitmap.Height() : bitmap.Width();
    const std::int32_t centre = (columns ? bitmap.Width() : bitmap.Height()) / 2;
    const std::int32_t first = centre - ProbeSpread, second = centre + ProbeSpread;
    const auto point = [&](std::int32_t line, std::int32_t at) {
        return columns ? TPoint{line, at} : TPoint{at, line};
    };
    std::int32_t from = in.Below(length), to = in.Below(length);
    if (from > to)
        std::swap(from, to);
    const DarkPlane plain(bitmap, Never), dilated(bitmap, 0);
    const std::int64_t countAfter = in.Byte() % 3 == 0 ? -1 : in.Byte();
    const ProbePairs pairs[] = {
        ProbePairs(plain, sides, from, to, 0), ProbePairs(dilated, sides, from, to, 0),
        ProbePairs(plain, sides, from, to, countAfter), ProbePairs(plain, sides, from, to, Never)};
    for (int k = 0; k < 64 && !in.Empty(); ++k) {
        const TPoint a = point(first, in.Between(from, to));
        const TPoint b = point(second, in.Between(from, to));
        const bool expected = LiteralPasses(bitmap, a, b);
        for (const ProbePairs& p : pairs) {
            Check(p.Passes(a, b) == expected,
                  "ProbePairs::Passes equals the literal coverage test");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzBytes in(data, size);
    if (in.Byte() % 4 != 0) {
        const TBitmap bitmap = OneBitBitmap(in, 1, 64);
        CheckSegments(in, bitmap);
        return 0;
    }
    // Probe lines need MinimumSearchSize across them; counting needs spans of
    // more than 64 pixels along them, so these bitmaps are long and narrow.
    const TBitmap bitmap = OneBitBitmap(in, MinimumSearchSize, 200);
    CheckProbePairs(in, bitmap);
    return 0;
}
