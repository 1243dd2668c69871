#pragma once

#include "core/Types.h"
#include "sheet/QuadSearch.h"
#include "sheet/SheetPicture.h"

// Moves each side of an outline found on the reduced copy onto the paper's own
// edge where it runs along a shadow, a halo or a second sheet beside the paper
// (OntoPaperEdges), then onto the edge it follows in the full picture: samples
// along the side look for the steepest change of grey of the outline's sense
// across it, a line is fitted to them, and neighbouring lines meet in the
// corners. A side that shows too little (a border line, a side mostly beyond
// the picture or covered) keeps its reduced position. Returns the corners in source pixels, in the outline's
// order.
QuadF RefineOutline(const SheetPicture& picture, const SheetOutline& outline);

// Puts four corners that go round a quad into Quad order: clockwise on the
// screen, starting with the corner whose side to the next one runs most
// nearly to the right.
QuadF InQuadOrder(const QuadF& quad);
