// The colour editor: its palette picture with the marker search and the click
// rule on it, then the real dialog opened through EditColor and answered with
// its own controls, Qt's colour dialog included.

#include "GuiTestSupport.h"
#include "generator/PropertyRows.h"
#include "gui/dialogs/ColorEditorDialog.h"
#include "gui/dialogs/ColorPalette.h"

#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {

using model::TColor;

// A light grey of no cell, as a window would have.
const QColor Background(0xEF, 0xEF, 0xEF);
constexpr int HoneycombBottom = 150;

// Looks up the palette cell whose centre is exactly centre. A miss records a non-fatal failure and
// still returns the first cell, so the caller gets a valid reference and the test goes on.
const gui::TPaletteCell& CellAt(QPoint centre) {
    for (const gui::TPaletteCell& cell : gui::PaletteCells()) {
        if (cell.Centre == centre)
            return cell;
    }
    ADD_FAILURE() << "no cell at " << centre.x() << "," << centre.y();
    return gui::PaletteCells().front();
}

// The first background pixel from start going by step: a border line.
QPoint BorderFrom(const QImage& palette, QPoint start, QPoint step) {
    // The top-left pixel serves as the background colour, as the first test checks. The walk moves
    // pixel by pixel, so a start that is already background is returned unchanged.
    const TColor background = gui::PixelColor(palette, {0, 0});
    QPoint point = start;
    while (gui::PixelColor(palette, point) != background)
        point += step;
    return point;
}

// Checks the drawn picture: its size, the background in its corner, each cell's colour at its own
// centre, the set of centre rows and where PlaceMarkers puts the marker for each cell colour.
TEST(ColorPalette, EveryCellIsDrawnAndFoundAtItsPlace) {
    const QImage palette = gui::DrawPalette(Background);
    ASSERT_EQ(palette.size(), QSize(209, 187));
    EXPECT_EQ(gui::PixelColor(palette, {0, 0}), gui::FromQColor(Background));

    std::set<int> rows;
    std::set<TColor> colors;
    for (const gui::TPaletteCell& cell : gui::PaletteCells()) {
        SCOPED_TRACE(testing::Message() << "cell at " << cell.Centre.x() << "," << cell.Centre.y());
        EXPECT_EQ(gui::PixelColor(palette, cell.Centre), cell.Color);
        // White and black are skipped because each fills more than one cell (the honeycomb centre
        // and the large white cell, and the large black cell) and has its own marker flags, tested
        // below.
        if (cell.Color == model::ColorWhite || cell.Color == model::ColorBlack)
            continue;
        rows.insert(cell.Centre.y());
        // insert reports false for a colour already seen, so each remaining colour must belong to
        // exactly one cell.
        EXPECT_TRUE(colors.insert(cell.Color).second) << "a colour in two cells";
        const gui::TMarkerPlaces places = gui::PlaceMarkers(palette, cell.Color);
        // Centres above HoneycombBottom are honeycomb cells and get only the small marker. Those
        // below are in the grey rows and get only the large marker.
        const bool honeycomb = cell.Centre.y() < HoneycombBottom;
        EXPECT_EQ(places.Small, honeycomb ? std::optional(cell.Centre) : std::nullopt);
        EXPECT_EQ(places.Large, honeycomb ? std::nullopt : std::optional(cell.Centre));
        EXPECT_FALSE(places.White || places.Black);
    }
    // Thirteen honeycomb rows at y = 6 + 11i, that is 6, 17, …, 138, then the two grey rows at 163
    // and 176, which lie below HoneycombBottom.
    std::set<int> expectedRows{163, 176};
    for (int i = 0; i <= 12; ++i)
        expectedRows.insert(6 + 11 * i);
    EXPECT_EQ(rows, expectedRows);
    // The centre of the honeycomb and both large cells.
    EXPECT_EQ(gui::PixelColor(palette, gui::HoneycombCentre()), model::ColorWhite);
    EXPECT_EQ(gui::PixelColor(palette, gui::LargeWhiteCentre()), model::ColorWhite);
    EXPECT_EQ(gui::PixelColor(palette, gui::LargeBlackCentre()), model::ColorBlack);
}

