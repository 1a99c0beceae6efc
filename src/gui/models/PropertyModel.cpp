/*
 * Serves the property grids from the generator's row tables. Each row's facts (kind, value type,
 * editor, limits, help) come from the slide or show table, and each value is read from the
 * document through that row's getter. Edits in the Value column go through setData to SetValue,
 * which copies the record as before and after, writes the value into after, and pushes a command
 * that carries the row's merge key. Views refresh through RowsChanged whenever the document
 * reports a changed slide or show, and the slide grid follows its slide by id, so moves don't lose
 * it.
 */
#include "gui/models/PropertyModel.h"

#include "generator/Colors.h"
#include "gui/commands/ShowCommands.h"

#include <QColor>
#include <QFont>

namespace gui {
namespace {

using generator::TRowKind;
using generator::TRowValue;
using generator::TValueKind;

// Merge keys of the two grids' rows, apart from each other and from the
// other commands.
constexpr int SlideMergeBase = 1000;
// Slide row r merges under 1000 + r and show row r under 2000 + r, so the same row number in the
// two grids never folds into one step.
constexpr int ShowMergeBase = 2000;

QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

TPropertyModel::TPropertyModel(TShowDocument& document, QObject* parent)
    : QAbstractTableModel(parent), Document(document) {
    // Either signal refreshes every row, so each grid also repaints when only the other grid's
    // record changed.
    connect(&Document, &TShowDocument::SlideChanged, this, [this] { RowsChanged(); });
    connect(&Document, &TShowDocument::SlideShowChanged, this, [this] { RowsChanged(); });
}

int TPropertyModel::rowCount(const QModelIndex& parent) const {
    // With no selected slide the grid is empty.
    return parent.isValid() || !HasRecord() ? 0 : RowTotal();
}

int TPropertyModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant TPropertyModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == NameColumn ? tr("Name") : tr("Value");
}

Qt::ItemFlags TPropertyModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the Value column is editable, and setData refuses the Name column in any case.
    return index.column() == ValueColumn ? base | Qt::ItemIsEditable : base;
}

QVariant TPropertyModel::data(const QModelIndex& index, int role) const {
    // Rows at or past rowCount get no data, which covers a slide grid whose record is gone and
    // whose rowCount is 0.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const TRowFacts facts = Facts(row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        if (index.column() == NameColumn)
            return Key(row);
        // CellText formats the value for its kind, naming a choice from Names.
        return QString::fromStdString(generator::CellText(facts.Value, facts.Names, Value(row)));
    case Qt::ToolTipRole:
        // The tooltip gets the show's frame rate along with whether the row counts frames.
        return QString::fromStdString(generator::RowToolTip(facts.Help, facts.Frames, Value(row),
                                                            Document.SlideShow().FramePerSecond));
    case KindRole:
        return int(facts.Kind);
    case ValueKindRole:
        return int(facts.Value);
    case EditorRole:
        return int(facts.Editor);
    case GroupRole:
        return int(facts.Group);
    case NamesRole: {
        QStringList names;
        for (std::string_view name : facts.Names)
            names << QString::fromUtf8(name.data(), qsizetype(name.size()));
        return names;
    }
    case ColorRole:
        if (facts.Value != TValueKind::Color)
            return {};
        // A colour row holds its value as int64_t in the variant and converts it through
        // model::TColor.
        return generator::ToQColor(model::TColor(std::get<int64_t>(Value(row))));
    case FontRole:
    case FontColorRole: {
        if (facts.Value != TValueKind::Font)
            return {};
        const TRowValue value = Value(row);
        const auto& font = std::get<model::TFontValue>(value);
        if (role == FontColorRole)
            return generator::ToQColor(font.Color);
        QFont face(ToQString(font.Name));
        // The style is a bit set, so bold and italic are tested independently.
        face.setBold((font.Style & model::FontStyleBold) != 0);
        face.setItalic((font.Style & model::FontStyleItalic) != 0);
        return face;
    }
    default:
        return {};
    }
}

bool TPropertyModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != ValueColumn || role != Qt::EditRole ||
        index.row() >= rowCount())
        return false;
    const int row = index.row();
    const TRowFacts facts = Facts(row);
    const std::string text = value.toString().toStdString();
    switch (facts.Kind) {
    case TRowKind::Number: {
        const std::optional<int64_t> number =
            generator::CommitNumberText(facts.Min, facts.Max, text);
        if (!number) {
            // The cell shows the stored value again.
            emit dataChanged(index, index);
            return false;
        }
        // An unchanged number pushes nothing and reports no change.
        if (Value(row) == TRowValue(*number))
            return false;
        SetValue(row, *number);
        return true;
    }
    case TRowKind::Text:
    case TRowKind::Choice:
        // SetValue returns false without pushing when the converted value equals the stored one.
        return SetValue(row, generator::ValueOfCellText(facts.Value, facts.Names, text));
    case TRowKind::Dialog:
        // Dialog rows change through their editors only.
        return false;
    }
    return false;
}

