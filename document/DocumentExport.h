#pragma once

#include "document/Document.h"
#include "document/DocumentPage.h"
#include "document/PageFailure.h"
#include "pdf/PdfDocument.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

class OrientationFinder;
class Recogniser;

// A page's photo straightened as the export makes it, or why it cannot be.
struct StraightenedPage {
    cv::Mat picture; // empty when the page cannot be made
    // Why it cannot be (Unreadable or Declined, naming the photo, at place 0);
    // of no meaning when the picture was made.
    PageFailure failure;
};

// Decodes the page's photo upright as its EXIF orientation says, turns it by
// its turns and straightens it onto its corners with its size mode; a bent
// sheet is then flattened as its dewarp mode says (never in the corner mode).
// No work file. Throws nothing for a photo that cannot be made; the page must
// have corners.
StraightenedPage StraightenPage(const DocumentPage& page);

// Straightens every page onto its corners, runs its filter and writes all of
// them, in their order, into one PDF at `path`, put in place only when it is
// complete; only one page's picture is in memory at a time. A page from a
// JPEG photo goes in as JPEG, a black-and-white page without colour as one
// bit, the others losslessly. `done` hears of each page when it is in.
// Throws PageFailedError with the page and why when a page cannot be made
// (no corners, unreadable, corners declined, its text not read, too long for
// a PDF page), and
// SaveError when the PDF cannot be written; nothing is written then.
// `reader`, when given, gives each page its text layer (ReadForPdf), and
// `orientation` turns each page upright by its text first. The pages are
// straightened as StraightenPage does and made as FinishPage makes a page
// that goes only into a document. Both are used on the calling thread only.
void ExportPages(const std::string& path, const std::vector<DocumentPage>& pages,
                 const PdfPageOptions& options,
                 const std::function<void(std::size_t done)>& done = {},
                 Recogniser* reader = nullptr, OrientationFinder* orientation = nullptr);

// ExportPages for the document's pages with its settings: the text layer read
// with a Recogniser of its OCR languages when it names any (PageEngines,
// whose errors, such as a missing model, come before any page is made).
void ExportDocument(const std::string& path, const Document& document,
                    const std::function<void(std::size_t done)>& done = {});
