/*
 * Checks the property grid tables of generator for slides and for the whole show: the keys in grid
 * order, how each row is edited, its bounds, group starts, follow-up flags and help text, and the
 * conversions between stored values and cell text. Rows are reached through SlideRows and
 * ShowRows, or looked up by exact key with FindSlideRow and FindShowRow, which return pointers
 * into those same tables. ExpectRows, ExpectCommits and ExpectParsed run tables of cases against
 * those rows. Commits start from default-constructed model records, so the expected numbers lean
 * on the records' defaults. CommitNumber clamps and compares typed numbers, while ParseRowValue
 * turns text of any kind into a value, or into an error message that lists what is accepted.
 */
#include "generator/PropertyRows.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using generator::TNumberCommit;
using generator::TRowKind;
using generator::TRowValue;
using generator::TValueKind;
using std::nullopt;

// One expected grid row. Min and Max are positional, so {"IntervalFrames", Number, 1} gives a
// lower bound of 1 and no upper bound; an empty bound leaves that side open.
struct TExpectedRow {
    std::string_view Key;
    TRowKind Kind;
    std::optional<int32_t> Min = {};
    std::optional<int32_t> Max = {};
};

// Short names so the tables below read as key and kind columns.
constexpr auto Number = TRowKind::Number, Text = TRowKind::Text, Choice = TRowKind::Choice,
               Dialog = TRowKind::Dialog;

// The grids as the user sees them: keys in order, how each is edited, the
// bounds of number rows.
const std::vector<TExpectedRow> ExpectedSlideRows{
    {"ImageStyle", Choice},
    {"ImageFile", Dialog},
    {"IntervalFrames", Number, 1},
    {"TransitionEffect", Dialog},
    {"TransitionFrames", Number, 1},
    {"TitleText", Text},
    {"TitleFont", Dialog},
    {"TitleFontColor", Dialog},
    {"TitleAlign", Choice},
    {"TitleLayout", Choice},
    {"TitleTextMargin", Number},
    {"TitleAlpha (%)", Number, 0, 100},
    {"FootText", Text},
    {"FootFont", Dialog},
    {"FootFontColor", Dialog},
    {"FootAlign", Choice},
    {"FootLayout", Choice},
    {"FootTextMargin", Number},
    {"FootAlpha (%)", Number, 0, 100},
    {"Sound", Choice},
    {"SoundFile", Dialog},
    {"LinkURL", Text},
    {"LinkTarget", Choice},
};

// The show-wide grid, checked the same way as the slide grid.
const std::vector<TExpectedRow> ExpectedShowRows{
    {"MovieWidth", Number, 1},
    {"MovieHeight", Number, 1},
    {"FramePerSecond", Number, 1, 80},
    {"AutoPlay", Choice},
    {"Loop", Choice},
    {"BorderStyle", Choice},
    {"BorderColor", Dialog},
    {"FrameImageFile", Dialog},
    {"FrameBMPTransparentColor", Dialog},
    {"LeftMargin", Number},
    {"TopMargin", Number},
    {"RightMargin", Number},
    {"BottomMargin", Number},
    {"BackStyle", Choice},
    {"BackColor", Dialog},
    {"BackImageFile", Dialog},
    {"BackSound", Choice},
    {"BackSoundFile", Dialog},
    {"BackSoundLoop", Choice},
    {"NavigatorStyle", Choice},
    {"NavigatorButtons", Choice},
    {"NavigatorAlign", Choice},
    {"NavHorizSpace", Number, 0},
    {"NavVertSpace", Number, 0},
    {"NavThumbnails", Number, 1},
    {"NavWidth", Number, 1},
    {"NavHeight", Number, 1},
    {"NavSpace", Number},
    {"NavRound", Number, 0},
    {"NavFont", Dialog},
    {"NavForeColor", Dialog},
    {"NavBorderColor", Dialog},
    {"NavBorderWidth", Number, 0},
    {"NavBackColor", Dialog},
    {"NavAlpha", Number, 0, 100},
};

