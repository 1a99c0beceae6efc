#pragma once

// The two property grids' models: one row per property of the selected slide
// ("Current Slide") or of the show ("Slide Show"), columns "Name" and
// "Value", from the row tables the command line uses too. Every change is a
// step on the document's undo stack; typing into one cell folds into one step.

#include "generator/PropertyRows.h"
#include "gui/document/ShowDocument.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <optional>

namespace gui {

class TPropertyModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TColumn { NameColumn, ValueColumn };
    enum TRole {
        KindRole = Qt::UserRole + 1, // generator::TRowKind
        ValueKindRole,               // generator::TValueKind
        EditorRole,                  // generator::TRowEditor
        GroupRole,                   // generator::TRowGroup
        NamesRole,                   // the choices of a choice row
        ColorRole,                   // the colour of a colour row, as QColor
        FontRole,                    // the face of a font row, as QFont
        FontColorRole,               // the colour of a font row, as QColor
    };

    explicit TPropertyModel(TShowDocument& document, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Takes the cell's text over as the row's kind says: at once for text and
    // choice rows, as a commit for number rows (a text that is no integer
    // shows the stored value again).
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The row's value, and a new value from a dialog row's editor; false
    // when the value was already stored.
    virtual generator::TRowValue Value(int row) const = 0;
    virtual bool SetValue(int row, const generator::TRowValue& value) = 0;
    // The key of a row as the grid shows it.
    virtual QString Key(int row) const = 0;
    // Whether there is a record to show (a selected slide).
    virtual bool HasRecord() const = 0;
    const TShowDocument& ShowDocument() const { return Document; }

protected:
    struct TRowFacts {
        generator::TRowKind Kind;
        generator::TValueKind Value;
        generator::TRowEditor Editor;
        generator::TRowGroup Group;
        std::span<const std::string_view> Names;
        std::optional<int32_t> Min;
        std::optional<int32_t> Max;
        std::string_view Help;
        bool Frames = false;
    };
    virtual int RowTotal() const = 0;
    virtual TRowFacts Facts(int row) const = 0;
    // Each row folds repeated changes into one step under its own key.
    virtual int MergeKey(int row) const = 0;
    void RowsChanged();

    TShowDocument& Document;
};

// The "Current Slide" grid: the selected slide's rows, none without one.
class TSlidePropertyModel final : public TPropertyModel {
    Q_OBJECT

public:
    explicit TSlidePropertyModel(TShowDocument& document, QObject* parent = nullptr);

    // The slide the grid shows; -1 for none.
    void SetSlide(int index);
    int Slide() const;

    generator::TRowValue Value(int row) const override;
    bool SetValue(int row, const generator::TRowValue& value) override;
    QString Key(int row) const override;
    bool HasRecord() const override;
    // Copies row's value of the shown slide to every other slide, as one step.
    bool ApplyToAllSlides(int row);

protected:
    int RowTotal() const override;
    TRowFacts Facts(int row) const override;
    int MergeKey(int row) const override;

private:
    std::optional<TSlideId> Shown;
};

// The "Slide Show" grid.
class TShowPropertyModel final : public TPropertyModel {
    Q_OBJECT

public:
    explicit TShowPropertyModel(TShowDocument& document, QObject* parent = nullptr);

    generator::TRowValue Value(int row) const override;
    bool SetValue(int row, const generator::TRowValue& value) override;
    QString Key(int row) const override;
    bool HasRecord() const override { return true; }

protected:
    int RowTotal() const override;
    TRowFacts Facts(int row) const override;
    int MergeKey(int row) const override;
};

} // namespace gui
