/*
 * Shows a TPropertyModel's rows in a two-column tree view whose item delegate paints and edits the
 * value cells. TPropertyDelegate picks an editor from each row's kind role: a combo box, an
 * ellipsis editor or a line edit. Choices and texts are committed as they change, not when the
 * editor closes. Dialog rows lead to TPropertyGrid::OpenRowEditor, from the ellipsis button or
 * from Enter on the grid; it reads the row's value, runs the matching IDialogs call and stores a
 * confirmed result with SetValue. Until SetPropertyModel is called, OpenRowEditor and the Enter
 * path do nothing.
 */
#include "gui/widgets/PropertyGrid.h"

#include "gui/dialogs/Dialogs.h"
#include "gui/models/PropertyModel.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <cassert>

namespace gui {
namespace {

using generator::TRowEditor;
using generator::TRowGroup;
using generator::TRowKind;

// The value a text row's editor opened with, kept on the editor.
constexpr const char* OpenedWithProperty = "openedWith";
// Pixel sizes for the painted cells: the swatch square, the extra row height over one text line,
// the space between swatch and text, and the group tile.
constexpr int SwatchEdge = 14;
constexpr int RowPadding = 6;
constexpr int SwatchGap = 4;
constexpr int GroupMarkEdge = 11;
// Filled behind a font sample whose colour is white, so white text does not vanish against the row
// background.
const QColor SilverBackground(0xC0, 0xC0, 0xC0);
const QColor SwatchOutline(0x40, 0x40, 0x40);

// File dialog filters for the frame-image and sound rows, passed to IDialogs::OpenFile as Latin-1
// text.
const char* const FrameImageFilter =
    "All (*.png;*.gif;*.bmp)|*.png;*.gif;*.bmp|PNG files (*.png)|*.png|GIF files (*.gif)|*.gif|"
    "Bitmap files(*.bmp)|*.bmp";
const char* const SoundFilter = "All supported files (*.mp3;*.wav)|*.mp3;*.wav|MP3 files "
                                "(*.mp3)|*.mp3|WAV files (*.wav)|*.wav";

// Reads an int role and casts it to E; a role the index does not provide reads as 0.
template <class E> E Role(const QModelIndex& index, int role) {
    return E(index.data(role).toInt());
}

// Each group's mark: a small tile in a colour of its own.
QColor GroupColor(TRowGroup group) {
    // Groups share five colours in pairs, and Sound has its own. None yields an invalid QColor,
    // which paint never uses because it skips the tile for None.
    switch (group) {
    case TRowGroup::Image:
    case TRowGroup::Movie:
        return QColor(0x3B, 0x82, 0xC4);
    case TRowGroup::Title:
    case TRowGroup::Border:
        return QColor(0xC4, 0x7A, 0x2C);
    case TRowGroup::FootText:
    case TRowGroup::Background:
        return QColor(0x5A, 0x9E, 0x4B);
    case TRowGroup::Sound:
        return QColor(0x8E, 0x5A, 0xB0);
    case TRowGroup::Link:
    case TRowGroup::Navigator:
        return QColor(0xB0, 0x4A, 0x5A);
    case TRowGroup::None:
        break;
    }
    return {};
}

// A dialog row's editor: the cell text and an ellipsis button, which Enter
// presses too.
class TEllipsisEditor : public QWidget {
public:
    // The member initializer copies open into Open for the Enter path before the constructor body
    // moves open into the clicked connection, so a click and Enter run the same callback.
    TEllipsisEditor(const QString& text, QWidget* parent, std::function<void()> open)
        : QWidget(parent), Open(open) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(3, 0, 0, 0);
        layout->setSpacing(0);
        Label = new QLabel(text, this);
        layout->addWidget(Label, 1);
        auto* button = new QToolButton(this);
        button->setText(QStringLiteral("…"));
        button->setAccessibleName(tr("Edit"));
        button->setObjectName(QStringLiteral("EllipsisButton"));
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this, std::move(open));
        // The filter sees keys on the button itself; the focus proxy below puts keyboard focus on
        // the button whenever the view focuses the editor, so Enter reaches the filter.
        button->installEventFilter(this);
        // An opaque background keeps the cell's painted text from showing through the label.
        setAutoFillBackground(true);
        setFocusProxy(button);
    }

