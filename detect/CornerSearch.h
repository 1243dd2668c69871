#pragma once

#include "core/Types.h"
#include "detect/CandidateLine.h"
#include "detect/DarkPlane.h"

#include <optional>
#include <vector>

struct CandidateLists {
    std::vector<CandidateLine> top;
    std::vector<CandidateLine> left;
    std::vector<CandidateLine> right;
    std::vector<CandidateLine> bottom;
};

// The first combination, top line slowest and bottom line fastest, whose four
// corner tests pass, as its Quad. Each test depends on one pair of lines
// only, so each is made at most once.
std::optional<Quad> SearchCorners(const DarkPlane& plane, const CandidateLists& lists);
