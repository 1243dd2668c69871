#include "dewarp/LineSpacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Heights of `count` lines from `top`, each gap `grow` times the one before.
std::vector<double> Lines(double top, double gap, double grow, int count) {
    std::vector<double> heights;
    for (int k = 0; k < count; ++k, top += gap, gap *= grow)
        heights.push_back(top);
    return heights;
}

std::vector<double> Join(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SpacingUnevenness, GrowsWithTheSpacingsDrift) {
    struct Case {
        std::string name;
        std::vector<double> heights;
        double least, most;
    };
    const double none = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases{
        {"even", Lines(10, 20, 1, 20), 0, 1e-12},
        // Two paragraphs of their own spacings, apart by a wide gap, and a
        // table's rows: each run even.
        {"paragraphs", Join(Join(Lines(10, 24, 1, 8), Lines(260, 30, 1, 6)), Lines(500, 20, 1, 12)),
         0, 1e-12},
        // Crowded towards the bottom, as a page turning away shows it.
        {"drifting", Lines(10, 20, 0.985, 20), 2e-3, 2e-2},
        {"too few", Lines(10, 20, 1, 6), none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> shuffled(c.heights.rbegin(), c.heights.rend());
        const double u = SpacingUnevenness(shuffled);
        if (std::isinf(c.least)) {
            EXPECT_TRUE(std::isinf(u));
            continue;
        }
        EXPECT_GE(u, c.least);
        EXPECT_LE(u, c.most);
    }
}

} // namespace
