/*
 * Presents a Document as a flat Qt list, one row per page in document order. Each page's Look
 * (thumbnail and upright photo size) is kept beside it in a map keyed by page id, so looks follow
 * their pages through reorders without being moved themselves. Drags carry row numbers as a stream
 * of qint32 in a private MIME type, and both a drop and moveRows hand the rows to OnMove when it
 * is set, otherwise to Move. Move works out the new id order with Moved, reorders the document,
 * and carries persistent indexes to their pages' new rows by id, all within one layout change.
 */
#include "ui/PageListModel.h"

#include "core/OrderCorners.h"
#include "ui/UserTexts.h"

#include <algorithm>

#include <QColor>
#include <QDataStream>
#include <QIODevice>
#include <QIcon>
#include <QMimeData>
#include <QPixmap>
#include <QTransform>

namespace {

// The rows of pages dragged within the strip; other strips and programs do
// not read it.
const QString RowsType = QStringLiteral("application/x-zarquent-page-rows");

} // namespace

namespace {

// Two absent edges match and one absent against one present do not; otherwise corners, sides, the
// followed flags and the picture must all match.
bool SameEdges(const std::optional<PageEdges>& a, const std::optional<PageEdges>& b) {
    if (!a || !b)
        return !a && !b;
    return a->corners == b->corners && a->sides == b->sides && a->followed == b->followed &&
           a->picture == b->picture;
}

} // namespace

// Ids are not compared, and turns only modulo 4, so turns 1 and 5 (or -3 and 1) count as the same
// page; of the filter only its filter and despeckle fields take part.
bool SamePage(const DocumentPage& a, const DocumentPage& b) {
    return a.source == b.source && (a.turns - b.turns) % 4 == 0 && a.corners == b.corners &&
           a.size == b.size && a.filter.filter == b.filter.filter &&
           a.filter.despeckle == b.filter.despeckle && a.dewarp == b.dewarp &&
           SameEdges(a.edges, b.edges);
}

QImage TurnedThumbnail(const QImage& thumbnail, int quarterTurns) {
    // Any count of quarter turns, negative too, is brought into 0..3: -1 gives ((-1 % 4) + 4) % 4
    // = 3, three clockwise quarters.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (thumbnail.isNull() || turns == 0)
        return thumbnail;
    return thumbnail.transformed(QTransform().rotate(90.0 * turns));
}

void TurnPage(DocumentPage& page, PageListModel::Look& look, int quarterTurns) {
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0)
        return;
    // The photo as the page shows it now.
    QSize size = look.photo;
    // An odd count of turns stands the photo on its side, so width and height swap; ((t % 4) + 4)
    // % 2 gives that parity for negative turns as well.
    if (((page.turns % 4) + 4) % 2 == 1)
        size.transpose();
    if (page.corners) {
        // Each quarter turn maps every corner and then swaps the size, so the next turn uses the
        // turned picture's height: in a photo 400 wide and 300 high, (10, 20) goes to (279, 10),
        // and the size becomes 300 by 400.
        for (int k = 0; k < turns; ++k) {
            // Pixel (x, y) of a picture h high lands at (h - 1 - y, x).
            for (PointF& p : page.corners->corners)
                p = {size.height() - 1 - p.y, p.x};
            size.transpose();
        }
        // After a turn the top-left slot holds a different corner, so the corners are put back in
        // corner order.
        OrderCorners(page.corners->corners);
    }
    // Shaped edges belong to the corners as they were; the turned page's are
    // followed afresh from its turned corners.
    page.edges.reset();
    page.turns = (page.turns + turns) % 4;
    look.thumbnail = TurnedThumbnail(look.thumbnail, turns);
}

int PageListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(Pages().Count());
}

QVariant PageListModel::data(const QModelIndex& index, int role) const {
    // A row past the end gives nothing rather than reading past the document.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const DocumentPage& page = PageAt(index.row());
    const Look& look = LookAt(index.row());
    switch (role) {
    case Qt::DisplayRole: {
        // The number is 1-based: row 0 reads "1 " followed by the photo's short name.
        QString caption = QString::number(index.row() + 1) + QStringLiteral(" ") +
                          ShortName(page.source);
        // A page without corners gets the hint line, and the foreground role below paints the same
        // page red.
        if (!page.corners)
            caption += QStringLiteral("\n") + QString::fromUtf8(Hints::PageWithoutSheet);
        return caption;
    }
    case Qt::DecorationRole:
        // A null thumbnail gives no decoration at all rather than an empty icon.
        return look.thumbnail.isNull() ? QVariant() : QVariant(QIcon(QPixmap::fromImage(look.thumbnail)));
    case Qt::ForegroundRole:
        return page.corners ? QVariant() : QVariant(QColor(200, 0, 0));
    case Qt::ToolTipRole:
        return QString::fromStdString(page.source);
    case IdRole:
        return page.id;
    default:
        return {};
    }
}

