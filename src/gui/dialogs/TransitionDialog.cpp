/*
 * Implements the transition dialog. The constructor builds a fixed-size window with the effect
 * list, a preview area where a player and a message label share one rectangle, and OK and Cancel
 * buttons. Prepare copies the slides into a shared source and fills the list; SelectionChanged
 * then records the wanted effect and, when no build is running, StartBuild sends one to a
 * single-thread pool. BuildFinished keeps the bitmap preview made by the first build for later
 * builds, starts again if the result is for an outdated selection, and otherwise shows either the
 * movie or the error text.
 */
#include "gui/dialogs/TransitionDialog.h"

#include "generator/TransitionEffects.h"
#include "generator/TransitionPreview.h"
#include "player/PlayerMovie.h"
#include "player/PlayerWidget.h"
#include "swf/SWFError.h"
#include "swf/Streams.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cassert>

namespace gui {
namespace {

// The player's size inside the area: 490 × 370 less 10 each way gives 480 × 360, the same size
// passed to the preview builder.
QSize PreviewSize() {
    const int inset = TTransitionDialog::PreviewInset;
    return TTransitionDialog::ScrollBoxClient - QSize(inset, inset);
}

// Gives a widget one name as both its object name and accessible name, and returns it with its own
// type so it can be created, named and assigned in one line.
template <class T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setAccessibleName(widget->objectName());
    return widget;
}

} // namespace