    // The value the dialog took over shows while the editor stays open.
    void SetText(const QString& text) { Label->setText(text); }

protected:
    // Return and Enter run Open and are consumed, so the key does not travel on to the delegate or
    // the grid; all other events go to the base filter.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Open();
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    std::function<void()> Open;
    QLabel* Label = nullptr;
};

} // namespace

TPropertyDelegate::TPropertyDelegate(TPropertyGrid& grid)
    : QStyledItemDelegate(&grid), Grid(grid) {}

// Name cells are painted by the base class, shifted right by KeyIndent, with the group tile drawn
// in the gap. Value cells with neither a colour nor a font role also paint normally. The rest get
// the styled background without text, then their own swatch or font sample and the text.
void TPropertyDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    if (index.column() == TPropertyModel::NameColumn) {
        const TRowGroup group = Role<TRowGroup>(index, TPropertyModel::GroupRole);
        item.rect.setLeft(option.rect.left() + TPropertyGrid::KeyIndent);
        QStyledItemDelegate::paint(painter, item, index);
        if (group != TRowGroup::None) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(GroupColor(group));
            // Centres the tile in the KeyIndent gap: with KeyIndent 17 and edge 11 it spans 3 to
            // 14 px from the cell's left, leaving 3 px before the key. Vertically it runs from
            // centre-5 to centre+5.
            const QRect mark(option.rect.left() + (TPropertyGrid::KeyIndent - GroupMarkEdge) / 2,
                             option.rect.center().y() - GroupMarkEdge / 2, GroupMarkEdge,
                             GroupMarkEdge);
            painter->drawRoundedRect(mark, 2, 2);
            painter->restore();
        }
        return;
    }
    const QVariant color = index.data(TPropertyModel::ColorRole);
    const QVariant face = index.data(TPropertyModel::FontRole);
    if (!color.isValid() && !face.isValid()) {
        QStyledItemDelegate::paint(painter, item, index);
        return;
    }
    // The background and selection first, then our own content.
    item.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // CE_ItemViewItem with its text cleared paints the view's own alternating or selected
    // background, and the value text is drawn after it.
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    painter->save();
    QRect text = option.rect.adjusted(3, 0, -3, 0);
    if (color.isValid()) {
        // The rect is 13×13 and drawRect with the 1 px pen outlines one pixel beyond it, so the
        // square covers 14 px, with its top at centre-6. For a cell at x=0 the rect spans 3..15
        // and the text starts at 15+4+1=20.
        const QRect swatch(text.left(), option.rect.center().y() - SwatchEdge / 2 + 1,
                           SwatchEdge - 1, SwatchEdge - 1);
        painter->fillRect(swatch, color.value<QColor>());
        painter->setPen(SwatchOutline);
        painter->drawRect(swatch);
        text.setLeft(swatch.right() + SwatchGap + 1);
    } else {
        // The face in its own font at the grid's text size; white on silver.
        QFont font = face.value<QFont>();
        // The stored font's size is replaced with the cell font's, so the sample always fits the
        // row height.
        font.setPointSizeF(option.font.pointSizeF());
        painter->setFont(font);
        if (index.data(TPropertyModel::FontColorRole).value<QColor>() == Qt::white)
            painter->fillRect(option.rect, SilverBackground);
    }
    // The text colour follows the selection so the value stays readable on the highlight.
    painter->setPen(option.state & QStyle::State_Selected
                        ? option.palette.color(QPalette::HighlightedText)
                        : option.palette.color(QPalette::Text));
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
    painter->restore();
}

