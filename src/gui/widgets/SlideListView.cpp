/*
 * Draws the slide list and tracks where a dragged slide would land. The delegate gives every entry
 * one fixed size and paints the model's thumbnail with its 1-based number. It adds a frame when
 * the entry is selected and a line when the entry is the view's DropTarget. The view keeps that
 * target as a persistent index: drag moves carrying the list's slide format set it, and leave and
 * drop clear it, repainting only the entries that change. Selection changes are passed on as
 * CurrentRowChanged with the selected row or -1.
 */
#include "gui/widgets/SlideListView.h"

#include "generator/SlideThumbnail.h"
#include "gui/models/SlideListModel.h"

#include <QDragMoveEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyle>

namespace gui {
namespace {

// Space round each entry's thumbnail in the list.
constexpr int EntryMargin = 2;
// Pen width and colour shared by the selection frame and the drop line.
constexpr int MarkWidth = 3;
const QColor MarkColor(0, 0, 255);

} // namespace

TSlideListDelegate::TSlideListDelegate(TSlideListView& view)
    : QStyledItemDelegate(&view), View(view) {}

QSize TSlideListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Every entry is the thumbnail plus 2 px on each side, which matches the view's uniform item
    // sizes.
    return {generator::ListThumbnailWidth + 2 * EntryMargin,
            generator::ListThumbnailHeight + 2 * EntryMargin};
}

void TSlideListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QImage thumbnail = index.data(TSlideListModel::ThumbnailRole).value<QImage>();
    // An entry without a thumbnail is drawn as nothing, not even its selection frame.
    if (thumbnail.isNull())
        return;
    // Rows count from 0, so row 0 is drawn as number 1.
    generator::DrawThumbnailNumber(thumbnail, index.row() + 1);
    const QRect icon(option.rect.left() + EntryMargin, option.rect.top() + EntryMargin,
                     generator::ListThumbnailWidth, generator::ListThumbnailHeight);
    painter->save();
    painter->drawImage(icon, thumbnail);
    QPen pen(MarkColor, MarkWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const int right = icon.left() + icon.width();
    const int bottom = icon.top() + icon.height();
    if (option.state & QStyle::State_Selected) {
        // The frame lies inside the thumbnail, 3 px from the left and top, 6 from the right and 7
        // from the bottom, where right and bottom are one past the last pixel.
        const QPoint corners[] = {{icon.left() + 3, icon.top() + 3},
                                  {right - 6, icon.top() + 3},
                                  {right - 6, bottom - 7},
                                  {icon.left() + 3, bottom - 7}};
        painter->drawPolygon(corners, 4);
    }
    if (View.DropTarget() == index)
        painter->drawLine(icon.left() + 3, icon.top() + 1, right - 6, icon.top() + 1);
    painter->restore();
}

TSlideListView::TSlideListView(QWidget* parent) : QListView(parent) {
    setObjectName(QStringLiteral("ListView1"));
    setAccessibleName(QStringLiteral("ListView1"));
    setItemDelegate(new TSlideListDelegate(*this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // A slide dropped on an entry takes that entry's place.
    setDragDropOverwriteMode(true);
    // The built-in indicator is off; the delegate's line over the target entry takes its place.
    setDropIndicatorShown(false);
    setDefaultDropAction(Qt::MoveAction);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Never narrower than a thumbnail, whatever the screen's scale leaves
    // the splitter.
    setMinimumWidth(generator::ListThumbnailWidth + 2 * EntryMargin + 2 * frameWidth() +
                    style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
}

int TSlideListView::CurrentRow() const {
    const QModelIndexList rows =
        selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList{};
    // Reads the selection rather than the current index, so a cleared selection gives -1 even
    // while a current index remains.
    return rows.isEmpty() ? -1 : rows.front().row();
}

void TSlideListView::SelectRow(int row) {
    if (!model() || !selectionModel())
        return;
    // Any out-of-range row, -1 included, clears the selection, and selectionChanged then emits
    // CurrentRowChanged(-1).
    if (row < 0 || row >= model()->rowCount()) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex index = model()->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void TSlideListView::dragMoveEvent(QDragMoveEvent* event) {
    QListView::dragMoveEvent(event);
    // Only drags carrying the list's slide format set a target. Other drags, and drags over empty
    // space where indexAt is invalid, clear it.
    const bool fromList = event->mimeData()->hasFormat(TSlideListModel::SlideMimeType);
    SetTarget(fromList ? indexAt(event->position().toPoint()) : QModelIndex());
}

void TSlideListView::dragLeaveEvent(QDragLeaveEvent* event) {
    QListView::dragLeaveEvent(event);
    SetTarget({});
}

void TSlideListView::dropEvent(QDropEvent* event) {
    // The target is cleared before the base class performs the drop, so the line is gone before
    // the model's rows change.
    SetTarget({});
    QListView::dropEvent(event);
}

void TSlideListView::SetTarget(const QModelIndex& index) {
    // An unchanged target repaints nothing; otherwise only the old and new entries are updated.
    if (Target == index)
        return;
    const QModelIndex old = Target;
    Target = index;
    if (old.isValid())
        update(old);
    if (index.isValid())
        update(index);
}

void TSlideListView::selectionChanged(const QItemSelection& selected,
                                      const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    emit CurrentRowChanged(CurrentRow());
}

} // namespace gui
