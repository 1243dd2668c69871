#pragma once

#include "pdf/PageExport.h"

#include <functional>
#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QImage>

// The same page for the export: the same photo, turn, corners, size and
// filter.
bool SamePage(const DocumentPage& a, const DocumentPage& b);

// The thumbnail turned by quarter turns clockwise.
QImage TurnedThumbnail(const QImage& thumbnail, int quarterTurns);

// The document's pages as the strip shows them, in their order: each with the
// id that stays with it through moves, its page and its thumbnail. Row r is
// page r + 1. The strip moves rows by dragging; a move, from the view or from
// elsewhere, goes through OnMove, so that the window makes it a step that can
// be undone.
class PageListModel : public QAbstractListModel {
    Q_OBJECT

  public:
    struct Entry {
        int id = 0;
        DocumentPage page;
        QImage thumbnail;
        // The photo's size upright as its EXIF orientation says, before the
        // page's own turns.
        QSize photo;
    };

    // The role that gives a page's id.
    static constexpr int IdRole = Qt::UserRole;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: "N name", and on a second line that no sheet was found;
    // decoration: the thumbnail; foreground: red for a page without corners.
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    // The rows of the dragged pages.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // Pages dragged within the strip move before `row` (at the end for -1).
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                  const QModelIndex& destinationParent, int destinationChild) override;

    // Asked to move the pages at `rows` (in any order) so that they stand
    // together, in their order, before the page now at `before` (rowCount()
    // for the end). Returns whether it moved them. Without a handler the
    // model moves them itself (Move).
    std::function<bool(std::vector<int> rows, int before)> OnMove;

    const std::vector<Entry>& Entries() const { return m_entries; }
    // Replaces all pages, as a reset of the view.
    void SetEntries(std::vector<Entry> entries);
    void Append(Entry entry);
    // Puts the page at `row` in place, keeping its id.
    void Replace(int row, Entry entry);
    // The row of the page with the id; empty when it is no page.
    std::optional<int> RowOf(int id) const;

    // The order of pages after moving `rows` before `before`, as Move makes
    // it; the same order when the move changes nothing.
    std::vector<Entry> Moved(std::vector<int> rows, int before) const;
    void Move(const std::vector<int>& rows, int before);

  private:
    std::vector<Entry> m_entries;
};

// The page turned by quarter turns clockwise: its turn, its corners (kept in
// corner order, in the turned photo's pixels) and its thumbnail.
void TurnPage(PageListModel::Entry& entry, int quarterTurns);
