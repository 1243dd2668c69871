#include "document/DocumentExport.h"

#include "core/Corrector.h"
#include "core/ImageView.h"
#include "core/Outcome.h"
#include "core/WorkFolder.h"
#include "document/PageOutput.h"
#include "ocr/GlyphlessFont.h"
#include "ocr/Recogniser.h"

#include <filesystem>
#include <stdexcept>

namespace {

[[noreturn]] void PageFails(std::size_t k, const DocumentPage& page, const std::string& why) {
    throw std::runtime_error("第" + std::to_string(k + 1) + "页（" +
                             std::filesystem::path(page.source).filename().string() + "）：" + why);
}

} // namespace

StraightenedPage StraightenPage(const DocumentPage& page) {
    const WorkFolder folder;
    CollectingView view;
    // Straight from the warp, upright as the photo is shown: no work file.
    Corrector corrector(view, folder.Path(), {false, true});
    if (corrector.LoadSource(page.source) != Outcome::Done)
        return {{}, MessageOf(Outcome::NotAPicture)};
    corrector.TurnSource(page.turns);
    if (corrector.RectifyOnto(page.source, *page.corners, page.size) != Outcome::Done)
        return {{}, view.said};
    if (page.dewarp != DewarpMode::Off && page.size.kind != SizeMode::Kind::Corner) {
        // As scan flattens a bent sheet: a flat one keeps the plain
        // transform's result.
        const cv::Size size = corrector.CurrentImage().size();
        const bool trueSize = page.size.kind == SizeMode::Kind::True;
        FlatPage flat =
            page.edges
                ? FlattenPage(corrector.Source(), *page.edges, size, trueSize, page.dewarp)
                : FlattenPage(corrector.Source(), *page.corners, size, trueSize, page.dewarp);
        if (!flat.picture.empty())
            return {std::move(flat.picture), {}};
    }
    return {corrector.CurrentImage(), {}};
}

void ExportPages(const std::string& path, const std::vector<DocumentPage>& pages,
                 const PdfPageOptions& options, const std::function<void(std::size_t)>& done,
                 Recogniser* reader, OrientationFinder* orientation) {
    if (const std::optional<std::size_t> k = PageWithoutCorners(pages))
        PageFails(*k, pages[*k], "还没有纸张的四个角");
    PdfDocument document(path, reader ? GlyphlessFont(reader->Tessdata())
                                      : std::vector<unsigned char>{});
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const DocumentPage& page = pages[k];
        const StraightenedPage straightened = StraightenPage(page);
        if (straightened.picture.empty())
            PageFails(k, page, straightened.why);
        const FinishedPage finished = FinishPage(
            straightened.picture,
            {page.filter, options, std::filesystem::path(page.source).extension().string(), "",
             true, reader, orientation});
        document.AddPage(k, *finished.pdfImage, options, finished.Words());
        if (done)
            done(k + 1);
    }
    document.Finish();
}

void ExportDocument(const std::string& path, const Document& document,
                    const std::function<void(std::size_t)>& done) {
    std::optional<Recogniser> reader;
    if (!document.settings.ocrLanguages.empty())
        reader.emplace(document.settings.ocrLanguages);
    ExportPages(path, document.Pages(), document.settings.page, done, reader ? &*reader : nullptr);
}
