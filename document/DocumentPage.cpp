/*
 * Finds the first page that lacks corners, and gives a new photo page its defaults.
 */
#include "document/DocumentPage.h"

#include <utility>

std::optional<std::size_t> PageWithoutCorners(const std::vector<DocumentPage>& pages) {
    for (std::size_t k = 0; k < pages.size(); ++k) {
        if (!pages[k].corners)
            return k;
    }
    // This is also the result for an empty list.
    return std::nullopt;
}

DocumentPage PageOfPhoto(std::string source, std::optional<QuadF> corners,
                         PageFilterOptions filter) {
    DocumentPage page;
    page.source = std::move(source);
    page.corners = corners;
    // A new page takes true size and automatic flattening.
    page.size = SizeMode{SizeMode::Kind::True};
    page.filter = filter;
    page.dewarp = DewarpMode::Auto;
    return page;
}
