#pragma once

#include "sheet/PaperRegion.h"
#include "sheet/QuadSearch.h"

#include <optional>
#include <vector>

// The outline chosen as the sheet's, and how sure the choice is.
struct SheetChoice {
    SheetOutline outline;
    // 0 to 1: how much the outline's inside looks like paper, how well its
    // sides show and how much of the picture it covers, together.
    double confidence = 0;
};

// Whether an inside is so like paper that no outline round it or inside it
// could be the sheet's instead.
bool SurelyPaper(const PaperRegion& inside);

// Chooses among `outlines` (ConvincingOutlines' best first, in the pixels of
// the picture `regions` measures) by their edges and their insides: an
// outline whose inside is not paper (a window's frame round the sheet held up
// before it, a tablet under a page, a facade) ranks below one whose inside is,
// however large it is; among outlines of paper the edges' rank decides. Empty
// when no outline is sure enough to be a sheet's.
std::optional<SheetChoice> ChooseSheet(const std::vector<SheetOutline>& outlines,
                                       const PaperRegions& regions, cv::Size picture);
