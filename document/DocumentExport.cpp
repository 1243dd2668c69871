#include "document/DocumentExport.h"

#include "core/Corrector.h"
#include "core/ImageView.h"
#include "core/Outcome.h"
#include "core/WorkFolder.h"

#include <filesystem>
#include <stdexcept>

namespace {

[[noreturn]] void PageFails(std::size_t k, const DocumentPage& page, const std::string& why) {
    throw std::runtime_error("第" + std::to_string(k + 1) + "页（" +
                             std::filesystem::path(page.source).filename().string() + "）：" + why);
}

} // namespace

void ExportPages(const std::string& path, const std::vector<DocumentPage>& pages,
                 const PdfPageOptions& options, const std::function<void(std::size_t)>& done,
                 const PageReader& read) {
    if (const std::optional<std::size_t> k = PageWithoutCorners(pages))
        PageFails(*k, pages[*k], "还没有纸张的四个角");
    PdfDocument document(path);
    const WorkFolder folder;
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const DocumentPage& page = pages[k];
        CollectingView view;
        // Straight from the warp, upright as the photo is shown: no work file.
        Corrector corrector(view, folder.Path(), {false, true});
        if (corrector.LoadSource(page.source) != Outcome::Done)
            PageFails(k, page, MessageOf(Outcome::NotAPicture));
        corrector.TurnSource(page.turns);
        if (corrector.RectifyOnto(page.source, *page.corners, page.size) != Outcome::Done)
            PageFails(k, page, view.said);
        const FilteredPage filtered = FilterPage(corrector.CurrentImage(), page.filter);
        const std::string extension = std::filesystem::path(page.source).extension().string();
        const std::vector<PdfWord> words =
            read ? read(corrector.CurrentImage(), filtered) : std::vector<PdfWord>{};
        document.AddPage(k, PageImage(filtered.picture, filtered.bilevel, extension), options,
                         words);
        if (done)
            done(k + 1);
    }
    document.Finish();
}
