/*
 * A fixed-layout dialog for choosing a colour, with a combo box of named colours, a honeycomb
 * palette image that can be clicked, and Qt's colour dialog for any other value. Every way of
 * choosing ends in ChooseColor, which updates Chosen, the box entry, the "New" swatch, the hex
 * label and the hexagonal markers over the palette. The palette image built in Build is shared by
 * the view that draws it, by click lookup and by marker placement, so it must exist before any of
 * them is used. Start is fixed when the dialog opens and is shown in the "Current" swatch.
 */
#include "gui/dialogs/ColorEditorDialog.h"

#include "generator/PropertyRows.h"
#include "gui/dialogs/ColorPalette.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <functional>

namespace gui {
namespace {

// The editor's fixed layout. The palette's place puts the marker of the
// honeycomb's centre cell at (144, 129), where the users of the editor expect it.
constexpr QSize DialogSize(417, 314);
constexpr int Margin = 12;
constexpr int RowHeight = 26;
constexpr QRect ColorLabelRect(Margin, Margin, 40, RowHeight);
constexpr QRect ColorBoxRect(56, Margin, 150, RowHeight);
constexpr QRect CustomButtonRect(214, Margin, 77, RowHeight);
constexpr QPoint PaletteOrigin(47, 64);
constexpr int PaletteFrameMargin = 16;
constexpr int SideLeft = 303;
// 417 − 12 − 303 gives a side column 102 pixels wide, and the swatches inside it are 78 wide,
// starting at x 315.
constexpr int SideWidth = DialogSize.width() - Margin - SideLeft;
constexpr QRect HexLabelRect(SideLeft, 80, SideWidth, 20);
constexpr QRect NewLabelRect(SideLeft, 108, SideWidth, 18);
constexpr QRect NewSwatchRect(SideLeft + 12, 126, SideWidth - 24, 44);
constexpr QRect CurrentSwatchRect(SideLeft + 12, 170, SideWidth - 24, 44);
constexpr QRect CurrentLabelRect(SideLeft, 216, SideWidth, 18);
constexpr QSize ButtonSize(80, RowHeight);
// 314 − 10 − 26 puts the buttons' top at 278, which leaves a 10-pixel bottom margin.
constexpr int ButtonTop = DialogSize.height() - 10 - RowHeight;

// The markers: the honeycomb's cells, the grey cells, the large cells.
constexpr int SmallMarkerEdge = 14;
constexpr int LargeMarkerEdge = 18;
constexpr int EndMarkerEdge = 34;

constexpr int SwatchIconEdge = 16;
const QColor SwatchOutline(64, 64, 64);

// The box's entries: "Custom..." first, then the named colours in table order.
constexpr int CustomEntry = 0;

QString HexText(model::TColor color) {
    // The colour is written as eight upper-case hex digits with zero padding, so a TColor of 0xFF
    // becomes "000000FF".
    return QStringLiteral("%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// The palette picture: the exact picture where one screen pixel is one palette
// pixel, the same cells drawn smoothly on denser screens.
class TPaletteView : public QWidget {
public:
    TPaletteView(const QImage& picture, QColor background, QWidget* parent)
        : QWidget(parent), Picture(picture), Background(background) {
        // The widget is exactly the palette's size, so a click position in widget coordinates is
        // also a pixel coordinate in the palette image.
        setFixedSize(PaletteSize);
        setCursor(Qt::PointingHandCursor);
    }
    std::function<void(QPoint)> Clicked;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // At ratio 1 the image is copied pixel for pixel. On other screens PaintPalette draws the
        // same cells as antialiased polygons.
        if (devicePixelRatioF() == 1.0)
            painter.drawImage(0, 0, Picture);
        else
            PaintPalette(painter, Background);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Only left clicks are passed on, and only when a Clicked handler has been set.
        if (event->button() == Qt::LeftButton && Clicked)
            Clicked(event->position().toPoint());
    }

private:
    // This is a reference to the dialog's Palette member, so the view always draws whatever that
    // member currently holds.
    const QImage& Picture;
    QColor Background;
};

// A hexagonal ring round a cell, dark outside and light inside so it shows on
// every colour; clicks go through to the palette.
class TPaletteMarker : public QWidget {
public:
    TPaletteMarker(int edge, QWidget* parent) : QWidget(parent) {
        setFixedSize(edge, edge);
        // Clicks go through the marker to the palette view underneath, so clicking a marked cell
        // still picks that cell.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The marker stays hidden until PlaceMarkers decides it belongs on the current colour.
        hide();
    }
    // The centre is shifted by half the edge, so a 14-pixel marker centred at (144, 129) has its
    // top-left corner at (137, 122).
    void MoveCentreTo(QPoint centre) { move(centre - QPoint(width() / 2, height() / 2)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto ring = [&painter, this](double inset, QColor color, double width) {
            const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
            // The hexagon points up and down, with its side edges between one quarter and three
            // quarters of its height.
            const double quarter = r.height() / 4;
            const QPolygonF hexagon(
                {QPointF(r.center().x(), r.top()), QPointF(r.right(), r.top() + quarter),
                 QPointF(r.right(), r.bottom() - quarter), QPointF(r.center().x(), r.bottom()),
                 QPointF(r.left(), r.bottom() - quarter), QPointF(r.left(), r.top() + quarter)});
            painter.setPen(QPen(color, width));
            painter.drawPolygon(hexagon);
        };
        // A 2-pixel black ring is drawn first, then a 1-pixel white ring further in at inset 2.5,
        // so at least one of them contrasts with the colour under it.
        ring(1.0, Qt::black, 2.0);
        ring(2.5, Qt::white, 1.0);
    }
};

TColorSwatch::TColorSwatch(QWidget* parent) : QFrame(parent) {
    setMinimumSize(SwatchIconEdge, SwatchIconEdge);
}

void TColorSwatch::SetColor(model::TColor color) {
    Value = color;
    update();
}

void TColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), SwatchOutline);
    // Inset by one pixel, which leaves a one-pixel outline all round.
    painter.fillRect(rect().adjusted(1, 1, -1, -1), ToQColor(Value));
}

QIcon SwatchIcon(model::TColor color) {
    QIcon icon;
    // One pixmap is made at each scale, 16 and 32 pixels, each with its device pixel ratio set, so
    // the icon can pick the sharp one for the screen. At scale 2 the square is 24 pixels wide with
    // a 2-pixel outline.
    for (const int scale : {1, 2}) {
        QPixmap pixmap(SwatchIconEdge * scale, SwatchIconEdge * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // A square a little smaller than the icon, as list swatches are.
        const QRect square(2 * scale, 2 * scale, 12 * scale, 12 * scale);
        painter.fillRect(square, SwatchOutline);
        painter.fillRect(square.adjusted(scale, scale, -scale, -scale), ToQColor(color));
        painter.end();
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

TColorEditorDialog::TColorEditorDialog(model::TColor start, QWidget* parent)
    : QDialog(parent), Start(start), Chosen(start) {
    setObjectName(QStringLiteral("SelectColorForm"));
    setWindowTitle(tr("Color Editor"));
    setFixedSize(DialogSize);
    Build();
    // This must come after Build, because it writes to the box, the swatch, the label and the
    // markers.
    ChooseColor(start);
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // The screen may be null, in which case the dialog keeps its default position.
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

void TColorEditorDialog::Build() {
    auto* colorLabel = new QLabel(tr("Color:"), this);
    colorLabel->setObjectName(QStringLiteral("ColorLabel"));
    colorLabel->setGeometry(ColorLabelRect);

    ColorBox = new QComboBox(this);
    ColorBox->setObjectName(QStringLiteral("ColorBox"));
    ColorBox->setGeometry(ColorBoxRect);
    // The list is tall enough for every named colour plus "Custom...", so it never scrolls.
    ColorBox->setMaxVisibleItems(int(generator::NamedColors().size()) + 1);
    ColorBox->addItem(tr("Custom..."));
    for (const generator::TNamedColor& named : generator::NamedColors())
        ColorBox->addItem(SwatchIcon(named.Color),
                          QString::fromUtf8(named.Name.data(), qsizetype(named.Name.size())),
                          QVariant::fromValue(named.Color));
    colorLabel->setBuddy(ColorBox);
    // activated is emitted only for user choices, so setCurrentIndex calls made by SelectInBox do
    // not come back here.
    connect(ColorBox, &QComboBox::activated, this, [this](int index) {
        if (index == CustomEntry)
            ChooseCustomColor();
        else
            ChooseColor(ColorBox->itemData(index).value<model::TColor>());
    });

    auto* customButton = new QPushButton(tr("&Custom..."), this);
    customButton->setObjectName(QStringLiteral("CustomButton"));
    customButton->setGeometry(CustomButtonRect);
    // Without auto-default, pressing Enter reaches OK, the dialog's default button.
    customButton->setAutoDefault(false);
    connect(customButton, &QPushButton::clicked, this, &TColorEditorDialog::ChooseCustomColor);

    auto* paletteFrame = new QFrame(this);
    paletteFrame->setObjectName(QStringLiteral("PaletteFrame"));
    paletteFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    paletteFrame->setGeometry(QRect(PaletteOrigin, PaletteSize)
                                  .adjusted(-PaletteFrameMargin, -PaletteFrameMargin,
                                            PaletteFrameMargin, PaletteFrameMargin));

    // The background is shifted away from every cell colour, so a background pixel can never be
    // mistaken for a cell in marker search or click lookup.
    const QColor background = PaletteBackground(palette().color(QPalette::Window));
    // Palette has to be filled before the view is created, because the view keeps a reference to
    // it.
    Palette = DrawPalette(background);
    PaletteView = new TPaletteView(Palette, background, this);
    PaletteView->setObjectName(QStringLiteral("PaletteImage"));
    PaletteView->move(PaletteOrigin);
    PaletteView->Clicked = [this](QPoint point) {
        if (const std::optional<model::TColor> color = ColorAtClick(Palette, point))
            ChooseColor(*color);
    };

    const auto marker = [this](int edge, const char* name) {
        auto* widget = new TPaletteMarker(edge, this);
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    SmallMarker = marker(SmallMarkerEdge, "SmallMarker");
    LargeMarker = marker(LargeMarkerEdge, "LargeMarker");
    WhiteMarker = marker(EndMarkerEdge, "WhiteMarker");
    BlackMarker = marker(EndMarkerEdge, "BlackMarker");
    // The two end markers never move. PlaceMarkers only shows or hides them.
    WhiteMarker->MoveCentreTo(PaletteOrigin + LargeWhiteCentre());
    BlackMarker->MoveCentreTo(PaletteOrigin + LargeBlackCentre());

    HexLabel = new QLabel(this);
    HexLabel->setObjectName(QStringLiteral("HexLabel"));
    HexLabel->setGeometry(HexLabelRect);
    HexLabel->setAlignment(Qt::AlignCenter);
    HexLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    HexLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    const auto caption = [this](const QString& text, const char* name, QRect rect) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setGeometry(rect);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    caption(tr("New"), "NewLabel", NewLabelRect);
    NewSwatch = new TColorSwatch(this);
    NewSwatch->setObjectName(QStringLiteral("NewSwatch"));
    NewSwatch->setGeometry(NewSwatchRect);
    auto* currentSwatch = new TColorSwatch(this);
    currentSwatch->setObjectName(QStringLiteral("CurrentSwatch"));
    currentSwatch->setGeometry(CurrentSwatchRect);
    currentSwatch->SetColor(Start);
    caption(tr("Current"), "CurrentLabel", CurrentLabelRect);

    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setGeometry(
        QRect(QPoint(DialogSize.width() - Margin - ButtonSize.width(), ButtonTop), ButtonSize));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* ok = new QPushButton(tr("&OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setGeometry(cancel->geometry().translated(-ButtonSize.width() - 8, 0));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Every direct child gets its object name as its accessible name.
    for (QWidget* widget : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        widget->setAccessibleName(widget->objectName());
    // The markers lie over the palette, the palette over its frame.
    for (TPaletteMarker* marker : {SmallMarker, LargeMarker, WhiteMarker, BlackMarker})
        marker->raise();
    setTabOrder(ColorBox, customButton);
    setTabOrder(customButton, ok);
    setTabOrder(ok, cancel);
}

void TColorEditorDialog::SelectInBox(model::TColor color) {
    const int named = ColorBox->findData(QVariant::fromValue(color));
    // findData returns −1 when nothing matches, and index 0 may still hold an earlier custom
    // colour, so only an index above CustomEntry counts as a named entry.
    if (named > CustomEntry) {
        ColorBox->setCurrentIndex(named);
        return;
    }
    // A colour without a name is stored on the "Custom..." entry along with its swatch icon.
    ColorBox->setItemData(CustomEntry, QVariant::fromValue(color));
    ColorBox->setItemIcon(CustomEntry, SwatchIcon(color));
    ColorBox->setCurrentIndex(CustomEntry);
}

void TColorEditorDialog::ChooseColor(model::TColor color) {
    // Chosen is set first, because PlaceMarkers reads it.
    Chosen = color;
    SelectInBox(color);
    NewSwatch->SetColor(color);
    HexLabel->setText(HexText(color));
    PlaceMarkers();
}

void TColorEditorDialog::PlaceMarkers() {
    // All markers are hidden first, so none is left over from the previous colour.
    for (TPaletteMarker* marker : {SmallMarker, LargeMarker, WhiteMarker, BlackMarker})
        marker->hide();
    // The colour is converted through QColor and back, matching how PixelColor reads palette
    // pixels, before it is compared with the image.
    const TMarkerPlaces places = gui::PlaceMarkers(Palette, FromQColor(ToQColor(Chosen)));
    if (places.Small) {
        SmallMarker->MoveCentreTo(PaletteOrigin + *places.Small);
        SmallMarker->show();
    }
    if (places.Large) {
        LargeMarker->MoveCentreTo(PaletteOrigin + *places.Large);
        LargeMarker->show();
    }
    WhiteMarker->setVisible(places.White);
    BlackMarker->setVisible(places.Black);
}

void TColorEditorDialog::ChooseCustomColor() {
    // The dialog starts from the current choice. A rejected dialog leaves Chosen unchanged.
    QColorDialog dialog(ToQColor(Chosen), this);
    if (dialog.exec() == QDialog::Accepted)
        ChooseColor(FromQColor(dialog.selectedColor()));
    else
        SelectInBox(Chosen); // back from "Custom..." to the chosen colour's entry
}

bool EditColor(QWidget* parent, model::TColor& color) {
    TColorEditorDialog dialog(color, parent);
    // Accepting with the starting colour also returns false, and color is left untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenColor() == color)
        return false;
    color = dialog.ChosenColor();
    return true;
}

} // namespace gui