// Sizes are compared first with ASSERT so the loop never reads past either list. Each row is then
// checked field by field, with SCOPED_TRACE naming the row from 1 so a failure points at its grid
// position.
template <class TRow>
void ExpectRows(std::span<const TRow> rows, const std::vector<TExpectedRow>& expected) {
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1) + " " + std::string(expected[i].Key));
        EXPECT_EQ(rows[i].Key, expected[i].Key);
        EXPECT_EQ(rows[i].Kind, expected[i].Kind);
        EXPECT_EQ(rows[i].Min, expected[i].Min);
        EXPECT_EQ(rows[i].Max, expected[i].Max);
        // Every row, whatever its kind, must have both a getter and a setter.
        EXPECT_TRUE(rows[i].Get != nullptr && rows[i].Set != nullptr);
        // A choice row has names to drop down, no other row has.
        EXPECT_EQ(rows[i].Names.empty(), rows[i].Kind != TRowKind::Choice);
    }
}

TEST(PropertyRows, KeysKindsAndBoundsInGridOrder) {
    ExpectRows(generator::SlideRows(), ExpectedSlideRows);
    ExpectRows(generator::ShowRows(), ExpectedShowRows);
    // FindSlideRow returns a pointer into SlideRows itself, so equal addresses show that lookup
    // and table agree. Index 11 is the twelfth row, TitleAlpha (%).
    EXPECT_EQ(generator::FindSlideRow("TitleAlpha (%)"), &generator::SlideRows()[11]);
    EXPECT_EQ(generator::FindShowRow("NavAlpha"), &generator::ShowRows().back());
    // Lookup compares the whole key exactly: no suffix is dropped, no key from the other table is
    // found, and case is not folded.
    EXPECT_EQ(generator::FindSlideRow("TitleAlpha"), nullptr);
    EXPECT_EQ(generator::FindSlideRow("MovieWidth"), nullptr);
    EXPECT_EQ(generator::FindShowRow("navalpha"), nullptr);
}

TEST(PropertyRows, GroupsAndFollowUps) {
    using enum generator::TRowGroup;
    // Positions count from 1 and list only rows whose Group is set, each the first row of its
    // group; for example 6 is TitleText and 13 is FootText. Any extra or missing group mark
    // changes the list.
    const std::vector<std::pair<size_t, generator::TRowGroup>> slideGroups{
        {1, Image}, {6, Title}, {13, FootText}, {20, Sound}, {22, Link}};
    // On the show grid 14 is BackStyle, 17 BackSound and 20 NavigatorStyle.
    const std::vector<std::pair<size_t, generator::TRowGroup>> showGroups{
        {1, Movie}, {6, Border}, {14, Background}, {17, Sound}, {20, Navigator}};
    // Takes the span by value and lists each grouped row as its 1-based position and group.
    auto groupsOf = [](auto rows) {
        std::vector<std::pair<size_t, generator::TRowGroup>> groups;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Group != None)
                groups.emplace_back(i + 1, rows[i].Group);
        return groups;
    };
    EXPECT_EQ(groupsOf(generator::SlideRows()), slideGroups);
    EXPECT_EQ(groupsOf(generator::ShowRows()), showGroups);

    using namespace generator;
    // FollowUps is a bit mask of flags joined with |, compared whole, so a row with one flag too
    // many or too few fails. NoFollowUp is the empty mask.
    const std::vector<std::pair<std::string_view, uint32_t>> slideFollowUps{
        {"ImageStyle", ListThumbnail | SlideNavPictures | DesignView},
        {"ImageFile", ListThumbnail | SlideNavPictures | SelectionRefresh | DesignView},
        {"IntervalFrames", NoFollowUp},
        {"TransitionEffect", NoFollowUp},
        {"TitleFontColor", DesignView},
        {"FootAlpha (%)", DesignView},
        {"SoundFile", NoFollowUp},
        {"LinkTarget", NoFollowUp},
    };
    // The found pointer is dereferenced directly, so each key listed must exist.
    for (const auto& [key, followUps] : slideFollowUps)
        EXPECT_EQ(FindSlideRow(key)->FollowUps, followUps) << key;
    const std::vector<std::pair<std::string_view, uint32_t>> showFollowUps{
        {"MovieWidth", StageResized | DesignView},
        {"FramePerSecond", NoFollowUp},
        {"BackColor", DesignView},
        {"NavigatorStyle", NavigatorPass | DesignView},
        {"NavigatorButtons", DesignView},
        {"NavThumbnails", DesignView},
        {"NavWidth", NavigatorPass | DesignView},
        {"NavForeColor", NavigatorPass | DesignView},
        {"NavAlpha", NavigatorPass | DesignView},
        {"BackSoundLoop", NoFollowUp},
    };
    for (const auto& [key, followUps] : showFollowUps)
        EXPECT_EQ(FindShowRow(key)->FollowUps, followUps) << key;
}

