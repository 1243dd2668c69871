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

bool SamePage(const DocumentPage& a, const DocumentPage& b) {
    return a.source == b.source && (a.turns - b.turns) % 4 == 0 && a.corners == b.corners &&
           a.size == b.size && a.filter.filter == b.filter.filter &&
           a.filter.despeckle == b.filter.despeckle;
}

QImage TurnedThumbnail(const QImage& thumbnail, int quarterTurns) {
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (thumbnail.isNull() || turns == 0)
        return thumbnail;
    return thumbnail.transformed(QTransform().rotate(90.0 * turns));
}

void TurnPage(PageListModel::Entry& entry, int quarterTurns) {
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0)
        return;
    DocumentPage& page = entry.page;
    // The photo as the page shows it now.
    QSize size = entry.photo;
    if (((page.turns % 4) + 4) % 2 == 1)
        size.transpose();
    if (page.corners) {
        for (int k = 0; k < turns; ++k) {
            // Pixel (x, y) of a picture h high lands at (h - 1 - y, x).
            for (PointF& p : page.corners->corners)
                p = {size.height() - 1 - p.y, p.x};
            size.transpose();
        }
        OrderCorners(page.corners->corners);
    }
    page.turns = (page.turns + turns) % 4;
    entry.thumbnail = TurnedThumbnail(entry.thumbnail, turns);
}

int PageListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant PageListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_entries.size()))
        return {};
    const Entry& entry = m_entries[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        QString caption = QString::number(index.row() + 1) + QStringLiteral(" ") +
                          ShortName(entry.page.source);
        if (!entry.page.corners)
            caption += QStringLiteral("\n") + QString::fromUtf8(Hints::PageWithoutSheet);
        return caption;
    }
    case Qt::DecorationRole:
        return entry.thumbnail.isNull() ? QVariant() : QVariant(QIcon(QPixmap::fromImage(entry.thumbnail)));
    case Qt::ForegroundRole:
        return entry.page.corners ? QVariant() : QVariant(QColor(200, 0, 0));
    case Qt::ToolTipRole:
        return QString::fromStdString(entry.page.source);
    case IdRole:
        return entry.id;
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
        if (r >= 0 && r < rowCount())
            rows.push_back(r);
    }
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
    for (int r = sourceRow; r < sourceRow + count; ++r)
        rows.push_back(r);
    if (OnMove)
        return OnMove(rows, destinationChild);
    Move(rows, destinationChild);
    return true;
}

void PageListModel::SetEntries(std::vector<Entry> entries) {
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

void PageListModel::Append(Entry entry) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_entries.push_back(std::move(entry));
    endInsertRows();
}

void PageListModel::Replace(int row, Entry entry) {
    if (row < 0 || row >= rowCount())
        return;
    m_entries[std::size_t(row)] = std::move(entry);
    emit dataChanged(index(row), index(row));
}

std::optional<int> PageListModel::RowOf(int id) const {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [id](const Entry& entry) { return entry.id == id; });
    if (it == m_entries.end())
        return std::nullopt;
    return int(it - m_entries.begin());
}

std::vector<PageListModel::Entry> PageListModel::Moved(std::vector<int> rows, int before) const {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [this](int r) { return r < 0 || r >= rowCount(); });
    before = std::clamp(before, 0, rowCount());
    std::vector<Entry> moving, staying;
    int insertAt = 0;
    for (int r = 0; r < rowCount(); ++r) {
        if (r == before)
            insertAt = int(staying.size());
        if (std::binary_search(rows.begin(), rows.end(), r))
            moving.push_back(m_entries[std::size_t(r)]);
        else
            staying.push_back(m_entries[std::size_t(r)]);
    }
    if (before == rowCount())
        insertAt = int(staying.size());
    staying.insert(staying.begin() + insertAt, moving.begin(), moving.end());
    return staying;
}

void PageListModel::Move(const std::vector<int>& rows, int before) {
    std::vector<Entry> moved = Moved(rows, before);
    // Same rows, new order: the captions' numbers change with it.
    emit layoutAboutToBeChanged();
    const QModelIndexList old = persistentIndexList();
    std::vector<int> to(m_entries.size());
    for (std::size_t k = 0; k < moved.size(); ++k)
        to[std::size_t(*RowOf(moved[k].id))] = int(k);
    QModelIndexList now;
    for (const QModelIndex& index : old)
        now << (index.isValid() ? this->index(to[std::size_t(index.row())]) : index);
    m_entries = std::move(moved);
    changePersistentIndexList(old, now);
    emit layoutChanged();
    if (!m_entries.empty())
        emit dataChanged(index(0), index(rowCount() - 1));
}
