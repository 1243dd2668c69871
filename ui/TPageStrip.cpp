#include "ui/TPageStrip.h"

#include "ui/PageListModel.h"

#include <algorithm>

#include <QDropEvent>
#include <QStyleOptionViewItem>

TPageStrip::TPageStrip(QWidget* parent) : QListView(parent) {
    // A list, not icons: icon mode with free movement moves the items on the
    // screen instead of the pages in the document.
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setMovement(QListView::Static);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDragDropOverwriteMode(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(true);
    setUniformItemSizes(false);
    setTextElideMode(Qt::ElideMiddle);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TPageStrip::initViewItemOption(QStyleOptionViewItem* option) const {
    QListView::initViewItemOption(option);
    option->decorationPosition = QStyleOptionViewItem::Top;
    option->decorationAlignment = Qt::AlignHCenter;
    option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
}

void TPageStrip::setModel(QAbstractItemModel* model) {
    QListView::setModel(model);
    m_pages = qobject_cast<PageListModel*>(model);
}

int TPageStrip::count() const {
    return model() ? model()->rowCount() : 0;
}

int TPageStrip::currentRow() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void TPageStrip::setCurrentRow(int row) {
    // The page becomes the only one selected, as a click on it makes it.
    if (model() && selectionModel())
        selectionModel()->setCurrentIndex(model()->index(row, 0),
                                          QItemSelectionModel::ClearAndSelect);
}

QString TPageStrip::ItemText(int row) const {
    return model() ? model()->index(row, 0).data(Qt::DisplayRole).toString() : QString();
}

std::vector<int> TPageStrip::SelectedRows() const {
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TPageStrip::DropRow(QPoint position) const {
    // Before the first page whose middle lies below the point: a drop on the
    // upper half of a page goes before it, one on its lower half or in the gap
    // under it goes after it, and one below the last page goes to the end.
    const int rows = model() ? model()->rowCount() : 0;
    for (int row = 0; row < rows; ++row)
        if (position.y() <= visualRect(model()->index(row, 0)).center().y())
            return row;
    return rows;
}

void TPageStrip::dropEvent(QDropEvent* event) {
    if (event->source() != this || !m_pages) {
        QListView::dropEvent(event);
        return;
    }
    const std::vector<int> rows = SelectedRows();
    const int before = DropRow(event->position().toPoint());
    if (!rows.empty()) {
        if (m_pages->OnMove)
            m_pages->OnMove(rows, before);
        else
            m_pages->Move(rows, before);
    }
    // A copy for the view, so that it takes nothing out: the pages moved.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}