// Stored is the value the row must hold after the commit; for Rejected it is the default that
// stays.
struct TCommitCase {
    std::string_view Key;
    std::string_view Typed;
    TNumberCommit Result;
    int64_t Stored;
    // Committed first, when the default will not do.
    std::optional<int64_t> Start = {};
};

// Each text typed into a record with the defaults; only the row's own field
// may change.
template <class TRecord, class TFind>
void ExpectCommits(const std::vector<TCommitCase>& cases, TFind find) {
    // A fresh default record for each case keeps the cases independent.
    for (const TCommitCase& c : cases) {
        TRecord record;
        const generator::TPropertyRow<TRecord>& row = *find(c.Key);
        // Start lets a case begin from a value other than the default, as NavRound does from 4.
        if (c.Start)
            row.Set(record, *c.Start);
        EXPECT_EQ(generator::CommitNumber(row, record, c.Typed), c.Result)
            << c.Key << " " << c.Typed;
        EXPECT_EQ(row.Get(record), TRowValue(c.Stored)) << c.Key << " " << c.Typed;
        // Setting only this row's field on a second default record and comparing whole records
        // catches a commit that touches any other field.
        TRecord expected;
        row.Set(expected, c.Stored);
        EXPECT_EQ(record, expected) << c.Key << " " << c.Typed;
    }
}

// Every row says what it does; rows of frames, and only they, also say how
// long that is.
TEST(PropertyRows, ToolTipsSayWhatEachRowDoesAndFramesAsSeconds) {
    // Help must be longer than 10 characters. Frames is true exactly when the key ends in Frames,
    // as IntervalFrames and TransitionFrames do.
    const auto check = [](const auto& rows) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.Key));
            EXPECT_GT(row.Help.size(), 10U);
            EXPECT_EQ(row.Frames, row.Key.ends_with("Frames"));
        }
    };
    check(generator::SlideRows());
    check(generator::ShowRows());

    // Seconds are frames divided by rate, shown with at most two decimals and no trailing zeros:
    // 20 / 30 = 0.666... gives 0.67, 1 / 80 = 0.0125 gives 0.01, and 15 / 10 gives 1.5. A count of
    // exactly 1 takes the singular frame or second.
    const struct {
        int64_t Frames;
        int32_t Rate;
        const char* Tail;
    } cases[] = {
        {60, 30, "60 frames = 2 seconds at 30 frames a second"},
        {20, 30, "20 frames = 0.67 seconds at 30 frames a second"},
        {1, 80, "1 frame = 0.01 seconds at 80 frames a second"},
        {12, 12, "12 frames = 1 second at 12 frames a second"},
        {15, 10, "15 frames = 1.5 seconds at 10 frames a second"},
        {0, 30, "0 frames = 0 seconds at 30 frames a second"},
    };
    // Each tooltip is the help, a line break, then the time line.
    for (const auto& c : cases)
        EXPECT_EQ(generator::RowToolTip("Stays", true, c.Frames, c.Rate),
                  std::string("Stays\n") + c.Tail);
    // A row that is not a frame row gets the help alone.
    EXPECT_EQ(generator::RowToolTip("Width", false, int64_t(60), 30), "Width");
    EXPECT_EQ(generator::RowToolTip("Stays", true, int64_t(60), 0), "Stays") << "no rate, no time";
}

