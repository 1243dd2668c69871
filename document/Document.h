#pragma once

#include "document/DocumentPage.h"
#include "pdf/PdfDocument.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What holds for every page of a document when it is written out.
struct DocumentSettings {
    PdfPageOptions page; // the paper and the dots per inch
    // The OCR models of the pages' text layers ("chi_sim+eng"); empty: the
    // pages have no text layer.
    std::string ocrLanguages;

    friend bool operator==(const DocumentSettings&, const DocumentSettings&) = default;
};

// The ordered pages of a document and its settings. Positions count from 0 in
// the document's order; each page also keeps the id it was given when it came
// in, so that it can be found again after others moved or left.
// Not thread-safe: one owner changes it.
class Document {
  public:
    const std::vector<DocumentPage>& Pages() const { return m_pages; }
    std::size_t Count() const { return m_pages.size(); }
    bool Empty() const { return m_pages.empty(); }
    // The page at `position`; throws std::out_of_range beyond the last.
    const DocumentPage& At(std::size_t position) const;

    // Where the page of `id` stands; empty when it is not in the document.
    std::optional<std::size_t> PositionOf(PageId id) const;
    // The page of `id`; null when it is not in the document.
    const DocumentPage* Find(PageId id) const;

    // Puts the page at the end, or before the page at `position` (at most
    // Count()), with a new id, which it gives; the page's own id is ignored.
    PageId Add(DocumentPage page);
    PageId Insert(std::size_t position, DocumentPage page);

    // Takes the page of `id` out; false when it is not in the document.
    bool Remove(PageId id);

    // Takes the page at `from` out and puts it back so that it stands at
    // `to`, the others keeping their order. Throws std::out_of_range unless
    // both are below Count().
    void Move(std::size_t from, std::size_t to);

    // Puts the pages in the order of `ids`, which must name each page of the
    // document once; throws std::invalid_argument otherwise, changing nothing.
    void Reorder(const std::vector<PageId>& ids);

    // The page of `id` becomes `page`, at its place and with its id; false
    // when it is not in the document.
    bool Replace(PageId id, DocumentPage page);

    // The first page without corners; see PageWithoutCorners.
    std::optional<std::size_t> PageWithoutCorners() const;

    DocumentSettings settings;

  private:
    std::vector<DocumentPage> m_pages;
    PageId m_lastId = 0;
};
