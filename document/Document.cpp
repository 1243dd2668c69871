/*
 * Keeps the pages in a vector in document order and hands out ids from a counter that only grows,
 * so an id is never reused after its page leaves. Every lookup by id goes through PositionOf, a
 * linear scan that Find, Remove, Reorder and Replace all build on.
 */
#include "document/Document.h"

#include <algorithm>
#include <stdexcept>

const DocumentPage& Document::At(std::size_t position) const {
    return m_pages.at(position);
}

std::optional<std::size_t> Document::PositionOf(PageId id) const {
    const auto it = std::find_if(m_pages.begin(), m_pages.end(),
                                 [id](const DocumentPage& page) { return page.id == id; });
    if (it == m_pages.end())
        return std::nullopt;
    return std::size_t(it - m_pages.begin());
}

const DocumentPage* Document::Find(PageId id) const {
    const std::optional<std::size_t> position = PositionOf(id);
    // The pointer points into the vector, so a later Insert, Remove or Reorder can leave it
    // dangling, and a Move can leave it on another page.
    return position ? &m_pages[*position] : nullptr;
}

PageId Document::Add(DocumentPage page) {
    return Insert(m_pages.size(), std::move(page));
}

PageId Document::Insert(std::size_t position, DocumentPage page) {
    // A position equal to the count is allowed and appends.
    if (position > m_pages.size())
        throw std::out_of_range("no place " + std::to_string(position) + " in a document of " +
                                std::to_string(m_pages.size()) + " pages");
    // The counter is raised before use, so the first id is 1 and 0 stays the id of a page in no
    // document.
    page.id = ++m_lastId;
    m_pages.insert(m_pages.begin() + std::ptrdiff_t(position), std::move(page));
    return m_lastId;
}

bool Document::Remove(PageId id) {
    const std::optional<std::size_t> position = PositionOf(id);
    if (!position)
        return false;
    m_pages.erase(m_pages.begin() + std::ptrdiff_t(*position));
    return true;
}

void Document::Move(std::size_t from, std::size_t to) {
    if (from >= m_pages.size() || to >= m_pages.size())
        throw std::out_of_range("no page " + std::to_string(std::max(from, to)) +
                                " in a document of " + std::to_string(m_pages.size()) + " pages");
    const auto first = m_pages.begin();
    // For pages A B C D E, moving 1 to 3 rotates [1,4) to give A C D B E, and moving 3 to 1
    // rotates [1,4) around D to give A D B C E.
    if (from < to)
        std::rotate(first + std::ptrdiff_t(from), first + std::ptrdiff_t(from) + 1,
                    first + std::ptrdiff_t(to) + 1);
    else
        std::rotate(first + std::ptrdiff_t(to), first + std::ptrdiff_t(from),
                    first + std::ptrdiff_t(from) + 1);
}

void Document::Reorder(const std::vector<PageId>& ids) {
    std::vector<DocumentPage> ordered;
    ordered.reserve(m_pages.size());
    // Marks the pages already named, so a duplicate id throws before m_pages is touched.
    std::vector<bool> taken(m_pages.size(), false);
    for (const PageId id : ids) {
        const std::optional<std::size_t> position = PositionOf(id);
        if (!position || taken[*position])
            throw std::invalid_argument("page " + std::to_string(id) +
                                        " is not in the document or named twice");
        taken[*position] = true;
        ordered.push_back(m_pages[*position]);
    }
    // Every id was found and none twice, so equal counts mean each page was named once.
    if (ordered.size() != m_pages.size())
        throw std::invalid_argument("the new order leaves pages out");
    m_pages = std::move(ordered);
}

bool Document::Replace(PageId id, DocumentPage page) {
    const std::optional<std::size_t> position = PositionOf(id);
    if (!position)
        return false;
    page.id = id;
    m_pages[*position] = std::move(page);
    return true;
}

std::optional<std::size_t> Document::PageWithoutCorners() const {
    // The qualifier calls the free function over the pages rather than this member.
    return ::PageWithoutCorners(m_pages);
}