TEST(PropertyRows, NumberCommitsClampAndCompare) {
    using TCase = TCommitCase;
    // LeftMargin has no bounds of its own, yet its value still lands within int32: 2147483648
    // becomes Int32Max and -99999999999 becomes Int32Min. A text beyond int64, such as
    // 99999999999999999999, is rejected instead.
    constexpr int64_t Int32Max = std::numeric_limits<int32_t>::max();
    constexpr int64_t Int32Min = std::numeric_limits<int32_t>::min();
    // Defaults: FramePerSecond 30, NavRound 0, LeftMargin 1, NavAlpha 50.
    const std::vector<TCase> showCases{
        {"FramePerSecond", "2000", TNumberCommit::Changed, 80}, // upper bound
        {"FramePerSecond", "-5", TNumberCommit::Changed, 1},    // lower bound
        {"NavRound", "-3", TNumberCommit::Changed, 0, 4},       // lower bound only
        {"NavRound", "0", TNumberCommit::Unchanged, 0},         // clamped to the stored value
        {"NavRound", "-9", TNumberCommit::Unchanged, 0},
        {"NavAlpha", "50", TNumberCommit::Unchanged, 50},   // same value
        {"NavAlpha", "+60", TNumberCommit::Changed, 60},    // a plus sign
        {"LeftMargin", "-25", TNumberCommit::Changed, -25}, // no bounds
        {"LeftMargin", "2147483648", TNumberCommit::Changed, Int32Max},
        {"LeftMargin", "-99999999999", TNumberCommit::Changed, Int32Min},
        {"MovieWidth", "abc", TNumberCommit::Rejected, 480}, // no number
        {"MovieWidth", "", TNumberCommit::Rejected, 480},
        {"MovieWidth", " 640", TNumberCommit::Rejected, 480},
        {"MovieWidth", "0x20", TNumberCommit::Rejected, 480},
        {"MovieWidth", "6.5", TNumberCommit::Rejected, 480},
        {"MovieWidth", "+", TNumberCommit::Rejected, 480},
        {"MovieWidth", "+-4", TNumberCommit::Rejected, 480},
        {"MovieWidth", "99999999999999999999", TNumberCommit::Rejected, 480},
    };
    // Result compares the clamped value with the one held before. NavRound -9 clamps to 0, the
    // default, so it is Unchanged, whereas -3 from a start of 4 also clamps to 0 but is Changed.
    // Rejected texts include a leading space, hex, decimals and a lone or doubled sign. TRecord is
    // named explicitly because it cannot be deduced from the arguments.
    ExpectCommits<model::TSlideShow>(showCases, generator::FindShowRow);
    // Defaults: IntervalFrames 30, TitleAlpha 50.
    const std::vector<TCase> slideCases{
        {"TitleAlpha (%)", "150", TNumberCommit::Changed, 100},
        {"FootAlpha (%)", "-1", TNumberCommit::Changed, 0},
        {"IntervalFrames", "0", TNumberCommit::Changed, 1},
        {"IntervalFrames", "-3", TNumberCommit::Unchanged, 1, 1},
        {"IntervalFrames", "30", TNumberCommit::Unchanged, 30},
        {"TransitionFrames", "abc", TNumberCommit::Rejected, 20},
        {"TitleTextMargin", "-7", TNumberCommit::Changed, -7},
    };
    // IntervalFrames 0 is raised to its lower bound 1, which differs from the default 30 and so
    // counts as Changed. -3 from a start of 1 also gives 1 and is Unchanged.
    ExpectCommits<model::TSlideImage>(slideCases, generator::FindSlideRow);
}

TEST(PropertyRows, ColourNames) {
    // The named colours as 0x00BBGGRR: red in the low byte.
    const std::vector<std::pair<model::TColor, std::string_view>> named{
        {0x000000, "Black"}, {0x000080, "Maroon"},      {0x008000, "Green"},
        {0x008080, "Olive"}, {0x800000, "Navy"},        {0x800080, "Purple"},
        {0x808000, "Teal"},  {0x808080, "Gray"},        {0xC0C0C0, "Silver"},
        {0x0000FF, "Red"},   {0x00FF00, "Lime"},        {0x00FFFF, "Yellow"},
        {0xFF0000, "Blue"},  {0xFF00FF, "Fuchsia"},     {0xFFFF00, "Aqua"},
        {0xFFFFFF, "White"}, {0xC0DCC0, "Money Green"}, {0xF0CAA6, "Sky Blue"},
        {0xF0FBFF, "Cream"}, {0xA4A0A0, "Medium Gray"},
    };
    // NamedColors must hold exactly these twenty entries in this order, and each must match both
    // in the list and through ColorName.
    ASSERT_EQ(generator::NamedColors().size(), named.size());
    for (size_t i = 0; i < named.size(); ++i) {
        EXPECT_EQ(generator::ColorName(named[i].first), named[i].second);
        EXPECT_EQ(generator::NamedColors()[i].Color, named[i].first);
        EXPECT_EQ(generator::NamedColors()[i].Name, named[i].second);
    }
    // Any value not in the list is named Custom, even one off Red as 0x0000FE, or a value with the
    // high byte set.
    for (model::TColor custom : {0x123456u, 0x0000FEu, 0x80000005u})
        EXPECT_EQ(generator::ColorName(custom), "Custom") << std::hex << custom;
}

