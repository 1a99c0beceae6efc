#pragma once

// The slide list: each entry drawn as its thumbnail with the slide's number,
// a blue frame round the selected entry and a blue line over the entry a
// dragged slide would go to.

#include <QListView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace gui {

class TSlideListView;

class TSlideListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TSlideListDelegate(TSlideListView& view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TSlideListView& View;
};

class TSlideListView : public QListView {
    Q_OBJECT

public:
    explicit TSlideListView(QWidget* parent = nullptr);

    // The entry a dragged slide is over, if any.
    QModelIndex DropTarget() const { return Target; }
    // The selected row, or -1.
    int CurrentRow() const;
    void SelectRow(int row);

signals:
    void CurrentRowChanged(int row);

protected:
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    void SetTarget(const QModelIndex& index);

    QPersistentModelIndex Target;
};

} // namespace gui