TEST(ColorPalette, MarkersOfTheNamedAndSpecialColours) {
    const QImage palette = gui::DrawPalette(Background);
    // The half and full hues in the honeycomb, silver and gray in the grey rows.
    const std::set<std::string_view> inHoneycomb{"Maroon", "Green", "Olive",   "Navy",
                                                 "Purple", "Teal",  "Red",     "Lime",
                                                 "Yellow", "Blue",  "Fuchsia", "Aqua"};
    const std::set<std::string_view> inGreyRows{"Gray", "Silver"};
    // White gives the white flag plus the small marker on the honeycomb centre, and black gives
    // only the black flag. Every other named colour has a small marker exactly when it is listed
    // in inHoneycomb and a large one exactly when it is in inGreyRows.
    for (const generator::TNamedColor& named : generator::NamedColors()) {
        SCOPED_TRACE(std::string(named.Name));
        const gui::TMarkerPlaces places = gui::PlaceMarkers(palette, named.Color);
        if (named.Color == model::ColorWhite) {
            EXPECT_TRUE(places.White && !places.Black && !places.Large);
            EXPECT_EQ(places.Small, gui::HoneycombCentre());
            continue;
        }
        if (named.Color == model::ColorBlack) {
            EXPECT_TRUE(places.Black && !places.White && !places.Small && !places.Large);
            continue;
        }
        EXPECT_EQ(places.Small.has_value(), inHoneycomb.contains(named.Name));
        EXPECT_EQ(places.Large.has_value(), inGreyRows.contains(named.Name));
    }
    // The background and a colour of no cell have no marker.
    for (const TColor color : {gui::FromQColor(Background), TColor(0x563412)}) {
        // 0x563412 is the colour the custom-colour test below produces from Qt's dialog. Here it
        // only serves as a colour that no cell has.
        const gui::TMarkerPlaces places = gui::PlaceMarkers(palette, color);
        EXPECT_FALSE(places.Small || places.Large || places.White || places.Black);
    }
}