TTransitionDialog::TTransitionDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TransEffectForm"));
    setWindowTitle(tr("Transition Effect"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* row = new QHBoxLayout;
    Label1 = Named(new QLabel(tr("Transition Effect:"), this), "Label1");
    ComboBox = Named(new QComboBox(this), "ComboBox1");
    ComboBox->setMaxVisibleItems(VisibleRows);
    // Styles that open a drop-down list over the whole screen ignore the
    // row count; this one keeps it.
    ComboBox->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    // The box widens to fit its longest effect name.
    ComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    Label1->setBuddy(ComboBox);
    row->addWidget(Label1);
    row->addWidget(ComboBox, 1);
    layout->addLayout(row);

    // The preview sits centred in the area, PreviewInset smaller each way.
    ScrollBox1 = Named(new QScrollArea(this), "ScrollBox1");
    auto* client = new QWidget;
    client->setFixedSize(ScrollBoxClient);
    PlayerView = Named(new player::TPlayerWidget(client), "Player");
    // The offset is half the inset, 5 pixels, which centres the 480 × 360 player in the 490 × 370
    // client.
    PlayerView->setGeometry(QRect(QPoint(PreviewInset / 2, PreviewInset / 2), PreviewSize()));
    PlayerView->SetStageScale(player::TStageScale::Fit);
    // The stage's edges show where a picture leaves it uncovered.
    PlayerView->SetSurroundColor(palette().color(QPalette::Mid));
    // Clicking a linked picture in the preview goes nowhere.
    PlayerView->SetUrlOpener([](const QUrl&) { return false; });
    Message = Named(new QLabel(client), "PreviewMessage");
    // The message covers exactly the player's rectangle; BuildFinished shows only one of the two
    // at a time.
    Message->setGeometry(PlayerView->geometry());
    Message->setAlignment(Qt::AlignCenter);
    Message->setWordWrap(true);
    Message->hide();
    ScrollBox1->setWidget(client);
    // The area is made to hold the preview exactly: nothing to scroll.
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The outer size is the client plus the frame on both sides (492 × 372 with a 1-pixel frame),
    // so the client fits with no scroll bars.
    ScrollBox1->setFixedSize(ScrollBoxClient +
                             QSize(2 * ScrollBox1->frameWidth(), 2 * ScrollBox1->frameWidth()));
    layout->addWidget(ScrollBox1);

    auto* buttons = new QDialogButtonBox(this);
    // The buttons are created without a parent; adding them to the button box reparents them.
    Button1 = Named(new QPushButton(tr("&OK")), "Button1");
    Button2 = Named(new QPushButton(tr("&Cancel")), "Button2");
    buttons->addButton(Button1, QDialogButtonBox::AcceptRole);
    buttons->addButton(Button2, QDialogButtonBox::RejectRole);
    Button1->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // At most one build runs at a time on the pool's single thread.
    Pool.setMaxThreadCount(1);
    connect(&Watcher, &QFutureWatcher<TBuilt>::finished, this, &TTransitionDialog::BuildFinished);
    // Every row change, by the user or by code, goes through SelectionChanged; Prepare blocks this
    // while it refills the list.
    connect(ComboBox, &QComboBox::currentIndexChanged, this, &TTransitionDialog::SelectionChanged);

    adjustSize();
    // adjustSize above runs first so that rect() is final. The window is centred on the parent's
    // screen, or on the primary screen when there is no parent.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

TTransitionDialog::~TTransitionDialog() {
    // A build still running ends before the preview it reads goes.
    Watcher.waitForFinished();
}

void TTransitionDialog::Prepare(const model::TSlideShow& show, const model::TSlideImage& slide,
                                const model::TSlideImage* previous,
                                const std::string& projectFileName, int32_t effectId) {
    // Any running build is allowed to finish before Preview and Source are replaced.
    Watcher.waitForFinished();
    // Dropping the old preview makes the next build load this slide's bitmaps fresh.
    Preview.reset();
    Playing.reset();
    // The slides are copied into one shared, immutable source that each build captures, so the
    // caller's objects need not outlive the builds.
    Source = std::make_shared<const TSource>(
        TSource{show, slide, previous ? std::optional(*previous) : std::nullopt, projectFileName});
    {
        // Signals are blocked during clear, fill and select so no build starts for each row; one
        // explicit SelectionChanged follows.
        const QSignalBlocker quiet(ComboBox);
        ComboBox->clear();
        for (const generator::TTransEffect& effect : generator::TransitionEffectTable)
            ComboBox->addItem(QString::fromStdString(generator::EffectText(effect.Id)), effect.Id);
        const int row = ComboBox->findData(effectId);
        // findData returns -1 for an id not in the table, so an unknown id such as 99 selects the
        // first row instead.
        ComboBox->setCurrentIndex(row >= 0 ? row : 0);
    }
    SelectionChanged();
}

int32_t TTransitionDialog::SelectedId() const {
    // toInt gives 0 when there is no current row.
    return ComboBox->currentData().toInt();
}

const QImage* TTransitionDialog::SlideBitmap() const {
    return Preview ? &Preview->SlideBitmap() : nullptr;
}

const QImage* TTransitionDialog::PreviousBitmap() const {
    return Preview ? Preview->PreviousBitmap() : nullptr;
}

QString TTransitionDialog::FailureText() const {
    // The label keeps the last error, but it counts only while shown, so the result is empty once
    // a later preview succeeds.
    return Message->isHidden() ? QString() : Message->text();
}

void TTransitionDialog::SelectionChanged() {
    // There is nothing to build before Prepare or while the list is empty.
    if (!Source || ComboBox->currentIndex() < 0)
        return;
    Wanted = SelectedId();
    // A build under way finishes first; then the newest selection is built.
    if (!Watcher.isRunning())
        StartBuild(Wanted);
}

void TTransitionDialog::StartBuild(int32_t id) {
    assert(Source && "the dialog was prepared");
    Watcher.setFuture(
        QtConcurrent::run(&Pool, [source = Source, preview = Preview, id]() -> TBuilt {
            TBuilt built;
            built.Id = id;
            built.Preview = preview;
            // Only the first build after Prepare gets here: it loads both bitmaps into a new
            // preview at PreviewSize, which BuildFinished then keeps.
            if (!built.Preview) {
                const model::TSlideImage* previous =
                    source->Previous ? &*source->Previous : nullptr;
                built.Preview = std::make_shared<const generator::TTransitionPreview>(
                    source->Show, source->Slide, previous, source->ProjectFileName, PreviewSize());
            }
            try {
                // Only the two kinds of exception caught below become Error; they leave Movie
                // null, which BuildFinished treats as a failure.
                const std::unique_ptr<flash::TFlashMovie> movie = built.Preview->Build(id);
                // The movie goes straight to the player; compressing it would
                // only cost time.
                movie->SetCompressed(false);
                swf::TMemoryStream bytes;
                movie->SaveToStream(bytes);
                built.Movie = player::LoadMovie(bytes.Data);
            } catch (const swf::ESWFError& error) {
                built.Error = QString::fromStdString(error.what());
            } catch (const std::bad_alloc&) {
                built.Error = tr("Not enough memory to preview the transition.");
            }
            return built;
        }));
}

void TTransitionDialog::BuildFinished() {
    TBuilt built = Watcher.result();
    // The bitmaps loaded by the first build are adopted even when its result is outdated, so no
    // later build has to load them again.
    if (!Preview)
        Preview = built.Preview;
    // Outdated result: if a build for id 3 finishes after Wanted became 7, the result for 3 is
    // dropped and 7 is built, while the preview on screen stays as it was.
    if (built.Id != Wanted) {
        StartBuild(Wanted);
        return;
    }
    // Failure: the player is emptied and hidden, and the message label shows the error in its
    // place.
    if (!built.Movie) {
        Playing.reset();
        PlayerView->Unload();
        PlayerView->hide();
        Message->setText(built.Error);
        Message->show();
        emit PreviewFailed(built.Id);
        return;
    }
    Message->hide();
    Message->clear();
    PlayerView->show();
    PlayerView->LoadMovie(std::move(built.Movie), {});
    Playing = built.Id;
    emit PreviewPlaying(built.Id);
}

bool ChooseTransition(QWidget* parent, const model::TSlideShow& show,
                      const model::TSlideImage& slide, const model::TSlideImage* previous,
                      const std::string& projectFileName, int32_t& effectId) {
    // Kept so that pressing OK on the same row can be told apart from a real change.
    const int32_t remembered = effectId;
    TTransitionDialog dialog(parent);
    dialog.Prepare(show, slide, previous, projectFileName, effectId);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Cancel, or OK on an unchanged row (for example, effect 3 chosen again), returns false and
    // leaves effectId as it was.
    if (!accepted || dialog.SelectedId() == remembered)
        return false;
    effectId = dialog.SelectedId();
    return true;
}

} // namespace gui
