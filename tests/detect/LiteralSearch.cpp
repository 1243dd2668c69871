/*
 * Runs the border search loop for loop. Four scans pair dark pixels on two probe lines near the
 * centre and keep the pairs whose joining segment passes the coverage test. FindBorderCorners then
 * tries top, left, right and bottom candidates in nested loops and returns the first quad whose
 * four corners all pass. Every coverage measurement goes through Passes and spends one unit of the
 * Budget, so Exhausted can be thrown from any scan or corner loop and ends the whole search.
 */
#include "tests/detect/LiteralSearch.h"

#include "tests/detect/LiteralProbe.h"
#include "detect/LineGeometry.h"
#include "core/Errors.h"

namespace Literal {

void Budget::Spend() {
    // The limit is checked before counting, so a limit of 5 lets calls 1 to 5 through and throws
    // on the sixth.
    if (m_callsMade == m_callLimit)
        throw Exhausted();
    ++m_callsMade;
    // Reading the clock at every call would cost more than many of the calls.
    if (m_timed && m_callsMade % 1024 == 0 && std::chrono::steady_clock::now() > m_deadline) {
        throw Exhausted();
    }
}

namespace {

bool TooSmall(const TBitmap& bitmap) {
    return bitmap.Width() < MinimumSearchSize || bitmap.Height() < MinimumSearchSize;
}

bool Passes(const TBitmap& bitmap, std::int32_t x1, std::int32_t y1, std::int32_t x2,
            std::int32_t y2, Budget& budget) {
    budget.Spend();
    // Coverage must be strictly above the threshold; equal to it fails.
    return SegmentCoverage(bitmap, x1, y1, x2, y2) > CoverageThreshold;
}

// One corner test: the intersection of a and b, inside the picture, joined to
// the first points of both targets.
bool CornerTest(const TBitmap& bitmap, const CandidateLine& a, const CandidateLine& b,
                const CandidateLine& first, const CandidateLine& second, TPoint& corner,
                Budget& budget) {
    budget.CountCornerTest();
    std::optional<TPoint> p;
    try {
        p = IntersectLines(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1, b.x2, b.y2);
    } catch (const InvalidOpError&) {
        return false; // beyond 32 bits: far outside the picture
    }
    if (!p)
        return false;
    // A corner outside the picture fails before any coverage is measured or budget spent.
    if (!(p->x >= 0 && p->x < bitmap.Width() && p->y >= 0 && p->y < bitmap.Height()))
        return false;
    // The corner must join both target lines: one segment to the first point of each, the second
    // measured only if the first passes.
    if (!Passes(bitmap, p->x, p->y, first.x1, first.y1, budget))
        return false;
    if (!Passes(bitmap, p->x, p->y, second.x1, second.y1, budget))
        return false;
    corner = *p;
    return true;
}

} // namespace

std::vector<CandidateLine> TopLines(const TBitmap& bitmap, Budget& budget) {
    std::vector<CandidateLine> lines;
    if (TooSmall(bitmap))
        return lines;
    const std::int32_t w = bitmap.Width(), h = bitmap.Height();
    // Two probe columns, ProbeSpread either side of the centre column; every dark pixel in the
    // left column's upper half is paired with every dark pixel in the right column's upper half.
    const std::int32_t cL = w / 2 - ProbeSpread, cR = w / 2 + ProbeSpread;
    for (std::int32_t i = 0; i <= h / 2; ++i) {
        if (PixelAt(bitmap, cL, i) != 0)
            continue;
        for (std::int32_t j = 0; j <= h / 2; ++j) {
            if (PixelAt(bitmap, cR, j) == 0 && Passes(bitmap, cL, i, cR, j, budget)) {
                lines.push_back({cL, i, cR, j});
            }
        }
    }
    return lines;
}

std::vector<CandidateLine> BottomLines(const TBitmap& bitmap, Budget& budget) {
    std::vector<CandidateLine> lines;
    if (TooSmall(bitmap))
        return lines;
    const std::int32_t w = bitmap.Width(), h = bitmap.Height();
    const std::int32_t cL = w / 2 - ProbeSpread, cR = w / 2 + ProbeSpread;
    // Rows run from the bottom up to h / 2 inclusive; for h = 11 the top scan covers rows 0 to 5
    // and this one rows 10 to 5, so row 5 belongs to both.
    for (std::int32_t i = h - 1; i >= h / 2; --i) {
        if (PixelAt(bitmap, cL, i) != 0)
            continue;
        for (std::int32_t j = h - 1; j >= h / 2; --j) {
            if (PixelAt(bitmap, cR, j) == 0 && Passes(bitmap, cL, i, cR, j, budget)) {
                lines.push_back({cL, i, cR, j});
            }
        }
    }
    return lines;
}

std::vector<CandidateLine> LeftLines(const TBitmap& bitmap, Budget& budget) {
    std::vector<CandidateLine> lines;
    if (TooSmall(bitmap))
        return lines;
    const std::int32_t w = bitmap.Width(), h = bitmap.Height();
    // Two probe rows, ProbeSpread above and below the centre row, with columns scanned from the
    // left edge to w / 2.
    const std::int32_t rU = h / 2 - ProbeSpread, rD = h / 2 + ProbeSpread;
    for (std::int32_t i = 0; i <= w / 2; ++i) {
        if (PixelAt(bitmap, i, rU) != 0)
            continue;
        for (std::int32_t j = 0; j <= w / 2; ++j) {
            if (PixelAt(bitmap, j, rD) == 0 && Passes(bitmap, i, rU, j, rD, budget)) {
                lines.push_back({i, rU, j, rD});
            }
        }
    }
    return lines;
}

std::vector<CandidateLine> RightLines(const TBitmap& bitmap, Budget& budget) {
    std::vector<CandidateLine> lines;
    if (TooSmall(bitmap))
        return lines;
    const std::int32_t w = bitmap.Width(), h = bitmap.Height();
    const std::int32_t rU = h / 2 - ProbeSpread, rD = h / 2 + ProbeSpread;
    // Columns run from the right edge in to w / 2, so candidates nearer the edge come first.
    for (std::int32_t i = w - 1; i >= w / 2; --i) {
        if (PixelAt(bitmap, i, rU) != 0)
            continue;
        for (std::int32_t j = w - 1; j >= w / 2; --j) {
            if (PixelAt(bitmap, j, rD) == 0 && Passes(bitmap, i, rU, j, rD, budget)) {
                lines.push_back({i, rU, j, rD});
            }
        }
    }
    return lines;
}

std::optional<Quad> FindBorderCorners(TBitmap& bitmap, Budget& budget) {
    // The conversion comes first, so the bitmap is one-bit on return even when it is too small to
    // search.
    bitmap.SetPixelFormat(TPixelFormat::pf1bit);
    if (TooSmall(bitmap))
        return std::nullopt;
    const std::vector<CandidateLine> tops = TopLines(bitmap, budget);
    const std::vector<CandidateLine> bottoms = BottomLines(bitmap, budget);
    const std::vector<CandidateLine> lefts = LeftLines(bitmap, budget);
    const std::vector<CandidateLine> rights = RightLines(bitmap, budget);
    Quad quad;
    // Corners are written into quad as each test passes and may be left over from a failed try,
    // but a returned quad has all four written on that same path.
    for (const CandidateLine& t : tops) {
        for (const CandidateLine& l : lefts) {
            if (!CornerTest(bitmap, t, l, t, l, quad.TopLeft(), budget))
                continue;
            for (const CandidateLine& r : rights) {
                if (!CornerTest(bitmap, t, r, t, r, quad.TopRight(), budget))
                    continue;
                for (const CandidateLine& b : bottoms) {
                    // Right is passed before bottom, so the segment to the right line's first
                    // point is measured first; swapping them changes which measurement a failing
                    // corner spends.
                    if (!CornerTest(bitmap, b, r, r, b, quad.BottomRight(), budget))
                        continue;
                    if (!CornerTest(bitmap, b, l, l, b, quad.BottomLeft(), budget))
                        continue;
                    return quad;
                }
            }
        }
    }
    // Reached when no combination passes, including when any of the four lists is empty.
    return std::nullopt;
}

} // namespace Literal
