#pragma once

#include "sheet/QuadSearch.h"

#include <opencv2/core/mat.hpp>

// Moves each side of an outline onto the paper's own edge where the line it
// was found on runs just outside the paper: along the outer edge of a shadow
// the sheet casts, of a grey halo round it, or of a second sheet under it.
// There the picture shows a second straight edge just inside the side, nearly
// parallel to it, with paper directly inside that edge and, between the two,
// a strip that is not that paper: darker than both the paper and what lies
// beyond the side (a shadow, a halo), or pale and colourless but of another
// level (a second sheet). A rule printed near the paper's edge has the same
// paper on both hands and leaves its side where it is; so does a printed
// frame with paper beyond it. Sides along the picture's border and sides
// that bend are kept. `grey` is the reduced grey picture the outline was
// found on (8-bit), the outline in its pixels; the result has its corners
// where the moved sides meet, and each moved side's sense of brightness.
SheetOutline OntoPaperEdges(const SheetOutline& outline, const cv::Mat& grey);
