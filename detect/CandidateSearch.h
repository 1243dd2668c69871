#pragma once

#include "detect/CandidateLine.h"
#include "detect/DarkPlane.h"
#include "detect/TBitmap.h"

#include <vector>

// The four candidate searches on a plane that is already built, so that one
// search over a bitmap converts it once. Same results as the TBitmap
// overloads of BorderSearch.h.
std::vector<CandidateLine> TopLines(const DarkPlane& plane);
std::vector<CandidateLine> BottomLines(const DarkPlane& plane);
std::vector<CandidateLine> LeftLines(const DarkPlane& plane);
std::vector<CandidateLine> RightLines(const DarkPlane& plane);

// The candidates of each side of a one-bit bitmap (std::invalid_argument for
// another format): every pair of dark probe pixels, one on each probe line of
// the side, joined by a segment whose coverage exceeds CoverageThreshold.
// Each list runs from the picture's edge inwards, ordered by the first point
// and then by the second, outermost first. Top and bottom search rows 0 up to
// H div 2 and H - 1 down to H div 2 on the probe columns W div 2 -/+
// ProbeSpread; left and right columns 0 up to W div 2 and W - 1 down to
// W div 2 on the probe rows H div 2 -/+ ProbeSpread. Empty for pictures
// narrower or lower than MinimumSearchSize.
std::vector<CandidateLine> TopLines(const TBitmap& bitmap);
std::vector<CandidateLine> BottomLines(const TBitmap& bitmap);
std::vector<CandidateLine> LeftLines(const TBitmap& bitmap);
std::vector<CandidateLine> RightLines(const TBitmap& bitmap);
