/*
 * Builds the property rows through which the show's and each slide's fields are shown, edited and
 * set by key, and converts between user text and row values. Each row is made by a maker template
 * that fixes its kind, value kind, editor, group and follow-up flags. The maker binds getter and
 * setter functions instantiated from a member pointer, so the row reads and writes its field
 * through a TRowValue: an int64_t, a string or a model::TFontValue, as the code uses it.
 * SlideTable and ShowTable are static vectors built on first use. SlideRows and ShowRows hand them
 * out as spans, and FindSlideRow and FindShowRow look rows up by key. ParseRowValue checks user
 * text for a value kind and fills an error that says what was expected. CellText and RowToolTip
 * turn values back into text.
 */
#include "generator/PropertyRows.h"

#include "generator/TransitionEffects.h"
#include "model/Enumerations.h"
#include "model/Paths.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <type_traits>
#include <vector>

namespace generator {
namespace {

using model::TSlideImage;
using model::TSlideShow;

// The position is the stored value, 0 for False and 1 for True. ParseRowValue matches the text and
// returns its index, so "True" becomes 1.
constexpr std::array<std::string_view, 2> BooleanNames{"False", "True"};
// With these names on the LinkTarget row, ParseRowValue refuses any other text for it.
constexpr std::array<std::string_view, 4> LinkTargetNames{"_blank", "_parent", "_self", "_top"};

// Colours are in the record's 0x00BBGGRR order, the reverse of #RRGGBB. ParseColor and ColorName
// both search this table in order, and a colour not listed shows as "Custom".
constexpr std::array<TNamedColor, 20> ColorTable{{
    {0x000000, "Black"}, {0x000080, "Maroon"},      {0x008000, "Green"},
    {0x008080, "Olive"}, {0x800000, "Navy"},        {0x800080, "Purple"},
    {0x808000, "Teal"},  {0x808080, "Gray"},        {0xC0C0C0, "Silver"},
    {0x0000FF, "Red"},   {0x00FF00, "Lime"},        {0x00FFFF, "Yellow"},
    {0xFF0000, "Blue"},  {0xFF00FF, "Fuchsia"},     {0xFFFF00, "Aqua"},
    {0xFFFFFF, "White"}, {0xC0DCC0, "Money Green"}, {0xF0CAA6, "Sky Blue"},
    {0xF0FBFF, "Cream"}, {0xA4A0A0, "Medium Gray"},
}};

// Field access, one template per kind of value, from the member they touch.
template <class R, auto M> TRowValue GetNumber(const R& record) {
    // Widens any integral or enum field to int64_t, the one number type a row value carries.
    return static_cast<int64_t>(record.*M);
}
template <class R, auto M> void SetNumber(R& record, const TRowValue& value) {
    using TField = std::remove_cvref_t<decltype(record.*M)>;
    // Casts back to the field's own type without a range check; number rows are clamped by
    // ParseRowValue before they get here. std::get throws std::bad_variant_access when the value
    // holds no int64_t.
    record.*M = static_cast<TField>(std::get<int64_t>(value));
}
template <class R, auto M> TRowValue GetString(const R& record) {
    return record.*M;
}
template <class R, auto M> void SetString(R& record, const TRowValue& value) {
    // Throws std::bad_variant_access when the value holds no string.
    record.*M = std::get<std::string>(value);
}
template <class R, auto M> TRowValue GetFont(const R& record) {
    return record.*M;
}
template <class R, auto M> void SetFont(R& record, const TRowValue& value) {
    // Replaces the whole font, its colour included. This is why ParseFont always sets a colour.
    record.*M = std::get<model::TFontValue>(value);
}
template <class R, auto M> TRowValue GetFontColor(const R& record) {
    // Reads only the Color of a font member. A font row and its colour row can therefore share one
    // member, as TitleFont and TitleFontColor do.
    return static_cast<int64_t>((record.*M).Color);
}
template <class R, auto M> void SetFontColor(R& record, const TRowValue& value) {
    (record.*M).Color = static_cast<model::TColor>(std::get<int64_t>(value));
}

// One maker per kind of row.
template <class R, auto M>
TPropertyRow<R> NumberRow(std::string_view key, std::optional<int32_t> min,
                          std::optional<int32_t> max, uint32_t followUps,
                          TRowGroup group = TRowGroup::None) {
    // Aggregate initialisation in positional order: key, row kind, value kind, editor, group,
    // follow-ups, names, min, max, getter, setter. A number row has no names, and its min and max
    // are what ParseRowValue clamps to.
    return {key, TRowKind::Number, TValueKind::Integer, TRowEditor::None, group, followUps, {}, min,
            max, &GetNumber<R, M>, &SetNumber<R, M>};
}
template <class R, auto M>
TPropertyRow<R> TextRow(std::string_view key, uint32_t followUps,
                        TRowGroup group = TRowGroup::None) {
    // A text row has no names, so ParseRowValue accepts any text for it.
    return {key, TRowKind::Text,   TValueKind::Text, TRowEditor::None, group, followUps, {}, {},
            {},  &GetString<R, M>, &SetString<R, M>};
}
template <class R, auto M>
TPropertyRow<R> EnumRow(std::string_view key, uint32_t followUps,
                        TRowGroup group = TRowGroup::None) {
    using TField = std::remove_cvref_t<decltype(std::declval<R>().*M)>;
    // The names come from model::TEnumNames for the field's type. The value is stored by position,
    // so ParseRowValue's index of the matched name becomes the enum value.
    return {key,
            TRowKind::Choice,
            TValueKind::Enumeration,
            TRowEditor::None,
            group,
            followUps,
            model::TEnumNames<TField>::Names,
            {},
            {},
            &GetNumber<R, M>,
            &SetNumber<R, M>};
}
template <class R, auto M>
TPropertyRow<R> BooleanRow(std::string_view key, uint32_t followUps,
                           TRowGroup group = TRowGroup::None) {
    // Stored as a number through GetNumber and SetNumber, shown and parsed through BooleanNames.
    return {key,   TRowKind::Choice, TValueKind::Boolean, TRowEditor::None,
            group, followUps,        BooleanNames,        {},
            {},    &GetNumber<R, M>, &SetNumber<R, M>};
}
template <class R, auto M>
TPropertyRow<R> FileRow(std::string_view key, TRowEditor editor, uint32_t followUps,
                        TRowGroup group = TRowGroup::None) {
    // The caller picks the editor: a picture, frame picture or sound file dialog.
    return {key, TRowKind::Dialog, TValueKind::Path, editor, group, followUps, {}, {},
            {},  &GetString<R, M>, &SetString<R, M>};
}
// The row, switching the boolean row key on when it gets a value.
template <class R> TPropertyRow<R> Switching(TPropertyRow<R> row, std::string_view key) {
    // The SoundFile row, for example, names the "Sound" row, which it switches on when it gets a
    // value.
    row.SwitchedOn = key;
    return row;
}
// The row with its help, and whether it counts frames.
template <class R>
TPropertyRow<R> Described(TPropertyRow<R> row, std::string_view help, bool frames = false) {
    row.Help = help;
    // With frames set, RowToolTip adds the time that the frame count lasts.
    row.Frames = frames;
    return row;
}
template <class R, auto M>
TPropertyRow<R> ColorRow(std::string_view key, uint32_t followUps,
                         TRowGroup group = TRowGroup::None) {
    // The colour is stored as a number in 0x00BBGGRR order; CellText shows its name or "Custom".
    return {key, TRowKind::Dialog, TValueKind::Color, TRowEditor::Color, group, followUps, {}, {},
            {},  &GetNumber<R, M>, &SetNumber<R, M>};
}
template <class R, auto M> TPropertyRow<R> FontRow(std::string_view key, uint32_t followUps) {
    // A font row has no group, so it falls under the group of the last row that names one, such as
    // Title.
    return {key,
            TRowKind::Dialog,
            TValueKind::Font,
            TRowEditor::Font,
            TRowGroup::None,
            followUps,
            {},
            {},
            {},
            &GetFont<R, M>,
            &SetFont<R, M>};
}
// Uses the same member as FontRow but touches only its Color.
template <class R, auto M> TPropertyRow<R> FontColorRow(std::string_view key, uint32_t followUps) {
    return {key,
            TRowKind::Dialog,
            TValueKind::Color,
            TRowEditor::Color,
            TRowGroup::None,
            followUps,
            {},
            {},
            {},
            &GetFontColor<R, M>,
            &SetFontColor<R, M>};
}

// Follow-up flag sets for rows whose change affects the slide's picture or the navigator items.
// Flags combine with |.
constexpr uint32_t Picture = ListThumbnail | SlideNavPictures | DesignView;
constexpr uint32_t Navigator = NavigatorPass | DesignView;

const std::vector<TSlideRow>& SlideTable() {
    using S = TSlideImage;
    // Built once, on the first call; a static local's initialisation is thread-safe since C++11.
    // It is never changed afterwards, so spans and row pointers into it stay valid for the rest of
    // the program. IntervalFrames and TransitionFrames have a minimum of 1 and no maximum.
    static const std::vector<TSlideRow> rows{
        Described(EnumRow<S, &S::ImageStyle>("ImageStyle", Picture, TRowGroup::Image),
                  "How the picture fills the stage: at its own size within it, enlarged to fit it, "
                  "or stretched over it"),
        Described(FileRow<S, &S::ImageFile>("ImageFile", TRowEditor::PictureFile,
                                            ListThumbnail | SlideNavPictures | SelectionRefresh |
                                                DesignView),
                  "The picture this slide shows"),
        Described(NumberRow<S, &S::IntervalFrames>("IntervalFrames", 1, {}, NoFollowUp),
                  "How long the slide stays on the stage once its transition has ended", true),
        Described(TSlideRow{"TransitionEffect",
                            TRowKind::Dialog,
                            TValueKind::Effect,
                            TRowEditor::Transition,
                            TRowGroup::None,
                            NoFollowUp,
                            {},
                            {},
                            {},
                            &GetNumber<S, &S::TransitionEffect>,
                            &SetNumber<S, &S::TransitionEffect>},
                  "How the slide comes in over the one before it"),
        Described(NumberRow<S, &S::TransitionFrames>("TransitionFrames", 1, {}, NoFollowUp),
                  "How long the slide takes to come in", true),
        Described(TextRow<S, &S::TitleText>("TitleText", DesignView, TRowGroup::Title),
                  "A title shown over the picture; empty for none"),
        Described(FontRow<S, &S::TitleFont>("TitleFont", DesignView),
                  "The typeface, size and style of the title"),
        Described(FontColorRow<S, &S::TitleFont>("TitleFontColor", DesignView),
                  "The colour of the title"),
        Described(EnumRow<S, &S::TitleAlign>("TitleAlign", DesignView),
                  "How the lines of the title line up: left, centred or right"),
        Described(EnumRow<S, &S::TitleLayout>("TitleLayout", DesignView),
                  "Where on the stage the title sits"),
        Described(NumberRow<S, &S::TitleTextMargin>("TitleTextMargin", {}, {}, DesignView),
                  "The space in pixels between the title and the edge of the stage"),
        Described(NumberRow<S, &S::TitleAlpha>("TitleAlpha (%)", 0, 100, DesignView),
                  "How solid the title is: 100 fully, 0 not seen"),
        Described(TextRow<S, &S::FootText>("FootText", DesignView, TRowGroup::FootText),
                  "A caption shown at the foot of the slide; empty for none"),
        Described(FontRow<S, &S::FootFont>("FootFont", DesignView),
                  "The typeface, size and style of the caption"),
        Described(FontColorRow<S, &S::FootFont>("FootFontColor", DesignView),
                  "The colour of the caption"),
        Described(EnumRow<S, &S::FootAlign>("FootAlign", DesignView),
                  "How the lines of the caption line up: left, centred or right"),
        Described(EnumRow<S, &S::FootLayout>("FootLayout", DesignView),
                  "Where on the stage the caption sits"),
        Described(NumberRow<S, &S::FootTextMargin>("FootTextMargin", {}, {}, DesignView),
                  "The space in pixels between the caption and the edge of the stage"),
        Described(NumberRow<S, &S::FootAlpha>("FootAlpha (%)", 0, 100, DesignView),
                  "How solid the caption is: 100 fully, 0 not seen"),
        Described(BooleanRow<S, &S::Sound>("Sound", NoFollowUp, TRowGroup::Sound),
                  "Whether the slide plays its sound when it comes in"),
        Described(
            Switching(FileRow<S, &S::SoundFile>("SoundFile", TRowEditor::SoundFile, NoFollowUp),
                      "Sound"),
            "The MP3 or WAV file the slide plays; choosing one turns Sound on"),
        Described(TextRow<S, &S::LinkURL>("LinkURL", NoFollowUp, TRowGroup::Link),
                  "A web address the picture opens when clicked; empty for none"),
        Described(TSlideRow{"LinkTarget",
                            TRowKind::Choice,
                            TValueKind::Text,
                            TRowEditor::None,
                            TRowGroup::None,
                            NoFollowUp,
                            LinkTargetNames,
                            {},
                            {},
                            &GetString<S, &S::LinkTarget>,
                            &SetString<S, &S::LinkTarget>},
                  "Where the address opens: a new window (_blank) or in place of the show (_self, "
                  "_parent, _top)"),
    };
    return rows;
}

const std::vector<TShowRow>& ShowTable() {
    using W = TSlideShow;
    // Built once on first use and never changed, like the slide table. FramePerSecond is kept
    // within 1 to 80 and MovieWidth and MovieHeight at least 1. The margins and NavSpace have no
    // bounds.
    static const std::vector<TShowRow> rows{
        Described(NumberRow<W, &W::MovieWidth>("MovieWidth", 1, {}, StageResized | DesignView,
                                               TRowGroup::Movie),
                  "The width of the stage in pixels"),
        Described(NumberRow<W, &W::MovieHeight>("MovieHeight", 1, {}, StageResized | DesignView),
                  "The height of the stage in pixels"),
        Described(NumberRow<W, &W::FramePerSecond>("FramePerSecond", 1, 80, NoFollowUp),
                  "How many frames the show plays each second (1 to 80); more makes transitions "
                  "smoother and the file larger"),
        Described(BooleanRow<W, &W::AutoPlay>("AutoPlay", NoFollowUp),
                  "Whether the slides follow each other by themselves; otherwise the viewer moves "
                  "on with the navigator"),
        Described(BooleanRow<W, &W::Loop>("Loop", NoFollowUp),
                  "Whether the show starts again after the last slide"),
        Described(EnumRow<W, &W::BorderStyle>("BorderStyle", DesignView, TRowGroup::Border),
                  "What surrounds the stage: nothing, a line, or a frame picture"),
        Described(ColorRow<W, &W::BorderColor>("BorderColor", DesignView),
                  "The colour of the border line"),
        Described(FileRow<W, &W::FrameImageFile>("FrameImageFile", TRowEditor::FrameImageFile,
                                                 DesignView),
                  "The picture laid over the stage as its frame"),
        Described(ColorRow<W, &W::FrameBMPTransparentColor>("FrameBMPTransparentColor", DesignView),
                  "The colour of the frame picture that is seen through"),
        Described(NumberRow<W, &W::LeftMargin>("LeftMargin", {}, {}, DesignView),
                  "The space in pixels kept free for the frame at the left of the stage"),
        Described(NumberRow<W, &W::TopMargin>("TopMargin", {}, {}, DesignView),
                  "The space in pixels kept free for the frame at the top of the stage"),
        Described(NumberRow<W, &W::RightMargin>("RightMargin", {}, {}, DesignView),
                  "The space in pixels kept free for the frame at the right of the stage"),
        Described(NumberRow<W, &W::BottomMargin>("BottomMargin", {}, {}, DesignView),
                  "The space in pixels kept free for the frame at the bottom of the stage"),
        Described(EnumRow<W, &W::BackStyle>("BackStyle", DesignView, TRowGroup::Background),
                  "What lies behind the pictures: a colour or a picture"),
        Described(ColorRow<W, &W::BackColor>("BackColor", DesignView),
                  "The colour behind the pictures and of the page around the movie"),
        Described(
            FileRow<W, &W::BackImageFile>("BackImageFile", TRowEditor::PictureFile, DesignView),
            "The picture behind the slides"),
        Described(BooleanRow<W, &W::BackSound>("BackSound", NoFollowUp, TRowGroup::Sound),
                  "Whether the background music plays"),
        Described(
            Switching(
                FileRow<W, &W::BackSoundFile>("BackSoundFile", TRowEditor::SoundFile, NoFollowUp),
                "BackSound"),
            "The MP3 or WAV file played as background music; choosing one turns BackSound on"),
        Described(BooleanRow<W, &W::BackSoundLoop>("BackSoundLoop", NoFollowUp),
                  "Whether the background music starts again when it ends"),
        Described(EnumRow<W, &W::NavigatorStyle>("NavigatorStyle", Navigator, TRowGroup::Navigator),
                  "What the navigator offers the viewer: buttons, slide numbers or thumbnails, or "
                  "nothing"),
        Described(EnumRow<W, &W::NavigatorButtons>("NavigatorButtons", DesignView),
                  "Which buttons the navigator shows"),
        Described(EnumRow<W, &W::NavigatorAlign>("NavigatorAlign", DesignView),
                  "Where on the stage the navigator sits"),
        Described(
            NumberRow<W, &W::NavHorizSpace>("NavHorizSpace", 0, {}, DesignView),
            "The space in pixels between the navigator and the left or right edge of the stage"),
        Described(
            NumberRow<W, &W::NavVertSpace>("NavVertSpace", 0, {}, DesignView),
            "The space in pixels between the navigator and the top or bottom edge of the stage"),
        Described(NumberRow<W, &W::NavThumbnails>("NavThumbnails", 1, {}, DesignView),
                  "How many slide thumbnails or numbers the navigator shows at once"),
        Described(NumberRow<W, &W::NavWidth>("NavWidth", 1, {}, Navigator),
                  "The width of each navigator item in pixels"),
        Described(NumberRow<W, &W::NavHeight>("NavHeight", 1, {}, Navigator),
                  "The height of each navigator item in pixels"),
        Described(NumberRow<W, &W::NavSpace>("NavSpace", {}, {}, DesignView),
                  "The space in pixels between navigator items"),
        Described(NumberRow<W, &W::NavRound>("NavRound", 0, {}, Navigator),
                  "How round the corners of the navigator items are, in pixels"),
        Described(FontRow<W, &W::NavFont>("NavFont", Navigator),
                  "The typeface and size of the slide numbers in the navigator"),
        Described(FontColorRow<W, &W::NavFont>("NavForeColor", Navigator),
                  "The colour of the navigator's numbers and arrows"),
        Described(ColorRow<W, &W::NavBorderColor>("NavBorderColor", Navigator),
                  "The colour of the line around each navigator item"),
        Described(NumberRow<W, &W::NavBorderWidth>("NavBorderWidth", 0, {}, Navigator),
                  "The width in pixels of the line around each navigator item; 0 for none"),
        Described(ColorRow<W, &W::NavBackColor>("NavBackColor", Navigator),
                  "The colour behind each navigator item"),
        Described(NumberRow<W, &W::NavAlpha>("NavAlpha", 0, 100, Navigator),
                  "How solid the navigator is: 100 fully, 0 not seen"),
    };
    return rows;
}

template <class TRow> const TRow* FindRow(std::span<const TRow> rows, std::string_view key) {
    // A linear search that returns the first row whose key matches exactly, case included, or null
    // for an unknown key.
    const auto it =
        std::find_if(rows.begin(), rows.end(), [key](const TRow& row) { return row.Key == key; });
    return it == rows.end() ? nullptr : &*it;
}

// The names of the items, quoted and separated by commas.
template <class TRange, class TName> std::string Quoted(const TRange& items, TName nameOf) {
    // Items named a and b give "a", "b", each name in double quotes, with ", " between them. No
    // items give an empty string.
    std::string list;
    for (const auto& item : items) {
        if (!list.empty())
            list += ", ";
        list += '"';
        list += nameOf(item);
        list += '"';
    }
    return list;
}

std::string Quoted(std::span<const std::string_view> names) {
    // Used for row names, which are already string views.
    return Quoted(names, [](std::string_view name) { return name; });
}

// How a number row keeps its values in bounds, for a message.
std::string ClampText(std::optional<int32_t> min, std::optional<int32_t> max) {
    // With min 0 and max 100 this gives ", kept within 0 to 100", which ParseRowValue appends to
    // "a whole number". With no bounds it gives nothing.
    if (min && max)
        return ", kept within " + std::to_string(*min) + " to " + std::to_string(*max);
    if (min)
        return ", kept at least " + std::to_string(*min);
    if (max)
        return ", kept at most " + std::to_string(*max);
    return {};
}

std::optional<model::TColor> ParseColor(std::string_view text) {
    // Names are matched exactly, case included, and are tried before the #RRGGBB form.
    for (const TNamedColor& named : ColorTable) {
        if (named.Name == text)
            return named.Color;
    }
    // Only the form # followed by six characters gets further. All six must be hex digits:
    // from_chars into an unsigned type takes neither a sign nor a 0x prefix, so any of those
    // leaves end short of the last character.
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    // "#FF8000" reads as 0xFF8000. Red 0xFF moves to the low byte, green 0x80 stays and blue 0x00
    // moves up, which gives 0x0080FF.
    uint32_t rgb = 0;
    const auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), rgb, 16);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // #RRGGBB to the record's 0x00BBGGRR.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Reads "face,size" followed by optional words. " Arial , 12, bold, Red" gives face Arial, size
// 12, bold, and the colour Red.
std::optional<model::TFontValue> ParseFont(std::string_view text) {
    // "Arial, 12, bold" reads as "Arial,12,bold".
    auto trimmed = [](std::string_view part) {
        // Trims spaces only. A part made of nothing but spaces becomes empty.
        const size_t first = part.find_first_not_of(' ');
        return first == std::string_view::npos
                   ? std::string_view()
                   : part.substr(first, part.find_last_not_of(' ') - first + 1);
    };
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t comma = text.find(',', start);
        // For the last part comma is npos, so the count is huge and substr takes the rest of the
        // text.
        parts.push_back(trimmed(text.substr(start, comma - start)));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    // A face and a size are both required; "Arial" alone is refused.
    if (parts.size() < 2 || parts[0].empty())
        return std::nullopt;
    const std::optional<int64_t> size = ParseInteger(parts[1]);
    // The size must run from 1 to the largest int32_t. Zero, negative and overflowing sizes are
    // refused.
    if (!size || *size < 1 || *size > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    model::TFontValue font;
    font.Name = std::string(parts[0]);
    font.Size = int32_t(*size);
    // Style and colour start fresh, so a font written without a colour comes back black, whatever
    // the field held before.
    font.Style = 0;
    font.Color = model::ColorBlack;
    // Style words and a colour may come in any order. Style words must be lowercase, a later
    // colour replaces an earlier one, and any other word refuses the whole font.
    for (size_t i = 2; i < parts.size(); ++i) {
        if (parts[i] == "bold")
            font.Style |= model::FontStyleBold;
        else if (parts[i] == "italic")
            font.Style |= model::FontStyleItalic;
        else if (parts[i] == "underline")
            font.Style |= model::FontStyleUnderline;
        else if (parts[i] == "strikeout")
            font.Style |= model::FontStyleStrikeOut;
        else if (const std::optional<model::TColor> color = ParseColor(parts[i]))
            font.Color = *color;
        else
            return std::nullopt;
    }
    return font;
}

std::optional<int32_t> ParseEffect(std::string_view text) {
    // Text that reads as a number must be an id in TransitionEffectTable. A number that is not
    // there is refused without trying the names.
    if (const std::optional<int64_t> id = ParseInteger(text)) {
        for (const TTransEffect& effect : TransitionEffectTable) {
            if (effect.Id == *id)
                return effect.Id;
        }
        return std::nullopt;
    }
    for (const TTransEffect& effect : TransitionEffectTable) {
        // Otherwise the table name or the display text from EffectText is accepted, whichever
        // matches first.
        if (effect.Name == text || EffectText(effect.Id) == text)
            return effect.Id;
    }
    return std::nullopt;
}

} // namespace

std::span<const TSlideRow> SlideRows() {
    // A span over the static table, valid for the rest of the program.
    return SlideTable();
}

std::span<const TShowRow> ShowRows() {
    return ShowTable();
}

const TSlideRow* FindSlideRow(std::string_view key) {
    return FindRow(SlideRows(), key);
}

const TShowRow* FindShowRow(std::string_view key) {
    return FindRow(ShowRows(), key);
}

std::span<const TNamedColor> NamedColors() {
    return ColorTable;
}

std::string_view ColorName(model::TColor color) {
    // Returns the first name listed for the colour.
    for (const TNamedColor& named : ColorTable) {
        if (named.Color == color)
            return named.Name;
    }
    return "Custom";
}

std::string RowToolTip(std::string_view help, bool frames, const TRowValue& value,
                       int32_t framesPerSecond) {
    std::string tip(help);
    const auto* count = std::get_if<int64_t>(&value);
    if (!frames || !count || framesPerSecond <= 0)
        return tip;
    // Hundredths, so a frame of a fast show still shows as time.
    constexpr int Hundredths = 100;
    constexpr int Tenths = 10;
    const auto hundredths =
        int64_t(std::llround(double(*count) * Hundredths / double(framesPerSecond)));
    std::string seconds = std::to_string(hundredths / Hundredths);
    // Drops trailing zeros. 50 hundredths show as "0.5", and exactly 200 show as "2" with no
    // decimal point.
    if (const int64_t rest = hundredths % Hundredths; rest != 0) {
        seconds += '.';
        seconds += char('0' + rest / Tenths);
        if (rest % Tenths != 0)
            seconds += char('0' + rest % Tenths);
    }
    if (!tip.empty())
        tip += '\n';
    tip += std::to_string(*count) + (*count == 1 ? " frame" : " frames") + " = " + seconds +
           (hundredths == Hundredths ? " second" : " seconds") + " at " +
           std::to_string(framesPerSecond) + " frames a second";
    return tip;
}

std::string CellText(TValueKind kind, std::span<const std::string_view> names,
                     const TRowValue& value) {
    // std::get throws when the value does not hold the alternative the kind expects. A font shows
    // only its face, and a colour shows its table name or "Custom".
    switch (kind) {
    case TValueKind::Integer:
        return std::to_string(std::get<int64_t>(value));
    case TValueKind::Boolean:
        return std::string(model::BoolName(std::get<int64_t>(value) != 0));
    case TValueKind::Enumeration:
        return std::string(model::NameOfValue(names, int32_t(std::get<int64_t>(value))));
    case TValueKind::Text:
    case TValueKind::Path:
        return std::get<std::string>(value);
    case TValueKind::Font:
        return std::get<model::TFontValue>(value).Name;
    case TValueKind::Color:
        return std::string(ColorName(model::TColor(std::get<int64_t>(value))));
    case TValueKind::Effect:
        return EffectText(int32_t(std::get<int64_t>(value)));
    }
    // Reached only for a kind outside the switch, which gives an empty cell.
    return {};
}

std::optional<int64_t> ParseInteger(std::string_view text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars takes a minus sign but no plus sign.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // Refuses empty text, trailing characters ("12px") and values outside int64_t.
    if (error != std::errc() || end != last || first == last)
        return std::nullopt;
    return value;
}

int32_t ClampToRow(std::optional<int32_t> min, std::optional<int32_t> max, int64_t value) {
    // The maximum is applied first and the minimum last, so when min is above max the result is
    // min. After that the value is forced into int32_t, so 2^40 on an unbounded row becomes
    // 2147483647.
    if (max && value > *max)
        value = *max;
    if (min && value < *min)
        value = *min;
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

std::optional<int64_t> CommitNumberText(std::optional<int32_t> min, std::optional<int32_t> max,
                                        std::string_view text) {
    const std::optional<int64_t> value = ParseInteger(text);
    if (!value)
        return std::nullopt;
    // A number out of range is clamped, not refused. "150" on a row kept within 0 to 100 gives
    // 100, and only text that is not a number gives nothing.
    return ClampToRow(min, max, *value);
}

TRowValue ValueOfCellText(TValueKind kind, std::span<const std::string_view> names,
                          std::string_view text) {
    // Boolean and enumeration text goes through model::BoolValue and model::ValueOfName. Every
    // other kind comes back as the text itself, without any check.
    switch (kind) {
    case TValueKind::Boolean:
        return int64_t(model::BoolValue(text));
    case TValueKind::Enumeration:
        return int64_t(model::ValueOfName(names, text));
    default:
        return std::string(text);
    }
}

std::optional<TRowValue> ParseRowValue(TValueKind kind, std::span<const std::string_view> names,
                                       std::optional<int32_t> min, std::optional<int32_t> max,
                                       std::string_view text, std::string_view baseFolder,
                                       std::string& error) {
    // On success it returns the value and leaves error alone. On failure it returns nothing and
    // sets error to what the row expects.
    switch (kind) {
    case TValueKind::Integer:
        if (const std::optional<int64_t> value = CommitNumberText(min, max, text))
            return *value;
        error = "a whole number" + ClampText(min, max);
        return std::nullopt;
    case TValueKind::Boolean:
    case TValueKind::Enumeration:
        // The position of the matching name is the stored value. Matching is exact, case included.
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == text)
                return int64_t(i);
        }
        error = "one of " + Quoted(names);
        return std::nullopt;
    case TValueKind::Text:
        // A text row with no names takes any text. A row with names, such as LinkTarget, takes
        // only one of them.
        if (names.empty() || std::find(names.begin(), names.end(), text) != names.end())
            return std::string(text);
        error = "one of " + Quoted(names);
        return std::nullopt;
    case TValueKind::Path: {
        // Empty clears the file; the stored relative form stays as it is,
        // since it names a file beside the project, not in the current folder.
        if (text.empty() || model::IsRelativePath(text))
            return std::string(text);
        // Other paths are normalised lexically, without touching the disk; "a/./b/../c" becomes
        // "a/c".
        const std::filesystem::path path(text);
        if (path.is_absolute())
            return path.lexically_normal().string();
        // Any other relative text is taken against baseFolder rather than the current folder.
        return (std::filesystem::path(baseFolder) / path).lexically_normal().string();
    }
    case TValueKind::Font:
        if (const std::optional<model::TFontValue> font = ParseFont(text))
            return *font;
        error = "face,size[,bold][,italic][,underline][,strikeout][,#RRGGBB or a colour name]";
        return std::nullopt;
    case TValueKind::Color:
        if (const std::optional<model::TColor> color = ParseColor(text))
            return int64_t(*color);
        // The error lists every colour name in table order after the #RRGGBB form.
        error = "#RRGGBB or one of " +
                Quoted(ColorTable, [](const TNamedColor& named) { return named.Name; });
        return std::nullopt;
    case TValueKind::Effect:
        if (const std::optional<int32_t> id = ParseEffect(text))
            return int64_t(*id);
        // The error gives the id range together with every effect's table name. The ids actually
        // accepted are those listed in TransitionEffectTable.
        error =
            "an effect id from 0 to " + std::to_string(TransitionEffectCount - 1) + " or one of " +
            Quoted(TransitionEffectTable, [](const TTransEffect& effect) { return effect.Name; });
        return std::nullopt;
    }
    // Reached only for a kind outside the switch, which is then refused with error left unchanged.
    return std::nullopt;
}

} // namespace generator
