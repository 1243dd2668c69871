#pragma once

#include <vector>

#include <QListView>

class PageListModel;

// The strip of pages beside the image area: thumbnails one below the other,
// reordered by dragging them, a line between pages showing where they go.
// A drag moves all the selected pages at once, as one move of the model.
class TPageStrip : public QListView {
    Q_OBJECT

  public:
    explicit TPageStrip(QWidget* parent);

    void setModel(QAbstractItemModel* model) override;

    // As a list widget says them: the number of pages, the current row (-1
    // for none) and the caption of a row.
    int count() const;
    int currentRow() const;
    void setCurrentRow(int row);
    QString ItemText(int row) const;

    // The selected rows, in order.
    std::vector<int> SelectedRows() const;
    // The row before which pages dropped at `position` (viewport pixels) go:
    // before a page in its upper half, after it in its lower half or in the
    // gap under it, at the end below the last.
    int DropRow(QPoint position) const;

  protected:
    void dropEvent(QDropEvent* event) override;
    // Each page's caption under its thumbnail, centred.
    void initViewItemOption(QStyleOptionViewItem* option) const override;

  private:
    PageListModel* m_pages = nullptr;
};