QSize TPropertyDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The key is drawn after its group mark, so the column fits both.
    if (index.column() == TPropertyModel::NameColumn)
        size.rwidth() += TPropertyGrid::KeyIndent;
    // Rows of a line of text with room above and below, not the swatch's
    // 14 pixels.
    size.setHeight(std::max(size.height(), option.fontMetrics.height() + RowPadding));
    return size;
}

QWidget* TPropertyDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const {
    // The kind role picks the editor. Every kind other than Choice and Dialog gets a frameless
    // line edit, and only Text rows commit while being edited.
    const auto kind = Role<TRowKind>(index, TPropertyModel::KindRole);
    if (kind == TRowKind::Choice) {
        auto* box = new QComboBox(parent);
        box->setMaxVisibleItems(TPropertyGrid::MaxDropDownRows);
        // The items come from the names role; setEditorData then selects the one matching the cell
        // text.
        box->addItems(index.data(TPropertyModel::NamesRole).toStringList());
        // A choice is taken over as soon as it is made.
        connect(box, &QComboBox::activated, this,
                [this, box] { emit const_cast<TPropertyDelegate*>(this)->commitData(box); });
        return box;
    }
    if (kind == TRowKind::Dialog) {
        // The row is captured by value when the editor opens. The callback goes through the grid,
        // so the button and the grid's Enter key share OpenRowEditor.
        const int row = index.row();
        return new TEllipsisEditor(index.data().toString(), parent,
                                   [this, row] { Grid.OpenRowEditor(row); });
    }
    auto* line = new QLineEdit(parent);
    line->setFrame(false);
    if (kind == TRowKind::Text) {
        // Texts are taken over with every change.
        connect(line, &QLineEdit::textEdited, this,
                [this, line] { emit const_cast<TPropertyDelegate*>(this)->commitData(line); });
        // Esc restores this value in eventFilter. Only Text editors carry it, so Esc in a number
        // editor falls through to the default revert.
        line->setProperty(OpenedWithProperty, index.data());
    }
    return line;
}

// setText does not emit textEdited, so the restored text is committed explicitly before the base
// filter handles Esc and closes the editor. Example: opened with "A", typed "AB" (already
// committed), Esc sets "A" and commits "A".
bool TPropertyDelegate::eventFilter(QObject* watched, QEvent* event) {
    auto* line = qobject_cast<QLineEdit*>(watched);
    if (line && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        const QVariant opened = line->property(OpenedWithProperty);
        if (opened.isValid() && line->text() != opened.toString()) {
            // Taken over like typing, so it merges into the typing's step
            // and leaves none behind.
            line->setText(opened.toString());
            emit commitData(line);
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

void TPropertyDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // dynamic_cast is used because TEllipsisEditor has no Q_OBJECT for qobject_cast. It only shows
    // the new text; setModelData writes nothing for it, since its values reach the model through
    // OpenRowEditor.
    if (auto* ellipsis = dynamic_cast<TEllipsisEditor*>(editor)) {
        ellipsis->SetText(index.data().toString());
        return;
    }
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // findText returns -1 for text that is not among the items, which leaves the box without a
        // current item.
        box->setCurrentIndex(box->findText(index.data().toString()));
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // A text taken over as typed keeps its cursor; a number that was not
        // taken shows the stored value again.
        if (line->text() != index.data().toString())
            line->setText(index.data().toString());
    }
}

void TPropertyDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, box->currentText());
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, line->text());
        line->setModified(false);
    }
}