Qt::ItemFlags PageListModel::flags(const QModelIndex& index) const {
    // Between pages and after the last a dragged page can be dropped; on a
    // page it cannot (that would ask to merge them).
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

Qt::DropActions PageListModel::supportedDropActions() const {
    return Qt::MoveAction;
}

QStringList PageListModel::mimeTypes() const {
    return {RowsType};
}

QMimeData* PageListModel::mimeData(const QModelIndexList& indexes) const {
    QByteArray rows;
    QDataStream out(&rows, QIODevice::WriteOnly);
    for (const QModelIndex& index : indexes) {
        // Invalid indexes are skipped; rows go out in the order the view lists them, which need
        // not be sorted, as Moved sorts them later.
        if (index.isValid())
            out << qint32(index.row());
    }
    auto* data = new QMimeData; // owned by the drag
    data->setData(RowsType, rows);
    return data;
}

bool PageListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                 const QModelIndex& parent) {
    if (!data || action != Qt::MoveAction || !data->hasFormat(RowsType))
        return false;
    // Dropped on a page: before it.
    const int before = row >= 0 ? row : parent.isValid() ? parent.row() : rowCount();
    std::vector<int> rows;
    QByteArray bytes = data->data(RowsType);
    QDataStream in(&bytes, QIODevice::ReadOnly);
    while (!in.atEnd()) {
        qint32 r = 0;
        in >> r;
        // Rows no longer in the model are dropped, so the payload can only move existing pages.
        if (r >= 0 && r < rowCount())
            rows.push_back(r);
    }
    // With nothing usable left the drop is refused and nothing moves.
    if (rows.empty())
        return false;
    if (OnMove)
        OnMove(rows, before);
    else
        Move(rows, before);
    // Refused as a drop, so that the view does not take the dragged rows out
    // afterwards: they have moved already.
    return false;
}

bool PageListModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                             const QModelIndex& destinationParent, int destinationChild) {
    if (sourceParent.isValid() || destinationParent.isValid() || count <= 0 || sourceRow < 0 ||
        sourceRow + count > rowCount())
        return false;
    std::vector<int> rows;
    // The rows always form one contiguous run, e.g. sourceRow 2 and count 3 give rows 2, 3 and 4;
    // destinationChild is passed on as `before` and Moved clamps it.
    for (int r = sourceRow; r < sourceRow + count; ++r)
        rows.push_back(r);
    if (OnMove)
        return OnMove(rows, destinationChild);
    Move(rows, destinationChild);
    return true;
}

const PageListModel::Look& PageListModel::LookAt(int row) const {
    // Pages with no kept look share this one empty Look, so a reference is always returned.
    static const Look none;
    const auto it = m_state.looks.find(PageAt(row).id);
    return it == m_state.looks.end() ? none : it->second;
}

void PageListModel::SetState(State state) {
    // A full reset, as the whole document and every look may change at once.
    beginResetModel();
    m_state = std::move(state);
    endResetModel();
}

PageId PageListModel::Append(DocumentPage page, Look look) {
    // The new page's row is the count before adding, since the page goes at the end.
    const int row = rowCount();
    beginInsertRows({}, row, row);
    const PageId id = m_state.document.Add(std::move(page));
    // The look is filed under the id the document hands out, which is how LookAt finds it again.
    m_state.looks[id] = std::move(look);
    endInsertRows();
    return id;
}

void PageListModel::Replace(int row, DocumentPage page) {
    if (row < 0 || row >= rowCount())
        return;
    const PageId id = PageAt(row).id;
    m_state.document.Replace(id, std::move(page));
    // Only this row is reported changed; the id, and so the look, stay with it.
    emit dataChanged(index(row), index(row));
}

void PageListModel::Replace(int row, DocumentPage page, Look look) {
    if (row < 0 || row >= rowCount())
        return;
    // The look is stored before the page so that the dataChanged the other overload emits already
    // shows the new thumbnail.
    m_state.looks[PageAt(row).id] = std::move(look);
    Replace(row, std::move(page));
}

std::optional<int> PageListModel::RowOf(PageId id) const {
    const std::optional<std::size_t> position = Pages().PositionOf(id);
    return position ? std::optional<int>(int(*position)) : std::nullopt;
}

std::vector<PageId> PageListModel::Moved(std::vector<int> rows, int before) const {
    // Sorting, then removing duplicates and out-of-range rows, lets binary_search below test
    // membership, and a row given twice moves only once.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [this](int r) { return r < 0 || r >= rowCount(); });
    // A `before` past either end is pinned to the first or last gap.
    before = std::clamp(before, 0, rowCount());
    std::vector<PageId> moving, staying;
    std::size_t insertAt = 0;
    for (int r = 0; r < rowCount(); ++r) {
        // insertAt counts the staying pages above `before`, which is where the moving block goes.
        if (r == before)
            insertAt = staying.size();
        if (std::binary_search(rows.begin(), rows.end(), r))
            moving.push_back(PageAt(r).id);
        else
            staying.push_back(PageAt(r).id);
    }
    // before == rowCount() is never met in the loop, so the block goes after every staying page.
    // Moving row 1 before 4 among rows 0..4: staying is 0, 2, 3, 4, insertAt is 3, and the order
    // becomes 0, 2, 3, 1, 4.
    if (before == rowCount())
        insertAt = staying.size();
    staying.insert(staying.begin() + std::ptrdiff_t(insertAt), moving.begin(), moving.end());
    return staying;
}

void PageListModel::Move(const std::vector<int>& rows, int before) {
    const std::vector<PageId> order = Moved(rows, before);
    // Same rows, new order: the captions' numbers change with it.
    emit layoutAboutToBeChanged();
    // Persistent indexes are read as page ids before the reorder and put back at those pages' new
    // rows after it, so each still points at the same page.
    const QModelIndexList old = persistentIndexList();
    std::vector<PageId> ids;
    for (const QModelIndex& index : old)
        ids.push_back(index.isValid() ? PageAt(index.row()).id : 0);
    m_state.document.Reorder(order);
    QModelIndexList now;
    for (std::size_t k = 0; k < ids.size(); ++k)
        now << (old[qsizetype(k)].isValid() ? index(*RowOf(ids[k])) : old[qsizetype(k)]);
    changePersistentIndexList(old, now);
    emit layoutChanged();
    // On an empty list there is no index(0) to report.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}