TEST(PropertyRows, CellTextsOfEachValueKind) {
    // A default slide with a few fields set. Rows left alone show their defaults, such as
    // IntervalFrames 30, ImageStyle Stretch and TransitionEffect 1, which shows as id and name.
    model::TSlideImage slide;
    slide.ImageFile = "/photos/a.jpg";
    slide.TitleText = "Harbour";
    slide.TitleFont.Name = "DejaVu Serif";
    slide.TitleFont.Color = 0x0000FF;
    slide.FootFont.Color = 0x010203;
    slide.TitleTextMargin = -4;
    slide.Sound = true;
    // Each kind has its own text: enumerations and booleans by name, colours by name or Custom, a
    // font by its face alone, numbers in decimal with their sign, and text and paths as stored.
    const std::vector<std::pair<std::string_view, std::string_view>> slideCells{
        {"ImageStyle", "Stretch"}, {"ImageFile", "/photos/a.jpg"},
        {"IntervalFrames", "30"},  {"TransitionEffect", "1 - Fade"},
        {"TitleText", "Harbour"},  {"TitleFont", "DejaVu Serif"},
        {"TitleFontColor", "Red"}, {"FootFontColor", "Custom"},
        {"TitleAlign", "Center"},  {"TitleTextMargin", "-4"},
        {"FootText", ""},          {"FootLayout", "Bottom"},
        {"Sound", "True"},         {"LinkTarget", "_self"},
    };
    for (const auto& [key, text] : slideCells)
        EXPECT_EQ(generator::CellText(*generator::FindSlideRow(key), slide), text) << key;

    model::TSlideShow show;
    show.NavigatorAlign = model::TNavigatorAlign(12); // from a file: no name
    show.BackSound = false;
    // An enumeration value past the names shows as empty text. BackColor, NavFont and the
    // transparent colour show the show's defaults.
    const std::vector<std::pair<std::string_view, std::string_view>> showCells{
        {"NavigatorAlign", ""}, {"BackSound", "False"},    {"BackColor", "White"},
        {"NavFont", "Arial"},   {"NavForeColor", "Black"}, {"FrameBMPTransparentColor", "Fuchsia"},
    };
    for (const auto& [key, text] : showCells)
        EXPECT_EQ(generator::CellText(*generator::FindShowRow(key), show), text) << key;

    // An effect id in no row shows as empty text; the last row by its position.
    EXPECT_EQ(generator::CellText(TValueKind::Effect, {}, int64_t{47}), "");
    // -1 lies outside the ids as well, while 0 shows as id and name.
    EXPECT_EQ(generator::CellText(TValueKind::Effect, {}, int64_t{-1}), "");
    EXPECT_EQ(generator::CellText(TValueKind::Effect, {}, int64_t{0}), "0 - None");
}

TEST(PropertyRows, ValueOfCellText) {
    // Names holds the choices in value order, so a name's position is its value: FitSize 0,
    // EnlargeFit 1, Stretch 2.
    const auto styles = generator::FindSlideRow("ImageStyle")->Names;
    EXPECT_EQ(generator::ValueOfCellText(TValueKind::Enumeration, styles, "Stretch"),
              TRowValue(int64_t{2}));
    EXPECT_EQ(generator::ValueOfCellText(TValueKind::Enumeration, styles, "EnlargeFit"),
              TRowValue(int64_t{1}));
    // Names compare exactly; an unknown one is the first value.
    EXPECT_EQ(generator::ValueOfCellText(TValueKind::Enumeration, styles, "stretch"),
              TRowValue(int64_t{0}));
    EXPECT_EQ(generator::ValueOfCellText(TValueKind::Enumeration, styles, ""),
              TRowValue(int64_t{0}));
    const auto booleans = generator::FindSlideRow("Sound")->Names;
    // Boolean names run False then True, so True is 1 and anything else, including lower-case
    // true, is 0.
    EXPECT_EQ(generator::ValueOfCellText(TValueKind::Boolean, booleans, "True"),
              TRowValue(int64_t{1}));
    EXPECT_EQ(generator::ValueOfCellText(TValueKind::Boolean, booleans, "true"),
              TRowValue(int64_t{0}));
    EXPECT_EQ(generator::ValueOfCellText(TValueKind::Boolean, booleans, "False"),
              TRowValue(int64_t{0}));
    // Text comes back unchanged, spaces included. Even for a row that has names, such as
    // LinkTarget, the text is not checked against them.
    EXPECT_EQ(generator::ValueOfCellText(TValueKind::Text, {}, " as typed "),
              TRowValue(std::string(" as typed ")));
    const auto targets = generator::FindSlideRow("LinkTarget")->Names;
    EXPECT_EQ(generator::ValueOfCellText(TValueKind::Text, targets, "_top"),
              TRowValue(std::string("_top")));
}

