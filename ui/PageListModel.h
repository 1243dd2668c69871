#pragma once

#include "document/Document.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QImage>
#include <QSize>

// The same page for the export: the same photo, turn, corners, size and
// filter, whatever its id.
bool SamePage(const DocumentPage& a, const DocumentPage& b);

// The thumbnail turned by quarter turns clockwise.
QImage TurnedThumbnail(const QImage& thumbnail, int quarterTurns);

// The document as the strip shows it: its pages in their order, row r being
// page r + 1, each with its thumbnail. A move of rows, from a drag in the view
// or from elsewhere, goes through OnMove, so that the window makes it a step
// that can be undone.
class PageListModel : public QAbstractListModel {
    Q_OBJECT

  public:
    // How a page shows, beside what the document holds of it.
    struct Look {
        QImage thumbnail;
        // The photo's size upright as its EXIF orientation says, before the
        // page's own turns.
        QSize photo;
    };
    // Everything the model holds, as an undo step keeps it.
    struct State {
        Document document;
        std::map<PageId, Look> looks;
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

    const Document& Pages() const { return m_state.document; }
    const State& Current() const { return m_state; }
    const DocumentPage& PageAt(int row) const { return Pages().At(std::size_t(row)); }
    const Look& LookAt(int row) const;
    // Replaces everything, as a reset of the view.
    void SetState(State state);
    // Adds the page at the end; gives its id.
    PageId Append(DocumentPage page, Look look);
    // Puts the page at `row` in place, keeping its id.
    void Replace(int row, DocumentPage page);
    void Replace(int row, DocumentPage page, Look look);
    // The row of the page with the id; empty when it is no page.
    std::optional<int> RowOf(PageId id) const;

    // The ids in the order that moving `rows` before `before` makes.
    std::vector<PageId> Moved(std::vector<int> rows, int before) const;
    void Move(const std::vector<int>& rows, int before);

  private:
    State m_state;
};

// The page turned by quarter turns clockwise: its turn, its corners (kept in
// corner order, in the turned photo's pixels) and its thumbnail.
void TurnPage(DocumentPage& page, PageListModel::Look& look, int quarterTurns);
