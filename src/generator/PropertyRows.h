#pragma once

// The editable properties of a slide and of the show, one row each, in the
// order the property grids show them: the key, how the value is edited, its
// bounds and names, what a change sets off, and how the value is read and
// written. The window's grids and the command line's `set` both work from
// these tables, so a key, a bound or a conversion lives in one place.

#include "model/SlideShow.h"

#include <cassert>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace generator {

// How a cell is edited.
enum class TRowKind : uint8_t {
    Number, // typed, taken over on commit, clamped to the bounds
    Text,   // typed, taken over at once
    Choice, // a drop-down of names
    Dialog, // an editor behind an ellipsis button
};

// What a row's value is.
enum class TValueKind : uint8_t { Integer, Boolean, Enumeration, Text, Path, Font, Color, Effect };

// The editor of a dialog row.
enum class TRowEditor : uint8_t {
    None,
    PictureFile,
    FrameImageFile,
    SoundFile,
    Font,
    Color,
    Transition
};

// The group a row opens, whose icon the grid draws beside its key.
enum class TRowGroup : uint8_t {
    None,
    Image,
    Title,
    FootText,
    Sound,
    Link,
    Movie,
    Border,
    Background,
    Navigator,
};

// What a change of a row sets off, as bits.
enum TFollowUp : uint32_t {
    NoFollowUp = 0,
    ListThumbnail = 1 << 0,    // the slide's list picture
    SlideNavPictures = 1 << 1, // the slide's two navigator pictures
    NavigatorPass = 1 << 2,    // every navigator picture, with progress
    DesignView = 1 << 3,       // the design view is drawn again
    StageResized = 1 << 4,     // the design view takes the new stage size
    SelectionRefresh = 1 << 5, // the slide list and the selected slide's page
};

// A row's value: integers, booleans, enumerations, effects and colours as a
// number, texts and paths as text, fonts whole.
using TRowValue = std::variant<int64_t, std::string, model::TFontValue>;

template <class TRecord> struct TPropertyRow {
    std::string_view Key;
    TRowKind Kind;
    TValueKind Value;
    TRowEditor Editor = TRowEditor::None;
    TRowGroup Group = TRowGroup::None;
    uint32_t FollowUps = NoFollowUp;
    // The names of a choice row, in value order.
    std::span<const std::string_view> Names = {};
    std::optional<int32_t> Min = {};
    std::optional<int32_t> Max = {};
    TRowValue (*Get)(const TRecord&) = nullptr;
    // A font colour row sets the font's colour alone, so copying a row to
    // other slides copies exactly what the row shows.
    void (*Set)(TRecord&, const TRowValue&) = nullptr;
    // The boolean row a non-empty value of this one turns on, or none.
    std::string_view SwitchedOn = {};
    // What the row does, in plain words, for its tooltip.
    std::string_view Help = {};
    // A number of frames, which the tooltip also gives in seconds.
    bool Frames = false;
};

using TSlideRow = TPropertyRow<model::TSlideImage>;
using TShowRow = TPropertyRow<model::TSlideShow>;

// The rows of the "Current Slide" and "Slide Show" pages, in order.
std::span<const TSlideRow> SlideRows();
std::span<const TShowRow> ShowRows();
// What the rows whose values differ between two records set off, as bits.
template <class TRecord>
uint32_t ChangedFollowUps(std::span<const TPropertyRow<TRecord>> rows, const TRecord& before,
                          const TRecord& after) {
    uint32_t followUps = NoFollowUp;
    for (const TPropertyRow<TRecord>& row : rows) {
        if (row.Get(before) != row.Get(after))
            followUps |= row.FollowUps;
    }
    return followUps;
}

// Sets the row's value in record and, for a non-empty value of a row with a
// switch, turns the switch on too: a chosen sound is heard without a second
// step.
template <class TRecord>
void SetRow(std::span<const TPropertyRow<TRecord>> rows, const TPropertyRow<TRecord>& row,
            TRecord& record, const TRowValue& value) {
    row.Set(record, value);
    const auto* text = std::get_if<std::string>(&value);
    if (row.SwitchedOn.empty() || !text || text->empty())
        return;
    for (const TPropertyRow<TRecord>& other : rows) {
        if (other.Key == row.SwitchedOn) {
            other.Set(record, int64_t(1));
            return;
        }
    }
    assert(false && "a switch names a row of the same table");
}

// The tooltip of a row: its help and, for a row of frames, how long its
// value lasts at the show's frame rate.
std::string RowToolTip(std::string_view help, bool frames, const TRowValue& value,
                       int32_t framesPerSecond);

// A row by its key (exact), or null.
const TSlideRow* FindSlideRow(std::string_view key);
const TShowRow* FindShowRow(std::string_view key);

// The named colours, and the name a colour shows under: one of them, else "Custom".
struct TNamedColor {
    model::TColor Color;
    std::string_view Name;
};
std::span<const TNamedColor> NamedColors();
std::string_view ColorName(model::TColor color);

// The text a cell shows for the value.
std::string CellText(TValueKind kind, std::span<const std::string_view> names,
                     const TRowValue& value);
template <class TRecord>
std::string CellText(const TPropertyRow<TRecord>& row, const TRecord& record) {
    return CellText(row.Value, row.Names, row.Get(record));
}

// A decimal integer with an optional sign, nothing else; none otherwise.
std::optional<int64_t> ParseInteger(std::string_view text);
// The number within the row's bounds: the upper bound first, then the lower.
int32_t ClampToRow(std::optional<int32_t> min, std::optional<int32_t> max, int64_t value);

// How a typed text of a number row was taken over.
enum class TNumberCommit : uint8_t {
    Rejected,  // not an integer: the cell shows the stored value again
    Unchanged, // the stored value already: the cell keeps the text as typed
    Changed,   // stored, and the cell shows the stored value
};
// The value a number row's text commits to, or none for a text that is no
// integer; the caller compares it with the stored one.
std::optional<int64_t> CommitNumberText(std::optional<int32_t> min, std::optional<int32_t> max,
                                        std::string_view text);
template <class TRecord>
TNumberCommit CommitNumber(const TPropertyRow<TRecord>& row, TRecord& record,
                           std::string_view text) {
    const std::optional<int64_t> value = CommitNumberText(row.Min, row.Max, text);
    if (!value)
        return TNumberCommit::Rejected;
    if (row.Get(record) == TRowValue(*value))
        return TNumberCommit::Unchanged;
    row.Set(record, *value);
    return TNumberCommit::Changed;
}

// The value a choice or text row takes from the cell's text: a name by exact
// comparison (an unknown one gives 0), a boolean only from "True", a text as
// typed.
TRowValue ValueOfCellText(TValueKind kind, std::span<const std::string_view> names,
                          std::string_view text);

// The value of a command-line "KEY=VALUE": numbers clamp as a commit does,
// choices take their names, colours a name of the table or #RRGGBB, fonts
// "face,size[,bold][,italic][,#RRGGBB]", effects their id or name, paths
// become absolute against baseFolder. None, with what is accepted in error,
// when the text cannot be converted.
std::optional<TRowValue> ParseRowValue(TValueKind kind, std::span<const std::string_view> names,
                                       std::optional<int32_t> min, std::optional<int32_t> max,
                                       std::string_view text, std::string_view baseFolder,
                                       std::string& error);
template <class TRecord>
std::optional<TRowValue> ParseRowValue(const TPropertyRow<TRecord>& row, std::string_view text,
                                       std::string_view baseFolder, std::string& error) {
    return ParseRowValue(row.Value, row.Names, row.Min, row.Max, text, baseFolder, error);
}

} // namespace generator