// One text and the value ParseRowValue must make of it for the keyed row.
struct TParseCase {
    std::string_view Key;
    std::string_view Text;
    TRowValue Value;
};

// ASSERT stops at a failed parse, printing the error, before *value is read. base is the folder
// that relative file names resolve against.
template <class TFind>
void ExpectParsed(const std::vector<TParseCase>& cases, TFind find, const std::string& base) {
    for (const TParseCase& c : cases) {
        std::string error;
        const auto value = generator::ParseRowValue(*find(c.Key), c.Text, base, error);
        ASSERT_TRUE(value) << c.Key << "=" << c.Text << ": " << error;
        EXPECT_EQ(*value, c.Value) << c.Key << "=" << c.Text;
    }
}

TEST(PropertyRows, ParseRowValueOfEachKind) {
    using TCase = TParseCase;
    const std::string base = "/home/ann/show";
    model::TFontValue serif;
    serif.Name = "DejaVu Serif";
    serif.Size = 24;
    serif.Style = model::FontStyleBold | model::FontStyleItalic;
    serif.Color = 0x3060C0; // #C06030
    // A font given as face and size only gets no style and black.
    model::TFontValue plain;
    plain.Name = "Arial";
    plain.Size = 12;
    plain.Style = 0;
    plain.Color = model::ColorBlack;
    // underlined differs from plain only in style and colour, set by the words underline and
    // strikeout and the named colour Yellow.
    model::TFontValue underlined = plain;
    underlined.Style = model::FontStyleUnderline | model::FontStyleStrikeOut;
    underlined.Color = 0x00FFFF;
    // Numbers clamp as commits do, and enumerations and booleans need their exact names. A
    // relative file name is joined to base with its dot segments removed, so pics/../a.png becomes
    // base/a.png. An absolute one is only normalised, and one starting with a backslash is kept as
    // written. Fonts are face,size followed by optional styles and a colour, with spaces around
    // fields ignored. #C06030 is stored byte-reversed as 0x3060C0. Effects parse from the id, from
    // the name alone or from the id - name form the cell shows.
    const std::vector<TCase> slideCases{
        {"IntervalFrames", "0", int64_t{1}},
        {"TitleAlpha (%)", "150", int64_t{100}},
        {"TitleTextMargin", "-12", int64_t{-12}},
        {"ImageStyle", "FitSize", int64_t{0}},
        {"Sound", "True", int64_t{1}},
        {"Sound", "False", int64_t{0}},
        {"TitleText", "Tom's \"trip\", day 1", std::string("Tom's \"trip\", day 1")},
        {"TitleText", "", std::string()},
        {"LinkTarget", "_blank", std::string("_blank")},
        {"ImageFile", "pics/../a.png", base + "/a.png"},
        {"ImageFile", "/srv/b.jpg", std::string("/srv/b.jpg")},
        {"ImageFile", "/srv/./x/../b.jpg", std::string("/srv/b.jpg")},
        {"ImageFile", "\\beside.jpg", std::string("\\beside.jpg")}, // the stored relative form
        {"SoundFile", "", std::string()},
        {"TitleFont", "DejaVu Serif,24,bold,italic,#C06030", serif},
        {"TitleFont", "Arial,12", plain},
        {"TitleFont", " DejaVu Serif , 24, bold,italic , #C06030", serif},
        {"TitleFont", "Arial,12,underline,strikeout,Yellow", underlined},
        {"TitleFontColor", "#C06030", int64_t{0x3060C0}},
        {"TitleFontColor", "#c06030", int64_t{0x3060C0}},
        {"TitleFontColor", "Money Green", int64_t{0xC0DCC0}},
        {"TransitionEffect", "0", int64_t{0}},
        {"TransitionEffect", "46", int64_t{46}},
        {"TransitionEffect", "Fade", int64_t{1}},
        {"TransitionEffect", "1 - Fade", int64_t{1}},
        {"TransitionEffect", "Slide from left", int64_t{2}},
    };
    ExpectParsed(slideCases, generator::FindSlideRow, base);
    // FramePerSecond 2000 clamps to its upper bound 80, and NavRound -3 clamps to 0. #FF0000 is
    // red, stored as 0x0000FF.
    const std::vector<TCase> showCases{
        {"FramePerSecond", "2000", int64_t{80}},
        {"NavRound", "-3", int64_t{0}},
        {"NavigatorStyle", "ThumbnailsAndNumbers", int64_t{6}},
        {"NavigatorAlign", "BottomRight", int64_t{11}},
        {"AutoPlay", "False", int64_t{0}},
        {"BackColor", "Navy", int64_t{0x800000}},
        {"NavForeColor", "#FF0000", int64_t{0x0000FF}},
        {"NavFont", "Arial,10,#0000FF", TRowValue([] {
             // #0000FF in the text is blue, stored as 0xFF0000; Name is left as
             // default-constructed.
             model::TFontValue font;
             font.Size = 10;
             font.Style = 0;
             font.Color = 0xFF0000;
             return font;
         }())},
        {"BackImageFile", "back.png", base + "/back.png"},
    };
    ExpectParsed(showCases, generator::FindShowRow, base);
}