TPropertyGrid::TPropertyGrid(const QString& objectName, IDialogs& dialogs, QWidget* parent)
    : QTreeView(parent), Dialogs(dialogs) {
    setObjectName(objectName);
    setAccessibleName(objectName);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setItemDelegate(new TPropertyDelegate(*this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // With CurrentChanged among the triggers, moving the current cell opens its editor at once;
    // AnyKeyPressed starts editing when the user types on a row.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    header()->setStretchLastSection(true);
    header()->setSectionsMovable(false);
}

void TPropertyGrid::SetPropertyModel(TPropertyModel* model) {
    Model = model;
    // setModel installs a new selection model, so the redirect below is connected to that one each
    // time a model is set.
    setModel(model);
    header()->setSectionResizeMode(TPropertyModel::NameColumn, QHeaderView::ResizeToContents);
    // Editing happens in the value column, whichever cell of a row was clicked.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Clicking a key cell moves the current index to the value cell of the same row.
                // With the CurrentChanged trigger, that move opens the value cell's editor.
                if (current.isValid() && current.column() != TPropertyModel::ValueColumn)
                    setCurrentIndex(current.siblingAtColumn(TPropertyModel::ValueColumn));
            });
}

int TPropertyGrid::CurrentRow() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void TPropertyGrid::OpenRowEditor(int row) {
    // A grid without a model and an out-of-range row, such as a row number an ellipsis editor
    // captured earlier, are both ignored.
    if (!Model || row < 0 || row >= Model->rowCount())
        return;
    const QModelIndex index = Model->index(row, TPropertyModel::ValueColumn);
    const auto editor = Role<TRowEditor>(index, TPropertyModel::EditorRole);
    // Each case expects its own alternative in the value: a string for files, int64 for colour and
    // transition, TFontValue for fonts. std::get throws std::bad_variant_access otherwise.
    const generator::TRowValue value = Model->Value(row);
    switch (editor) {
    case TRowEditor::PictureFile:
    case TRowEditor::FrameImageFile:
    case TRowEditor::SoundFile: {
        const char* filter = editor == TRowEditor::PictureFile      ? PictureFilter
                             : editor == TRowEditor::FrameImageFile ? FrameImageFilter
                                                                    : SoundFilter;
        const QString current = QString::fromStdString(std::get<std::string>(value));
        const QString chosen = Dialogs.OpenFile(this, QString::fromLatin1(filter), current);
        // The same name again changes nothing.
        if (chosen.isEmpty() || chosen == current)
            return;
        // The chosen path is stored in absolute form.
        Model->SetValue(row, QFileInfo(chosen).absoluteFilePath().toStdString());
        return;
    }
    case TRowEditor::Color: {
        // EditColor edits color in place, and its result says whether the change is stored.
        auto color = model::TColor(std::get<int64_t>(value));
        if (Dialogs.EditColor(this, color))
            Model->SetValue(row, int64_t(color));
        return;
    }
    case TRowEditor::Font: {
        model::TFontValue font = std::get<model::TFontValue>(value);
        if (Dialogs.EditFont(this, font))
            Model->SetValue(row, font);
        return;
    }
    case TRowEditor::Transition: {
        // Only the slide grid has the row; the dialog shows the slide
        // entering over the one before it.
        auto* slides = qobject_cast<TSlidePropertyModel*>(Model);
        assert(slides && "the transition row belongs to a slide");
        // The id is narrowed to int32 for the dialog and widened back to int64 for the stored
        // value.
        auto id = int32_t(std::get<int64_t>(value));
        if (Dialogs.ChooseTransition(this, slides->ShowDocument().State(), slides->Slide(), id))
            Model->SetValue(row, int64_t(id));
        return;
    }
    case TRowEditor::None:
        return;
    }
}

void TPropertyGrid::keyPressEvent(QKeyEvent* event) {
    // Enter on a row with a dialog editor opens that dialog and is consumed. On other rows, or
    // with no model or no current row, the key goes to QTreeView as usual.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && Model && CurrentRow() >= 0) {
        const QModelIndex index = Model->index(CurrentRow(), TPropertyModel::ValueColumn);
        const auto editor = Role<TRowEditor>(index, TPropertyModel::EditorRole);
        if (editor != TRowEditor::None) {
            OpenRowEditor(CurrentRow());
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

} // namespace gui
