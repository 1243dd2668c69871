#include "document/DocumentPage.h"

std::optional<std::size_t> PageWithoutCorners(const std::vector<DocumentPage>& pages) {
    for (std::size_t k = 0; k < pages.size(); ++k) {
        if (!pages[k].corners)
            return k;
    }
    return std::nullopt;
}