TEST(ColorPalette, ClicksTakeTheCellOrTheCellBelowALine) {
    const QImage palette = gui::DrawPalette(Background);
    // Centres in a row lie 16 pixels apart, and adjacent rows lie 11 pixels apart and shifted by
    // 8. These offsets therefore name the right, upper-right and lower-right neighbours of the
    // honeycomb centre.
    const gui::TPaletteCell& centre = CellAt(gui::HoneycombCentre());
    const gui::TPaletteCell& right = CellAt(centre.Centre + QPoint(16, 0));
    const gui::TPaletteCell& upperRight = CellAt(centre.Centre + QPoint(8, -11));
    const gui::TPaletteCell& lowerRight = CellAt(centre.Centre + QPoint(8, 11));
    // Lines on the slanted edges above and below the right neighbour of the centre.
    const QPoint top = BorderFrom(palette, right.Centre - QPoint(4, 0), {0, -1});
    // Walking up or down from 4 pixels left of the right neighbour's centre stops on the first
    // background pixel, which is the border line above or below that cell.
    const QPoint bottom = BorderFrom(palette, right.Centre - QPoint(4, 0), {0, 1});
    // One pixel beyond each line lies the neighbour's colour, which confirms the lines found are
    // the ones shared with the upper-right and lower-right cells.
    ASSERT_EQ(gui::PixelColor(palette, top - QPoint(0, 1)), upperRight.Color);
    ASSERT_EQ(gui::PixelColor(palette, bottom + QPoint(0, 1)), lowerRight.Color);
    // The vertical line between the centre and its right neighbour.
    const QPoint side = centre.Centre + QPoint(8, 0);

    // Each case pairs a point with what ColorAtClick must return, where nullopt means no colour. A
    // line above the right cell yields that cell, and the line below it yields lowerRight, the
    // cell under the line. A vertical line between row neighbours yields nothing. (0,186) is the
    // last pixel row of the 187-pixel height, and (209,0) is one past the 209-pixel width.
    const struct {
        const char* Name;
        QPoint Point;
        std::optional<TColor> Color;
    } cases[] = {
        {"inside a cell", right.Centre + QPoint(3, 2), right.Color},
        {"line above a cell", top, right.Color},
        {"line below a cell", bottom, lowerRight.Color},
        {"line between cells of a row", side, std::nullopt},
        {"background", {0, 0}, std::nullopt},
        {"background at the bottom edge", {0, 186}, std::nullopt},
        {"inside a large cell", gui::LargeBlackCentre(), model::ColorBlack},
        {"outside the picture", {209, 0}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gui::ColorAtClick(palette, c.Point), c.Color) << c.Name;
}

TEST(ColorPalette, BackgroundAvoidsCellColoursAndSmoothDrawingAgrees) {
    // A window as silver as a grey cell gets a background near it but of no cell.
    const QColor silver(0xC0, 0xC0, 0xC0);
    // A window colour that matches a cell is moved off it. The test checks that the result stays
    // within 2 of silver in blue and matches no cell, and that a window colour of no cell comes
    // back unchanged.
    const QColor background = gui::PaletteBackground(silver);
    EXPECT_NE(background, silver);
    EXPECT_LE(std::abs(background.blue() - silver.blue()), 2);
    for (const gui::TPaletteCell& cell : gui::PaletteCells())
        EXPECT_NE(cell.Color, gui::FromQColor(background));
    EXPECT_EQ(gui::PaletteBackground(Background), Background);

    // Drawn at twice the pixels, every cell keeps its colour at its place.
    QImage smooth(gui::PaletteSize * 2, QImage::Format_RGB32);
    // With a device pixel ratio of 2, the painter works in the palette's own coordinates while the
    // image has twice the pixels. A cell centre c therefore lands at pixel 2c, and the extra (1,1)
    // samples inside its 2×2 block.
    smooth.setDevicePixelRatio(2);
    QPainter painter(&smooth);
    gui::PaintPalette(painter, Background);
    // The painter is ended before the image is read.
    painter.end();
    EXPECT_EQ(smooth.pixelColor(0, 0), Background);
    for (const gui::TPaletteCell& cell : gui::PaletteCells())
        EXPECT_EQ(gui::FromQColor(smooth.pixelColor(cell.Centre * 2 + QPoint(1, 1))), cell.Color);
}

// The editor's controls by their names.
template <class T = QWidget> T* Control(QWidget* dialog, const char* name) {
    // Finds the child by object name. A missing control records a failure that carries the name.
    T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Reads the centre pixel of the swatch's rendered picture, so the test checks what is drawn, not a
// stored property.
QColor SwatchColor(QWidget* dialog, const char* name) {
    QWidget* swatch = Control(dialog, name);
    const QImage image = swatch->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Names come out in the fixed order small, large, white, black, so tests compare them with vectors
// in that order.
std::vector<std::string> VisibleMarkers(QWidget* dialog) {
    std::vector<std::string> visible;
    for (const char* name : {"SmallMarker", "LargeMarker", "WhiteMarker", "BlackMarker"}) {
        if (Control(dialog, name)->isVisible())
            visible.emplace_back(name);
    }
    return visible;
}

void Press(QWidget* dialog, const char* name) {
    Control<QPushButton>(dialog, name)->click();
}

struct TEditResult {
    bool Changed;
    TColor Color;
};

// Opens EditColor with start and runs answer on the dialog, which must close it.
TEditResult Edit(TColor start, const std::function<void(gui::TColorEditorDialog*)>& answer) {
    // EditColor takes color by reference and returns whether the colour changed. When it returns
    // false, color must still equal start.
    TColor color = start;
    bool changed = false;
    EXPECT_TRUE(guitest::AnswerDialog<gui::TColorEditorDialog>(
        [&] { changed = gui::EditColor(nullptr, color); }, answer));
    if (!changed) {
        EXPECT_EQ(color, start) << "the colour changed without a confirmed change";
    }
    return {changed, color};
}

// Answers Qt's colour dialog, opened by action, with color (or cancels it).
void AnswerColorDialog(const std::function<void()>& action, std::optional<QColor> color) {
    // A null color cancels Qt's dialog. Otherwise the colour is set and accepted, as if picked and
    // confirmed.
    EXPECT_TRUE(guitest::AnswerDialog<QColorDialog>(action, [&](QColorDialog* dialog) {
        if (!color) {
            dialog->reject();
            return;
        }
        dialog->setCurrentColor(*color);
        dialog->accept();
    }));
}

TEST(ColorEditor, OpensWithTheColourAndOkWithoutAChangeReportsNone) {
    const TEditResult result = Edit(model::ColorMagenta, [](gui::TColorEditorDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Color Editor");
        // Equal minimum and maximum sizes fix the dialog at 417×314. The palette control has the
        // 209×187 size of the drawn picture.
        EXPECT_EQ(dialog->minimumSize(), QSize(417, 314));
        EXPECT_EQ(dialog->maximumSize(), QSize(417, 314));
        EXPECT_EQ(Control(dialog, "PaletteImage")->size(), QSize(209, 187));
        auto* box = Control<QComboBox>(dialog, "ColorBox");
        // Twenty-one entries: "Custom..." at index 0, then twenty named colours from Black to
        // Medium Gray.
        ASSERT_EQ(box->count(), 21);
        EXPECT_EQ(box->itemText(0), "Custom...");
        EXPECT_EQ(box->itemText(1), "Black");
        EXPECT_EQ(box->itemText(20), "Medium Gray");
        // Magenta appears by its name Fuchsia and as hex 00FF00FF. It lies in the honeycomb, so
        // only the small marker shows.
        EXPECT_EQ(box->currentText(), "Fuchsia");
        EXPECT_EQ(Control<QLabel>(dialog, "HexLabel")->text(), "00FF00FF");
        EXPECT_EQ(SwatchColor(dialog, "NewSwatch"), QColor(255, 0, 255));
        EXPECT_EQ(SwatchColor(dialog, "CurrentSwatch"), QColor(255, 0, 255));
        EXPECT_EQ(VisibleMarkers(dialog), std::vector<std::string>{"SmallMarker"});
        EXPECT_EQ(Control<QLabel>(dialog, "NewLabel")->text(), "New");
        EXPECT_EQ(Control<QLabel>(dialog, "CurrentLabel")->text(), "Current");
        EXPECT_EQ(Control<QPushButton>(dialog, "CustomButton")->text(), "&Custom...");
        EXPECT_TRUE(Control<QPushButton>(dialog, "OKButton")->isDefault());
        // Every direct child needs a non-empty accessible name. The class name in the message
        // identifies any child without one.
        for (QWidget* child : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            EXPECT_FALSE(child->accessibleName().isEmpty()) << child->metaObject()->className();
        Press(dialog, "OKButton");
    });
    // OK on the unchanged start colour reports no change.
    EXPECT_FALSE(result.Changed);
}

TEST(ColorEditor, ASystemColourShowsItsValueAndItsScreenColour) {
    // The window text colour of the system scheme, black on screen.
    const TColor windowText = 0x80000008;
    const TEditResult result = Edit(windowText, [](gui::TColorEditorDialog* dialog) {
        // The label shows the stored value, while the swatch and marker follow the screen colour,
        // black. The value has no name, so the box shows "Custom...".
        EXPECT_EQ(Control<QLabel>(dialog, "HexLabel")->text(), "80000008");
        EXPECT_EQ(Control<QComboBox>(dialog, "ColorBox")->currentText(), "Custom...");
        EXPECT_EQ(SwatchColor(dialog, "NewSwatch"), QColor(Qt::black));
        EXPECT_EQ(VisibleMarkers(dialog), std::vector<std::string>{"BlackMarker"});
        Press(dialog, "OKButton");
    });
    EXPECT_FALSE(result.Changed);
}

TEST(ColorEditor, WhiteBlackAndGreyShowTheirMarkers) {
    const struct {
        TColor Color;
        std::vector<std::string> Markers;
        QPoint TopLeft; // of the first marker
    } cases[] = {
        // White marks its large cell and the honeycomb's centre.
        {model::ColorWhite, {"SmallMarker", "WhiteMarker"}, {144, 129}},
        {model::ColorBlack, {"BlackMarker"}, {}},
        // Gray lies in the grey rows: the large marker, centred on its cell.
        {0x808080, {"LargeMarker"}, {}},
    };
    // Each colour is opened, its visible markers are compared, and where TopLeft is set, the first
    // marker's position is checked too. Each edit is then cancelled.
    for (const auto& c : cases) {
        Edit(c.Color, [&](gui::TColorEditorDialog* dialog) {
            EXPECT_EQ(VisibleMarkers(dialog), c.Markers) << std::hex << c.Color;
            if (!c.TopLeft.isNull()) {
                EXPECT_EQ(Control(dialog, c.Markers.front().c_str())->pos(), c.TopLeft);
            }
            Press(dialog, "CancelButton");
        });
    }
    // Gray's large marker is centred on its cell. The marker's centre, moved into palette
    // coordinates by subtracting the palette's position, lands on a gray pixel.
    Edit(0x808080, [](gui::TColorEditorDialog* dialog) {
        QWidget* palette = Control(dialog, "PaletteImage");
        QWidget* marker = Control(dialog, "LargeMarker");
        const QPoint centre = marker->geometry().center() + QPoint(1, 1) - palette->pos();
        EXPECT_EQ(gui::PixelColor(palette->grab().toImage(), centre), TColor(0x808080));
        Press(dialog, "CancelButton");
    });
}

TEST(ColorEditor, AClickOnALineTakesTheCellBelowAndOkReturnsIt) {
    // The right neighbour of the honeycomb centre, 16 pixels to its right.
    const gui::TPaletteCell& picked = CellAt(gui::HoneycombCentre() + QPoint(16, 0));
    const TEditResult result = Edit(0x0000FF, [&](gui::TColorEditorDialog* dialog) {
        QWidget* palette = Control(dialog, "PaletteImage");
        const QImage shown = palette->grab().toImage();
        // Walks up to the line above picked. The assert confirms the pixel above that line belongs
        // to another cell, so getting picked proves that a line belongs to the cell below it.
        const QPoint line = BorderFrom(shown, picked.Centre - QPoint(4, 0), {0, -1});
        ASSERT_NE(gui::PixelColor(shown, line - QPoint(0, 1)), picked.Color);
        QTest::mouseClick(palette, Qt::LeftButton, {}, line);
        EXPECT_EQ(dialog->ChosenColor(), picked.Color);
        // The hex label writes the colour as eight upper-case hex digits, zero-padded on the left.
        EXPECT_EQ(Control<QLabel>(dialog, "HexLabel")->text(),
                  QStringLiteral("%1").arg(picked.Color, 8, 16, QLatin1Char('0')).toUpper());
        EXPECT_EQ(Control<QComboBox>(dialog, "ColorBox")->currentText(), "Custom...");
        EXPECT_EQ(SwatchColor(dialog, "NewSwatch"), gui::ToQColor(picked.Color));
        // The current swatch keeps the start colour 0x0000FF, shown as red, so TColor holds red in
        // its lowest byte.
        EXPECT_EQ(SwatchColor(dialog, "CurrentSwatch"), QColor(255, 0, 0));
        // The small marker moves to the picked cell: 16 pixels right of (144,129), where it sits
        // on the honeycomb centre for white.
        EXPECT_EQ(Control(dialog, "SmallMarker")->pos(), QPoint(160, 129));
        // A click on the background between the cells changes nothing.
        QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(1, 1));
        EXPECT_EQ(dialog->ChosenColor(), picked.Color);
        Press(dialog, "OKButton");
    });
    EXPECT_TRUE(result.Changed);
    EXPECT_EQ(result.Color, picked.Color);
}

TEST(ColorEditor, CustomColoursComeFromQtsColourDialog) {
    const QColor custom(0x12, 0x34, 0x56);
    // The box's "Custom..." entry: the colour becomes the custom entry, shows
    // in "New" and the label, and has no marker.
    TEditResult result = Edit(0x0000FF, [&](gui::TColorEditorDialog* dialog) {
        // Pressing Home on the focused box selects index 0, "Custom...", which opens Qt's colour
        // dialog. The answer picks custom there.
        auto* box = Control<QComboBox>(dialog, "ColorBox");
        box->setFocus();
        AnswerColorDialog([&] { QTest::keyClick(box, Qt::Key_Home); }, custom);
        EXPECT_EQ(box->currentIndex(), 0);
        EXPECT_EQ(box->currentText(), "Custom...");
        // The QColor with red 0x12, green 0x34 and blue 0x56 is stored as 0x563412, and the custom
        // entry's data holds it. No cell has this colour, so no marker shows.
        EXPECT_EQ(box->currentData().value<TColor>(), TColor(0x563412));
        EXPECT_EQ(Control<QLabel>(dialog, "HexLabel")->text(), "00563412");
        EXPECT_EQ(SwatchColor(dialog, "NewSwatch"), custom);
        EXPECT_TRUE(VisibleMarkers(dialog).empty());
        Press(dialog, "OKButton");
    });
    EXPECT_TRUE(result.Changed);
    EXPECT_EQ(result.Color, TColor(0x563412));

    // "&Custom..." starts at the chosen colour; a named result selects its
    // name; a cancelled entry returns the box to the chosen colour.
    result = Edit(0x563412, [&](gui::TColorEditorDialog* dialog) {
        auto* box = Control<QComboBox>(dialog, "ColorBox");
        // Reopened on that unnamed colour, the box starts on the custom entry.
        EXPECT_EQ(box->currentIndex(), 0);
        // The custom button opens Qt's dialog preset to the chosen colour. Pure green matches a
        // named colour, so the box moves to Lime and the small marker shows.
        EXPECT_TRUE(
            guitest::AnswerDialog<QColorDialog>([&] { Press(dialog, "CustomButton"); },
                                                [&](QColorDialog* colors) {
                                                    EXPECT_EQ(colors->currentColor(), custom);
                                                    colors->setCurrentColor(QColor(0, 255, 0));
                                                    colors->accept();
                                                }));
        EXPECT_EQ(box->currentText(), "Lime");
        EXPECT_EQ(VisibleMarkers(dialog), std::vector<std::string>{"SmallMarker"});
        box->setFocus();
        // Cancelling Qt's dialog puts the box back on Lime and keeps the chosen colour 0x00FF00.
        AnswerColorDialog([&] { QTest::keyClick(box, Qt::Key_Home); }, std::nullopt);
        EXPECT_EQ(box->currentText(), "Lime");
        EXPECT_EQ(dialog->ChosenColor(), TColor(0x00FF00));
        Press(dialog, "OKButton");
    });
    EXPECT_TRUE(result.Changed);
    EXPECT_EQ(result.Color, TColor(0x00FF00));
}

TEST(ColorEditor, CancelAndEscapeKeepTheColour) {
    for (const bool escape : {false, true}) {
        const TEditResult result = Edit(model::ColorWhite, [&](gui::TColorEditorDialog* dialog) {
            auto* box = Control<QComboBox>(dialog, "ColorBox");
            box->setFocus();
            // Typing "Navy" selects that entry by keyboard search, and its value 0x800000 becomes
            // the chosen colour. Both Cancel and Escape must still report no change, and Edit also
            // requires the colour to be unchanged.
            QTest::keyClicks(box, "Navy");
            EXPECT_EQ(dialog->ChosenColor(), TColor(0x800000));
            if (escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                Press(dialog, "CancelButton");
        });
        EXPECT_FALSE(result.Changed) << (escape ? "Escape" : "Cancel");
    }
}

} // namespace
