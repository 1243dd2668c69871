#pragma once

#include "BorderSearch.h"
#include "DarkPlane.h"

#include <vector>

// The four candidate searches on a plane that is already built, so that one
// search over a bitmap converts it once. Same results as the TBitmap
// overloads of BorderSearch.h.
std::vector<CandidateLine> TopLines(const DarkPlane& plane);
std::vector<CandidateLine> BottomLines(const DarkPlane& plane);
std::vector<CandidateLine> LeftLines(const DarkPlane& plane);
std::vector<CandidateLine> RightLines(const DarkPlane& plane);