TEST(PropertyRows, ParseRowValueErrorsSayWhatIsAccepted) {
    struct TCase {
        std::string_view Key;
        std::string_view Text;
        std::vector<std::string_view> InError;
    };
    // Every text here is refused, and the error must contain each listed part naming the accepted
    // forms: bounds for numbers, quoted names for choices, face,size for fonts, #RRGGBB and the
    // colour names for colours, and the id range for effects. Enumerations are not taken by index,
    // so ImageStyle 2 fails although Stretch is 2. A font fails on a missing size, an empty or
    // blank face, a trailing comma, size 0, an unknown style word or a five-digit colour. Custom,
    // the text given to unnamed colours, is not read back.
    const std::vector<TCase> cases{
        {"IntervalFrames", "abc", {"a whole number", "at least 1"}},
        {"TitleAlpha (%)", "", {"a whole number", "0 to 100"}},
        {"TitleTextMargin", "1.5", {"a whole number"}},
        {"ImageStyle", "stretch", {"\"FitSize\", \"EnlargeFit\", \"Stretch\""}},
        {"ImageStyle", "2", {"\"Stretch\""}},
        {"Sound", "true", {"\"False\", \"True\""}},
        {"Sound", "1", {"\"False\", \"True\""}},
        {"LinkTarget", "_new", {"\"_blank\", \"_parent\", \"_self\", \"_top\""}},
        {"TitleFont", "Arial", {"face,size"}},
        {"TitleFont", ",12", {"face,size"}},
        {"TitleFont", "  ,12", {"face,size"}},
        {"TitleFont", "Arial,12,", {"face,size"}},
        {"TitleFont", "Arial,0", {"face,size"}},
        {"TitleFont", "Arial,12,heavy", {"face,size"}},
        {"TitleFont", "Arial,12,#12345", {"face,size"}},
        {"TitleFontColor", "red", {"#RRGGBB", "\"Black\"", "\"Medium Gray\""}},
        {"TitleFontColor", "#12345G", {"#RRGGBB"}},
        {"TitleFontColor", "#1234567", {"#RRGGBB"}},
        {"TitleFontColor", "123456", {"#RRGGBB"}},
        {"TitleFontColor", "#-12345", {"#RRGGBB"}},
        {"FootFontColor", "Custom", {"#RRGGBB"}},
        {"TransitionEffect", "47", {"0 to 46", "\"None\", \"Fade\""}},
        {"TransitionEffect", "-1", {"0 to 46"}},
        {"TransitionEffect", "fade", {"0 to 46"}},
    };
    for (const TCase& c : cases) {
        std::string error;
        // A false optional means the text was refused, and error still carries the message.
        EXPECT_FALSE(generator::ParseRowValue(*generator::FindSlideRow(c.Key), c.Text, "/", error))
            << c.Key << "=" << c.Text;
        for (std::string_view part : c.InError)
            EXPECT_NE(error.find(part), std::string::npos)
                << c.Key << "=" << c.Text << ": " << error << " lacks " << part;
    }
}

} // namespace
