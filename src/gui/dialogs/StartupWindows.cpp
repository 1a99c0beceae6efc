/*
 * Builds the three windows shown around the main window: a frameless splash painted with a
 * vertical gradient and centred on the primary screen, a What's New dialog showing rich text with
 * an optional startup check box, and an About dialog that lists the program's libraries in a
 * table. Each constructor lays out its widgets once, and no later calls are needed. The splash and
 * the About window both show the program icon at LogoEdge pixels under a bold Heading label.
 */
#include "gui/dialogs/StartupWindows.h"

#include "gui/Icons.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace gui {
namespace {

// The constructor centres the splash by this rect, so at 435 × 115 its top-left corner lands 217
// pixels left of and 57 pixels above the screen's centre.
constexpr QSize SplashSize(435, 115);
// The colour at the top and bottom edges of the splash gradient, which blends to white at the
// middle.
const QColor SplashEdgeColor(160, 192, 255);
// The edge in pixels of the square icon in the splash and the About window.
constexpr int LogoEdge = 64;

// Returns a bold label whose point size is the default plus pointSizeDelta, so a 9-point font with
// delta 10 becomes 19 points; parent owns the label.
QLabel* Heading(const QString& text, int pointSizeDelta, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + pointSizeDelta);
    label->setFont(font);
    return label;
}

// The libraries the program stands on, with their licences.
struct TLibrary {
    const char* Name;
    const char* Use;
    const char* Licence;
};
// Each entry becomes one row of the About window's table, in this order. Only the Use column goes
// through tr for translation; names and licences are shown as written.
constexpr TLibrary Libraries[] = {
    {"Qt 6", "windows, pictures, sound output", "GNU LGPL 3.0"},
    {"zlib", "movie and bitmap compression", "zlib licence"},
    {"libdeflate", "compression of lossless bitmaps", "MIT licence"},
    {"ISA-L", "unpacking large movies in the player", "BSD 3-clause"},
    {"FFmpeg (libavcodec, libavformat, libswscale, libswresample)", "video output",
     "GNU GPL 2.0 or later, as Debian builds it"},
    {"libjpeg-turbo", "JPEG pictures", "IJG licence and BSD 3-clause"},
    {"libpng", "large PNG pictures read reduced", "libpng licence"},
    {"libwebp", "WebP pictures", "BSD 3-clause"},
    {"FreeType", "glyph outlines of texts", "FreeType licence"},
    {"Fontconfig", "finding fonts", "MIT licence"},
    {"mpg123", "MP3 sounds in the preview", "GNU LGPL 2.1"},
    {"libsndfile, libsoxr, LAME", "sound reading and conversion", "GNU LGPL 2.1"},
    {"libemf2svg", "EMF pictures", "GNU GPL 2.0"},
    {"libwmf", "WMF pictures", "GNU LGPL 2.0"},
    {"xorriso", "writing discs", "GNU GPL 3.0"},
    {"Ruffle", "the web player beside published pages", "MIT or Apache 2.0"},
};

} // namespace

TSplash::TSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QString::fromLatin1(ApplicationTitle));
    setFixedSize(SplashSize);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(LogoEdge, LogoEdge));
    layout->addWidget(icon);
    // The names layout has no parent because addLayout below takes it over.
    auto* names = new QVBoxLayout;
    names->addWidget(Heading(QString::fromLatin1(ProductName), 10, this));
    names->addWidget(new QLabel(QString::fromLatin1(MakerName), this));
    // Stretch 1 gives the names the width left over after the icon and the margins.
    layout->addLayout(names, 1);
    // Dark themes keep the text readable on the light gradient.
    QPalette text = palette();
    text.setColor(QPalette::WindowText, Qt::black);
    setPalette(text);
    // setFixedSize above must come first so that rect() has the final size. With no primary
    // screen, the splash stays wherever the window system puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TSplash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The gradient runs from top to bottom, so at height 115 the edge colour sits at rows 0 and
    // 115 and pure white at row 57.5.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, SplashEdgeColor);
    gradient.setColorAt(0.5, Qt::white);
    gradient.setColorAt(1, SplashEdgeColor);
    painter.fillRect(rect(), gradient);
}

TWhatsNewDialog::TWhatsNewDialog(const QString& tipsHtml, bool checkBoxVisible, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("What's New?"));
    setObjectName(QStringLiteral("TipsForm"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    top->addWidget(icon);
    top->addWidget(Heading(tr("What's New?"), 4, this), 1);
    layout->addLayout(top);
    auto* text = new QTextBrowser(this);
    text->setAccessibleName(tr("What's New?"));
    text->setOpenExternalLinks(true);
    text->setHtml(tipsHtml);
    layout->addWidget(text, 1);
    auto* bottom = new QHBoxLayout;
    ShowOnStartup = new QCheckBox(tr("Show this on startup"), this);
    ShowOnStartup->setAccessibleName(ShowOnStartup->text());
    ShowOnStartup->setChecked(true);
    ShowOnStartup->setVisible(checkBoxVisible);
    // clicked fires only on the user's click, not on the setChecked call above, so Touched stays
    // false unless the user changes the box. It also stays false while the box is hidden.
    connect(ShowOnStartup, &QCheckBox::clicked, this, [this] { CheckBoxTouched = true; });
    bottom->addWidget(ShowOnStartup, 1);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setAccessibleName(ok->text());
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(ok);
    layout->addLayout(bottom);
    // This is only the starting size: the dialog can still be resized, and the text browser
    // (stretch 1) takes the extra height.
    resize(520, 420);
}

TAboutDialog::TAboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About %1").arg(QString::fromLatin1(ProductName)));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(LogoEdge, LogoEdge));
    top->addWidget(icon);
    auto* names = new QVBoxLayout;
    names->addWidget(Heading(QString::fromLatin1(ProductName), 8, this));
    names->addWidget(new QLabel(tr("Version %1").arg(QStringLiteral(PARVANE_VERSION)), this));
    names->addWidget(new QLabel(QString::fromLatin1(MakerName), this));
    top->addLayout(names, 1);
    layout->addLayout(top);
    layout->addWidget(new QLabel(tr("Parvane stands on these libraries:"), this));
    // Each library adds one HTML row of three cells with the name in bold. The rows are then
    // wrapped into a single table inside one label.
    QString rows;
    for (const TLibrary& library : Libraries)
        rows += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td><td>%3</td></tr>")
                    .arg(QString::fromLatin1(library.Name), tr(library.Use),
                         QString::fromLatin1(library.Licence));
    auto* list = new QLabel(QStringLiteral("<table cellspacing='4'>%1</table>").arg(rows), this);
    // Forcing rich text makes the table markup always render rather than depend on automatic
    // detection.
    list->setTextFormat(Qt::RichText);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // As large as the table of libraries needs, and no larger.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace gui
