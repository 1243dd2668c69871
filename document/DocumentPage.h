#pragma once

#include "core/SizeMode.h"
#include "core/Types.h"
#include "dewarp/FlattenPage.h"
#include "page/PageFilter.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Known to a Document for as long as the page is in it, whatever its place;
// never given twice by one Document.
using PageId = int;

// One page of a document of photos: the photo, how it is turned, where its
// sheet lies and what becomes of it.
struct DocumentPage {
    // Given by the Document that holds the page; 0 for a page in none.
    PageId id = 0;
    std::string source;
    // Quarter turns clockwise after the photo is turned upright as its EXIF
    // orientation says.
    int turns = 0;
    // The sheet's corners in the upright, turned photo's pixels, in corner
    // order; empty while they are not known.
    std::optional<QuadF> corners;
    SizeMode size;
    PageFilterOptions filter;
    // Whether a bent sheet is flattened rather than straightened by its
    // corners alone; a flat one comes out as the plain transform makes it.
    // Pages in the corner mode are never flattened.
    DewarpMode dewarp = DewarpMode::Auto;
    // The sheet's edges as a person shaped them for these corners, which the
    // flattening takes instead of following them from the corners; empty
    // while they were not shaped.
    std::optional<PageEdges> edges;
};

// A photo as it becomes a new page of a document: the sheet's corners where
// they were found, in its true proportions unless the user says otherwise
// for it, flattened where its sheet is bent, with the filter given.
DocumentPage PageOfPhoto(std::string source, std::optional<QuadF> corners,
                         PageFilterOptions filter);

// The page that has no corners yet, the first one; empty when every page has
// them.
std::optional<std::size_t> PageWithoutCorners(const std::vector<DocumentPage>& pages);
