/*
 * Counts how many corner tests the literal search would make, without running it. Each distinct
 * test is made only once and the totals are multiplied out. A DarkPlane and the four candidate
 * lists come from the bitmap. A corner passes when two lines meet inside the picture and the plane
 * passes from that point to the start of each line. The bottom-right results are gathered first
 * for each right line. Then, for each top line, the top-left and top-right passes are counted and
 * combined with them.
 */
#include "bench/detect/LiteralWork.h"

#include "detect/CandidateSearch.h"
#include "detect/CornerSearch.h"
#include "detect/LineGeometry.h"
#include "detect/DarkPlane.h"

#include <vector>

std::uint64_t LiteralCornerTests(const TBitmap& oneBit) {
    const DarkPlane plane(oneBit);
    const CandidateLists lists{TopLines(plane), LeftLines(plane), RightLines(plane),
                               BottomLines(plane)};
    // The corner must lie within the plane's width and height, and the plane must pass from it to
    // (x1, y1) of both of the given lines.
    const auto corner = [&](const CandidateLine& a, const CandidateLine& b,
                            const CandidateLine& first, const CandidateLine& second) {
        const auto p = IntersectionInside(a, b, plane.Width(), plane.Height());
        return p && plane.Passes(p->x, p->y, first.x1, first.y1) &&
               plane.Passes(p->x, p->y, second.x1, second.y1);
    };
    const std::uint64_t lefts = lists.left.size(), rights = lists.right.size();
    const std::uint64_t bottoms = lists.bottom.size();

    // A bottom-right result depends only on the right and bottom lines, so it is counted once for
    // each right line instead of again for every top and left pair.
    std::vector<std::uint64_t> bottomRightPasses;
    for (const CandidateLine& r : lists.right) {
        std::uint64_t passes = 0;
        for (const CandidateLine& b : lists.bottom)
            passes += corner(b, r, r, b);
        bottomRightPasses.push_back(passes);
    }
    std::uint64_t tests = 0;
    for (const CandidateLine& t : lists.top) {
        std::uint64_t topLeftPasses = 0;
        for (const CandidateLine& l : lists.left)
            topLeftPasses += corner(t, l, t, l);
        // This is the number of tests made below each left line that passes. For example, with 3
        // right lines and 2 bottom lines, where one right line passes with the top and has 1
        // bottom-right pass, the count is 3 + 2 + 1 = 6.
        std::uint64_t perLeft = rights;
        for (std::size_t r = 0; r < rights; ++r) {
            if (corner(t, lists.right[r], t, lists.right[r]))
                perLeft += bottoms + bottomRightPasses[r];
        }
        // The top-right test does not involve the left line, so every passing left line adds the
        // same perLeft; lefts counts the top-left tests themselves. The 64-bit counts hold these
        // products.
        tests += lefts + topLeftPasses * perLeft;
    }
    return tests;
}
