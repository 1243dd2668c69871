/*
 * Turns a document's pages into one PDF. StraightenPage loads each photo through a Corrector,
 * applies its turns and corners, and may flatten a bent sheet. ExportPages first makes sure every
 * page has corners, then straightens, finishes and adds the pages one at a time. Any failure
 * becomes a PageFailedError that carries the page's place. ExportDocument builds the engines from
 * the settings and passes on only the reader.
 */
#include "document/DocumentExport.h"

#include "core/Corrector.h"
#include "core/ImageView.h"
#include "core/FileError.h"
#include "core/Outcome.h"
#include "core/WorkFolder.h"
#include "document/PageEngines.h"
#include "document/PageOutput.h"
#include "ocr/GlyphlessFont.h"
#include "ocr/Recogniser.h"

#include <filesystem>

namespace {

// The PageFailure factories are called with place 0; the real index is stamped in here before the
// throw.
[[noreturn]] void PageFails(std::size_t k, PageFailure failure) {
    failure.page = k;
    throw PageFailedError(std::move(failure));
}

} // namespace

StraightenedPage StraightenPage(const DocumentPage& page) {
    const WorkFolder folder;
    CollectingView view;
    // Straight from the warp, upright as the photo is shown: no work file.
    Corrector corrector(view, folder.Path(), {false, true});
    if (corrector.LoadSource(page.source) != Outcome::Done) {
        // When RefuseToLoad finds no reason, the page is reported as not a picture.
        const FileError why = RefuseToLoad(page.source).value_or(
            FileError{FileError::What::NotAPicture, page.source});
        return {{}, PageFailure::Unreadable(0, page.source, why)};
    }
    // The turns come before the rectification because the corners are in the turned photo's
    // pixels.
    corrector.TurnSource(page.turns);
    // Dereferences the corners unchecked; ExportPages checks that every page has them before
    // straightening any.
    if (const Outcome outcome = corrector.RectifyOnto(page.source, *page.corners, page.size);
        outcome != Outcome::Done)
        return {{}, PageFailure::Declined(0, page.source, outcome)};
    if (page.dewarp != DewarpMode::Off && page.size.kind != SizeMode::Kind::Corner) {
        // As scan flattens a bent sheet: a flat one keeps the plain
        // transform's result.
        const cv::Size size = corrector.CurrentImage().size();
        const bool trueSize = page.size.kind == SizeMode::Kind::True;
        // Edges a person shaped take precedence over following them from the corners.
        FlatPage flat =
            page.edges
                ? FlattenPage(corrector.Source(), *page.edges, size, trueSize, page.dewarp)
                : FlattenPage(corrector.Source(), *page.corners, size, trueSize, page.dewarp);
        // An empty result, such as for a flat sheet, falls back to the plain transform's picture.
        if (!flat.picture.empty())
            return {std::move(flat.picture), PageFailure{}};
    }
    return {corrector.CurrentImage(), PageFailure{}};
}

void ExportPages(const std::string& path, const std::vector<DocumentPage>& pages,
                 const PdfPageOptions& options, const std::function<void(std::size_t)>& done,
                 Recogniser* reader, OrientationFinder* orientation) {
    // Checked before the PdfDocument is opened, so a page without corners fails before any page is
    // straightened.
    if (const std::optional<std::size_t> k = PageWithoutCorners(pages))
        PageFails(*k, PageFailure::NoCorners(0, pages[*k].source));
    // The glyphless font is made only when there is a reader; otherwise an empty font is passed.
    PdfDocument document(path, reader ? GlyphlessFont(reader->Tessdata())
                                      : std::vector<unsigned char>{});
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const DocumentPage& page = pages[k];
        const StraightenedPage straightened = StraightenPage(page);
        if (straightened.picture.empty())
            PageFails(k, straightened.failure);
        try {
            const FinishedPage finished = FinishPage(
                straightened.picture,
                {page.filter, options, std::filesystem::path(page.source).extension().string(),
                 "", true, reader, orientation});
            document.AddPage(k, *finished.pdfImage, options, finished.Words());
        } catch (const OcrError& error) {
            PageFails(k, PageFailure::Reading(0, page.source, error.what()));
        } catch (const PageTooLongError& error) {
            PageFails(k, PageFailure::TooLong(0, page.source, error.Pixels(), error.Dpi()));
        }
        // Reports the count of pages added so far, for example 1 after the first.
        if (done)
            done(k + 1);
    }
    // Reached only when every page went in, since each failure throws before this point.
    document.Finish();
}

void ExportDocument(const std::string& path, const Document& document,
                    const std::function<void(std::size_t)>& done) {
    // Empty languages make no Recogniser, and upright is false, so no page is turned by its text.
    const PageEngines engines(document.settings.ocrLanguages.empty()
                                  ? std::nullopt
                                  : std::optional(document.settings.ocrLanguages),
                              false);
    ExportPages(path, document.Pages(), document.settings.page, done, engines.Reader());
}