void TPropertyModel::RowsChanged() {
    // An empty grid has no cells, so index(0, 0) would not be valid.
    if (rowCount() == 0)
        return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

TSlidePropertyModel::TSlidePropertyModel(TShowDocument& document, QObject* parent)
    : TPropertyModel(document, parent) {
    const auto lost = [this] {
        // A removal matters only if it took the shown slide; its id is then no longer found and
        // the grid empties.
        if (Shown && Document.IndexOf(*Shown) < 0)
            SetSlide(-1);
    };
    connect(&Document, &TShowDocument::SlidesRemoved, this, lost);
    // A reset gives every slide a new id, so the shown id would find nothing afterwards.
    connect(&Document, &TShowDocument::AboutToReset, this, [this] { SetSlide(-1); });
}

void TSlidePropertyModel::SetSlide(int index) {
    // Any index outside the list means no slide.
    const std::optional<TSlideId> next = index >= 0 && index < Document.SlideCount()
                                             ? std::optional(Document.SlideIdAt(index))
                                             : std::nullopt;
    // Choosing the slide already shown skips the model reset and keeps the view's state.
    if (next == Shown)
        return;
    beginResetModel();
    Shown = next;
    endResetModel();
}

int TSlidePropertyModel::Slide() const {
    // The index is looked up by id on each call, so it follows the slide through moves and
    // inserts.
    return Shown ? Document.IndexOf(*Shown) : -1;
}

bool TSlidePropertyModel::HasRecord() const {
    return Slide() >= 0;
}

int TSlidePropertyModel::RowTotal() const {
    return int(generator::SlideRows().size());
}

TPropertyModel::TRowFacts TSlidePropertyModel::Facts(int row) const {
    const generator::TSlideRow& r = generator::SlideRows()[size_t(row)];
    return {r.Kind, r.Value, r.Editor, r.Group, r.Names, r.Min, r.Max, r.Help, r.Frames};
}

int TSlidePropertyModel::MergeKey(int row) const {
    return SlideMergeBase + row;
}

QString TSlidePropertyModel::Key(int row) const {
    const std::string_view key = generator::SlideRows()[size_t(row)].Key;
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

TRowValue TSlidePropertyModel::Value(int row) const {
    // Reads the shown slide, so it needs a record; without one Slide() is -1.
    return generator::SlideRows()[size_t(row)].Get(Document.Slide(Slide()));
}

bool TSlidePropertyModel::SetValue(int row, const TRowValue& value) {
    if (!HasRecord() || Value(row) == value)
        return false;
    const generator::TSlideRow& r = generator::SlideRows()[size_t(row)];
    const int slide = Slide();
    // Before and After start as copies of the shown slide, and SetRow writes the new value into
    // After only.
    TSetSlidesCommand::TChange change{*Shown, Document.Slide(slide), Document.Slide(slide)};
    generator::SetRow(generator::SlideRows(), r, change.After, value);
    // The row's merge key lets repeated edits of this row fold into one step, as when typing in
    // one cell.
    Document.UndoStack()->push(new TSetSlidesCommand(Document, {std::move(change)},
                                                     tr("Change %1").arg(Key(row)), MergeKey(row)));
    return true;
}

bool TSlidePropertyModel::ApplyToAllSlides(int row) {
    if (!HasRecord() || row < 0 || row >= RowTotal())
        return false;
    const generator::TSlideRow& r = generator::SlideRows()[size_t(row)];
    // The shown slide's value is the one copied to the other slides.
    const TRowValue value = Value(row);
    std::vector<TSetSlidesCommand::TChange> changes;
    for (int i = 0; i < Document.SlideCount(); ++i) {
        // The source slide is skipped.
        if (i == Slide())
            continue;
        TSetSlidesCommand::TChange change{Document.SlideIdAt(i), Document.Slide(i),
                                          Document.Slide(i)};
        r.Set(change.After, value);
        // Slides that already hold the value are left out, so the step lists only real changes,
        // and with none it pushes nothing.
        if (change.After != change.Before)
            changes.push_back(std::move(change));
    }
    if (changes.empty())
        return false;
    Document.UndoStack()->push(new TSetSlidesCommand(Document, std::move(changes),
                                                     tr("Apply %1 to All Slides").arg(Key(row))));
    return true;
}

TShowPropertyModel::TShowPropertyModel(TShowDocument& document, QObject* parent)
    : TPropertyModel(document, parent) {
    // The show record is replaced as a whole on a reset, so the grid resets around the
    // replacement.
    connect(&Document, &TShowDocument::AboutToReset, this, [this] { beginResetModel(); });
    connect(&Document, &TShowDocument::Reset, this, [this] { endResetModel(); });
}

int TShowPropertyModel::RowTotal() const {
    return int(generator::ShowRows().size());
}

TPropertyModel::TRowFacts TShowPropertyModel::Facts(int row) const {
    const generator::TShowRow& r = generator::ShowRows()[size_t(row)];
    return {r.Kind, r.Value, r.Editor, r.Group, r.Names, r.Min, r.Max, r.Help, r.Frames};
}

int TShowPropertyModel::MergeKey(int row) const {
    return ShowMergeBase + row;
}

QString TShowPropertyModel::Key(int row) const {
    const std::string_view key = generator::ShowRows()[size_t(row)].Key;
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

TRowValue TShowPropertyModel::Value(int row) const {
    return generator::ShowRows()[size_t(row)].Get(Document.SlideShow());
}

bool TShowPropertyModel::SetValue(int row, const TRowValue& value) {
    // An unchanged value pushes no command.
    if (Value(row) == value)
        return false;
    model::TSlideShow after = Document.SlideShow();
    // After starts as a copy of the show and SetRow writes the value into it.
    generator::SetRow(generator::ShowRows(), generator::ShowRows()[size_t(row)], after, value);
    Document.UndoStack()->push(
        new TSetSlideShowCommand(Document, Document.SlideShow(), std::move(after),
                                 tr("Change %1").arg(Key(row)), MergeKey(row)));
    return true;
}

} // namespace gui
