#pragma once

// A property grid: the rows of a TPropertyModel in a two-column tree view,
// with an editor per row kind (a line for numbers and texts, a drop-down of
// at most 16 rows for choices, an ellipsis button for dialog rows), colour
// swatches, fonts drawn in their face and group marks beside the keys.

#include "generator/PropertyRows.h"

#include <QStyledItemDelegate>
#include <QTreeView>

namespace gui {

class IDialogs;
class TPropertyModel;
class TPropertyGrid;

class TPropertyDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TPropertyDelegate(TPropertyGrid& grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

protected:
    // Esc gives a text row back the value it had when its editor opened:
    // what was typed was taken over as it was typed.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPropertyGrid& Grid;
};

class TPropertyGrid : public QTreeView {
    Q_OBJECT

public:
    // Choice drop-downs show at most this many rows.
    static constexpr int MaxDropDownRows = 16;
    // The key is drawn this far from the cell's left edge, after the group mark.
    static constexpr int KeyIndent = 17;

    TPropertyGrid(const QString& objectName, IDialogs& dialogs, QWidget* parent = nullptr);

    void SetPropertyModel(TPropertyModel* model);
    TPropertyModel* PropertyModel() const { return Model; }
    // Opens the editor of a dialog row (file, font, colour) and takes a
    // confirmed, different value over.
    void OpenRowEditor(int row);
    // The current row, or -1.
    int CurrentRow() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    IDialogs& Dialogs;
    TPropertyModel* Model = nullptr;
};

} // namespace gui
