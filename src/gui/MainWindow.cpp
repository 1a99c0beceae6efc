/*
 * Builds and runs the program's main window: the slide list on the left, the design and preview
 * pages with the frame and background picture strips in the centre, and the slide and show
 * property grids on the right. Commands act on the document Doc, mostly through undoable helpers.
 * The document's change signals flow back into the title, the status labels, the enabled state of
 * commands and a coalesced redraw of the design view. Menus, the toolbar and the list's pop-up
 * find their actions by object name. Every message box goes through the IDialogs interface, so a
 * caller can supply its own.
 */
#include "gui/MainWindow.h"

#include "generator/BuildMovie.h"
#include "generator/DesignView.h"
#include "generator/PictureImport.h"
#include "generator/PropertyRows.h"
#include "gui/Icons.h"
#include "gui/commands/ShowCommands.h"
#include "gui/dialogs/Dialogs.h"
#include "gui/dialogs/PublishDialog.h"
#include "gui/dialogs/StartupWindows.h"
#include "gui/document/Autosave.h"
#include "gui/document/SlideOperations.h"
#include "gui/models/PropertyModel.h"
#include "gui/models/SlideListModel.h"
#include "gui/widgets/ImageStrip.h"
#include "gui/widgets/NavPreviewCache.h"
#include "gui/widgets/PreviewPage.h"
#include "gui/widgets/PropertyGrid.h"
#include "gui/widgets/SlideListView.h"
#include "gui/widgets/ThumbnailCache.h"
#include "project/MissingFiles.h"
#include "project/ProgramFolders.h"
#include "project/ProjectFile.h"
#include "project/Recovery.h"
#include "project/RelativeFiles.h"
#include "project/Settings.h"
#include "swf/SWFError.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace gui {
namespace {

// Edge in pixels of the toolbar icons. The logo pixmap is drawn at the same size.
constexpr int ToolBarIconEdge = 28;
// Starting width of the slide list pane. RestoreLayout replaces the splitter sizes when a saved
// state exists.
constexpr int ListWidth = 155;
// Wide enough for the grids' keys in today's desktop fonts.
constexpr int PropertiesWidth = 300;
// Starting height of the strip pages, set against 600 for the centre pages above them.
constexpr int StripsHeight = 120;
// Most entries the Recent Projects menu keeps. AddRecentProject drops the oldest beyond this.
constexpr int RecentProjectCount = 8;
// Milliseconds Startup waits before the What's New check, after its other steps have run.
constexpr int WhatsNewDelayMs = 100;
// Index of the Preview tab in CentrePages. It matches the order BuildLayout adds the tabs in.
constexpr int PreviewPageIndex = 1;
// WindowGroup holds the geometry, the splitter states and FitKey. RecentKey sits outside the
// group, at the top level of the settings file.
const char* const WindowGroup = "Window";
const char* const RecentKey = "RecentProjects";
const char* const FitKey = "DesignFit";

// Build-time addresses; a command without one is hidden.
const QString SupportAddress = QStringLiteral(PARVANE_SUPPORT_ADDRESS);
const QString HomePage = QStringLiteral(PARVANE_HOME_PAGE);

// The layout, the recent list and the fit choice are all kept in this one INI file. A new
// QSettings is opened for each use.
QSettings WindowSettings() {
    return QSettings(QString::fromStdString(project::SettingsFile()), QSettings::IniFormat);
}

// Only the suffix is compared, without regard to case. "Show.PVS" counts, but a file named just
// "pvs" has no suffix and does not.
bool IsProjectFile(const QString& fileName) {
    return QFileInfo(fileName).suffix().compare(QStringLiteral("pvs"), Qt::CaseInsensitive) == 0;
}

// The toolbar's logo: Shift, Ctrl and Alt held with both mouse buttons down
// shows or hides the Tools menu.
class TLogoPanel : public QLabel {
public:
    // Right-aligned and expanding, the logo takes the toolbar's spare width and sits at its far
    // end.
    TLogoPanel(TMainWindow& window, QWidget* parent) : QLabel(parent), Window(window) {
        setObjectName(QStringLiteral("LogoPanel"));
        setAccessibleName(QString::fromLatin1(ApplicationTitle));
        setPixmap(ProgramIcon().pixmap(ToolBarIconEdge, ToolBarIconEdge));
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setContentsMargins(0, 0, 6, 0);
    }

protected:
    // Only the masked bits are compared, so extra modifiers or buttons held as well still toggle
    // the menu.
    void mousePressEvent(QMouseEvent* event) override {
        const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
        const Qt::MouseButtons both = Qt::LeftButton | Qt::RightButton;
        if ((event->modifiers() & all) == all && (event->buttons() & both) == both)
            Window.ToggleToolsMenu();
        // Passed on, so the press otherwise behaves as on any label.
        QLabel::mousePressEvent(event);
    }

private:
    // The window outlives the logo, which is a child of the window's toolbar.
    TMainWindow& Window;
};

// The platform's keys for a standard command and those users of other
// desktops reach for, each once: a key listed twice is ambiguous to Qt and
// does nothing.
QList<QKeySequence> KeysFor(QKeySequence::StandardKey command,
                            std::initializer_list<QKeySequence> more = {}) {
    // For example, KeysFor(SaveAs, {Ctrl+Shift+S}) on a platform whose SaveAs binding is already
    // Ctrl+Shift+S returns that key once.
    QList<QKeySequence> keys = QKeySequence::keyBindings(command);
    for (const QKeySequence& key : more)
        if (!keys.contains(key))
            keys.append(key);
    return keys;
}

// Actions are later looked up by object name with findChild, which returns the first match, so
// each name should be used only once.
QAction* MakeAction(QObject* parent, const char* objectName, const QString& text) {
    auto* action = new QAction(text, parent);
    action->setObjectName(QString::fromLatin1(objectName));
    return action;
}

} // namespace

// Dialogs refers either to the caller's object, which must outlive the window, or to the TDialogs
// owned by OwnDialogs when the caller passes null.
TMainWindow::TMainWindow(IDialogs* dialogs, QWidget* parent)
    : QMainWindow(parent), OwnDialogs(dialogs ? nullptr : std::make_unique<TDialogs>()),
      Dialogs(dialogs ? *dialogs : *OwnDialogs),
      ThumbnailCache(std::make_unique<TThumbnailCache>()),
      NavPreviews(std::make_unique<TNavPreviewCache>(*ThumbnailCache)),
      DesignPictures(std::make_unique<generator::TDesignPictureCache>()),
      AutosaveCopy(std::make_unique<TAutosave>(Doc, project::RecoveryFolder())) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowIcon(ProgramIcon());
    setAcceptDrops(true);
    // Actions come first because BuildMenus and BuildToolBar fetch them by name. BuildLayout
    // precedes BuildMenus because the menus connect to ListView and to the fit button it creates.
    BuildActions();
    BuildLayout();
    BuildMenus();
    BuildToolBar();
    ConnectDocument();
    // The window first fills the primary screen's free area. RestoreLayout then puts back a saved
    // geometry when there is one.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    RestoreLayout();
    // No document signal has fired yet, so the labels and commands are brought in line with the
    // empty document by hand.
    UpdateTitle();
    UpdateSlideStatus();
    UpdateCommands();
    UpdateRecentMenu();
    RedrawDesignView();
}

TMainWindow::~TMainWindow() {
    // The views and their models refer to the document and the caches, which
    // are members and go before the widget's children would.
    Doc.disconnect(this);
    // takeCentralWidget hands back the splitter holding the list, design and grid views, which are
    // deleted while the caches still exist.
    delete takeCentralWidget();
    // The models have the window as parent but are deleted by hand, before the document and caches
    // they read from.
    delete ListModel;
    delete SlideProperties;
    delete ShowProperties;
}

// findChild searches every descendant, so the pop-up actions parented to ListMenu are found too.
// It returns null for an unknown name.
QAction* TMainWindow::Action(const QString& objectName) const {
    return findChild<QAction*>(objectName);
}

void TMainWindow::BuildActions() {
    // Each action is added to the window itself, so its shortcuts work anywhere in the window even
    // when it is in no menu or toolbar. run is connected with the window as context.
    const auto add = [this](const char* name, const QString& text, auto run,
                            QList<QKeySequence> keys = {}, QIcon icon = {}) {
        QAction* action = MakeAction(this, name, text);
        action->setShortcuts(keys);
        action->setIcon(icon);
        connect(action, &QAction::triggered, this, run);
        addAction(action);
        return action;
    };
    // The actions are a table, laid out by hand.
    // clang-format off
    add("NewItem", tr("New..."), [this] { NewProject(); }, KeysFor(QKeySequence::New),
        ThemedIcon("document-new", "new-project"))
        ->setToolTip(tr("New Project"));
    add("OpenItem", tr("Open..."), [this] { OpenProject(); }, KeysFor(QKeySequence::Open),
        ThemedIcon("document-open", "open-project"))
        ->setToolTip(tr("Open Project"));
    add("SaveItem", tr("Save"), [this] { SaveProject(); }, KeysFor(QKeySequence::Save),
        ThemedIcon("document-save", "save-project"))
        ->setToolTip(tr("Save Project"));
    add("SaveAsItem", tr("Save As..."), [this] { SaveProjectAs(); },
        KeysFor(QKeySequence::SaveAs, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}));
    add("PublishItem", tr("&Publish..."), [this] { Publish(); }, {},
        ThemedIcon("document-send", "publish"))
        ->setToolTip(tr("Publish"));
    add("ExitItem", tr("Exit"), [this] { close(); }, KeysFor(QKeySequence::Quit));

    // The undo stack's own actions enable and disable themselves and carry the next command's
    // text. Only the name and keys are set here.
    QAction* undo = Doc.UndoStack()->createUndoAction(this, tr("Undo"));
    undo->setObjectName(QStringLiteral("UndoItem"));
    undo->setShortcuts(KeysFor(QKeySequence::Undo));
    addAction(undo);
    QAction* redo = Doc.UndoStack()->createRedoAction(this, tr("Redo"));
    redo->setObjectName(QStringLiteral("RedoItem"));
    // Redo answers to the platform's bindings plus Ctrl+Shift+Z and Ctrl+Y, each once, as KeysFor
    // keeps them.
    redo->setShortcuts(KeysFor(QKeySequence::Redo, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                                    QKeySequence(Qt::CTRL | Qt::Key_Y)}));
    addAction(redo);

    add("AddSlideItem", tr("Add Slide..."), [this] { AddSlides(); }, {},
        ThemedIcon("list-add", "add-slide"))
        ->setToolTip(tr("Add Slide"));
    add("DeleteSlideItem", tr("Delete Slide"), [this] { DeleteSlide(); },
        KeysFor(QKeySequence::Delete), ThemedIcon("edit-delete", "delete-slide"));
    add("ClearItem", tr("Clear..."), [this] { ClearSlides(); });
    add("MoveUpItem", tr("Move Up"), [this] { MoveUp(); }, {QKeySequence(Qt::CTRL | Qt::Key_Up)},
        ThemedIcon("go-up", "move-slide-up"))
        ->setToolTip(tr("Move Slide Up"));
    add("MoveDownItem", tr("Move Down"), [this] { MoveDown(); },
        {QKeySequence(Qt::CTRL | Qt::Key_Down)}, ThemedIcon("go-down", "move-slide-down"))
        ->setToolTip(tr("Move Slide Down"));
    add("MoveFirstItem", tr("Move to First"), [this] { MoveToFirst(); });
    add("MoveLastItem", tr("Move to Last"), [this] { MoveToLast(); });
    add("RandomEffectsItem", tr("Set Random Transition Effects"), [this] { SetRandomEffects(); });

    // These toggles do their work through the toggled connections in BuildMenus, so triggered runs
    // an empty lambda.
    QAction* toolBar = add("ToolBarItem", tr("Tool Bar"), [] {});
    toolBar->setCheckable(true);
    toolBar->setChecked(true);
    QAction* statusBar = add("StatusBarItem", tr("Status Bar"), [] {});
    statusBar->setCheckable(true);
    statusBar->setChecked(true);
    // Fit starts unchecked here. RestoreLayout sets it from the settings, and it is on when
    // nothing is stored.
    QAction* fit = add("FitItem", tr("Fit"), [] {});
    fit->setCheckable(true);
    fit->setToolTip(tr("Scale the design view to the visible area"));

    add("RelativeFilesItem", tr("Create Relative Files"), [this] { CreateRelativeFiles(); });
    add("StoreRelativeItem", tr("Store Paths Relative to the Project"),
        [this] { CreateRelativeFiles(); });
    add("LocateMissingItem", tr("Locate Missing Files..."), [this] { LocateMissingFiles(); });

    add("HelpItem", tr("Help Document..."),
        [this] {
            OpenAddress(QUrl::fromLocalFile(
                QString::fromStdString(project::DataFile(project::HelpFileName))));
        },
        KeysFor(QKeySequence::HelpContents));
    add("SupportItem", tr("Technical Support..."),
        [this] { OpenAddress(QUrl(QStringLiteral("mailto:") + SupportAddress)); })
        ->setVisible(!SupportAddress.isEmpty());
    add("HomePageItem", tr("Home Page..."), [this] { OpenAddress(QUrl(HomePage)); })
        ->setVisible(!HomePage.isEmpty());
    add("WhatsNewItem", tr("What's New..."), [this] { ShowWhatsNew(false); });
    add("AboutItem", tr("About..."), [this] { ShowAbout(); });
    // clang-format on
    for (QAction* action : actions())
        action->setIconVisibleInMenu(false);
}

void TMainWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addActions(
        {Action("NewItem"), Action("OpenItem"), Action("SaveItem"), Action("SaveAsItem")});
    // Filled from the settings by UpdateRecentMenu, which the constructor calls after the menus
    // exist.
    RecentMenu = file->addMenu(tr("Recent Projects"));
    RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
    file->addSeparator();
    file->addActions({Action("LocateMissingItem"), Action("StoreRelativeItem")});
    file->addSeparator();
    file->addAction(Action("PublishItem"));
    file->addSeparator();
    file->addAction(Action("ExitItem"));

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->addActions({Action("UndoItem"), Action("RedoItem")});

    QMenu* slide = menuBar()->addMenu(tr("&Slide"));
    slide->addActions({Action("AddSlideItem"), Action("DeleteSlideItem"), Action("ClearItem")});
    slide->addSeparator();
    slide->addActions({Action("MoveUpItem"), Action("MoveDownItem"), Action("MoveFirstItem"),
                       Action("MoveLastItem")});
    slide->addSeparator();
    slide->addAction(Action("RandomEffectsItem"));

    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->addActions({Action("ToolBarItem"), Action("StatusBarItem")});
    view->addSeparator();
    view->addAction(Action("FitItem"));

    ToolsMenu = menuBar()->addMenu(tr("&Tools"));
    ToolsMenu->setObjectName(QStringLiteral("ToolsMenu"));
    ToolsMenu->addAction(Action("RelativeFilesItem"));
    // The Tools menu starts hidden. The logo's key-and-mouse combination shows it.
    ToolsMenu->menuAction()->setVisible(false);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addActions({Action("HelpItem"), Action("SupportItem"), Action("HomePageItem")});
    help->addSeparator();
    help->addActions({Action("WhatsNewItem"), Action("AboutItem")});

    // The slide list's pop-up menu names its commands after the pictures.
    ListMenu = new QMenu(this);
    ListMenu->setObjectName(QStringLiteral("PopupMenu1"));
    // Each pop-up action triggers the main action of the named command, so both run the same slot.
    const auto popup = [this](const char* name, const QString& text, const char* command) {
        QAction* action = MakeAction(ListMenu, name, text);
        // The main action is the receiver, so the connection goes away with it.
        connect(action, &QAction::triggered, Action(QString::fromLatin1(command)),
                &QAction::trigger);
        ListMenu->addAction(action);
    };
    popup("AddImagePopup", tr("Add Image..."), "AddSlideItem");
    popup("DeleteImagePopup", tr("Delete Image"), "DeleteSlideItem");
    popup("ClearPopup", tr("Clear..."), "ClearItem");
    ListMenu->addSeparator();
    popup("MoveUpPopup", tr("Move Up"), "MoveUpItem");
    popup("MoveDownPopup", tr("Move Down"), "MoveDownItem");
    popup("MoveFirstPopup", tr("Move to First"), "MoveFirstItem");
    popup("MoveLastPopup", tr("Move to Last"), "MoveLastItem");
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ListMenu->popup(ListView->viewport()->mapToGlobal(at)); });

    connect(Action("ToolBarItem"), &QAction::toggled, this,
            [this](bool on) { ToolBar->setVisible(on); });
    connect(Action("StatusBarItem"), &QAction::toggled, this,
            [this](bool on) { statusBar()->setVisible(on); });
    // Fit's toggles reach the design view. FitButton, made in BuildLayout, shows and drives the
    // same action.
    connect(Action("FitItem"), &QAction::toggled, this, [this](bool on) { Design->SetFit(on); });
    findChild<QToolButton*>(QStringLiteral("FitButton"))->setDefaultAction(Action("FitItem"));
}

void TMainWindow::BuildToolBar() {
    ToolBar = addToolBar(tr("Tool Bar"));
    ToolBar->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar->setAccessibleName(QStringLiteral("ToolBar1"));
    ToolBar->setIconSize({ToolBarIconEdge, ToolBarIconEdge});
    ToolBar->setMovable(false);
    ToolBar->addActions(
        {Action("NewItem"), Action("OpenItem"), Action("SaveItem"), Action("PublishItem")});
    ToolBar->addSeparator();
    ToolBar->addActions({Action("AddSlideItem"), Action("MoveUpItem"), Action("MoveDownItem")});
    ToolBar->addWidget(new TLogoPanel(*this, ToolBar));
    // The toolbar hidden by its own menu keeps the View menu's mark in step.
    connect(ToolBar, &QToolBar::visibilityChanged, Action("ToolBarItem"), [this](bool visible) {
        if (isVisible())
            Action("ToolBarItem")->setChecked(visible);
    });
}

void TMainWindow::BuildLayout() {
    ListView = new TSlideListView(this);
    // The list model reads the document and the shared thumbnail cache. Its pixel ratio is set
    // from the window's, so thumbnails match the screen.
    ListModel = new TSlideListModel(Doc, *ThumbnailCache, this);
    ListView->setModel(ListModel);
    ListModel->SetDevicePixelRatio(devicePixelRatioF());
    // Files dropped on the list take the same path as files dropped on the window.
    connect(ListModel, &TSlideListModel::FilesDropped, this, &TMainWindow::TakeDroppedFiles);

    // Centre: the design and preview pages, the strips below them.
    Design = new TDesignView(this);
    connect(Design, &TDesignView::StripPictureDropped, this,
            [this](TStripKind kind, const QString& name) {
                // The drop is handled on a later pass of the event loop, after the design view's
                // drop handler has returned. A background picture asks a question in a message
                // box.
                QTimer::singleShot(0, this, [this, kind, name] { DropStripPicture(kind, name); });
            });
    auto* designPage = new QWidget(this);
    designPage->setObjectName(QStringLiteral("DesignSheet"));
    auto* designLayout = new QVBoxLayout(designPage);
    designLayout->setContentsMargins(0, 0, 0, 0);
    designLayout->setSpacing(0);
    designLayout->addWidget(Design, 1);
    auto* designStatus = new QStatusBar(designPage);
    designStatus->setObjectName(QStringLiteral("DesignStatusBar"));
    designStatus->setSizeGripEnabled(false);
    DesignMessageLabel = new QLabel(designStatus);
    DesignMessageLabel->setObjectName(QStringLiteral("DesignMessage"));
    DesignMessageLabel->setAccessibleDescription(DesignMessageLabel->objectName());
    SlidePositionLabel = new QLabel(designStatus);
    SlidePositionLabel->setObjectName(QStringLiteral("SlidePosition"));
    // Value labels keep their text as what a screen reader reads, and are
    // told apart by their descriptions.
    SlidePositionLabel->setAccessibleDescription(SlidePositionLabel->objectName());
    SlidePositionLabel->setMinimumWidth(60);
    ImageFileLabel = new QLabel(designStatus);
    ImageFileLabel->setObjectName(QStringLiteral("ImageFileName"));
    ImageFileLabel->setAccessibleDescription(ImageFileLabel->objectName());
    designStatus->addWidget(DesignMessageLabel);
    designStatus->addWidget(SlidePositionLabel);
    designStatus->addWidget(ImageFileLabel, 1);
    // The button gets its action in BuildMenus, which finds it by this name.
    auto* fit = new QToolButton(designStatus);
    fit->setObjectName(QStringLiteral("FitButton"));
    fit->setAccessibleName(QStringLiteral("FitButton"));
    fit->setAutoRaise(true);
    designStatus->addPermanentWidget(fit);
    designLayout->addWidget(designStatus);

    Preview = new TPreviewPage(this);
    auto* previewPage = Preview;
    CentrePages = new QTabWidget(this);
    CentrePages->setObjectName(QStringLiteral("PageControl1"));
    CentrePages->addTab(designPage, tr("Design"));
    CentrePages->addTab(previewPage, tr("Preview"));
    // Entering the preview builds the movie; leaving it frees the player.
    connect(CentrePages, &QTabWidget::currentChanged, this, [this](int page) {
        // Commit runs before either page change, so a property still being edited reaches the
        // document before the movie is built from Doc.State().
        Commit();
        if (page == PreviewPageIndex)
            Preview->Build(Doc.State());
        else
            Preview->TearDown();
    });
    connect(Preview, &TPreviewPage::RebuildRequested, this, [this] {
        Commit();
        Preview->Build(Doc.State());
    });

    FrameStrip = new TImageStrip(TStripKind::FrameImages, this);
    BackStrip = new TImageStrip(TStripKind::BackImages, this);
    StripPages = new QTabWidget(this);
    StripPages->setObjectName(QStringLiteral("PageControl3"));
    StripPages->addTab(FrameStrip, tr("Frame Images"));
    StripPages->addTab(BackStrip, tr("Back Images"));

    CentreSplitter = new QSplitter(Qt::Vertical, this);
    CentreSplitter->setObjectName(QStringLiteral("CentreSplitter"));
    CentreSplitter->addWidget(CentrePages);
    CentreSplitter->addWidget(StripPages);
    // Only the centre pages take extra height. The strips keep theirs when the window grows.
    CentreSplitter->setStretchFactor(0, 1);
    CentreSplitter->setSizes({600, StripsHeight});

    // Right: the pages of the slide's and the show's properties, filled by
    // the property grids.
    RightPages = new QTabWidget(this);
    RightPages->setObjectName(QStringLiteral("PageControl2"));
    auto* slidePage = new QWidget(this);
    slidePage->setObjectName(QStringLiteral("SlideSheet"));
    SlideProperties = new TSlidePropertyModel(Doc, this);
    SlideGridView = new TPropertyGrid(QStringLiteral("ValueEditor_Slide"), Dialogs, slidePage);
    SlideGridView->SetPropertyModel(SlideProperties);
    auto* apply = new QPushButton(tr("Apply the property to all slides"), slidePage);
    apply->setObjectName(QStringLiteral("ApplyButton"));
    apply->setAccessibleName(apply->text());
    connect(apply, &QPushButton::clicked, this, [this] { ApplyToAllSlides(); });
    auto* slideLayout = new QVBoxLayout(slidePage);
    slideLayout->setContentsMargins(0, 0, 0, 0);
    slideLayout->setSpacing(2);
    slideLayout->addWidget(SlideGridView, 1);
    slideLayout->addWidget(apply);
    auto* showPage = new QWidget(this);
    showPage->setObjectName(QStringLiteral("SlideShowSheet"));
    ShowProperties = new TShowPropertyModel(Doc, this);
    ShowGridView = new TPropertyGrid(QStringLiteral("ValueEditor_SlideShow"), Dialogs, showPage);
    ShowGridView->SetPropertyModel(ShowProperties);
    auto* showLayout = new QVBoxLayout(showPage);
    showLayout->setContentsMargins(0, 0, 0, 0);
    showLayout->addWidget(ShowGridView);
    RightPages->addTab(slidePage, tr("Current Slide"));
    RightPages->addTab(showPage, tr("Slide Show"));

    MainSplitter = new QSplitter(Qt::Horizontal, this);
    MainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    MainSplitter->addWidget(ListView);
    MainSplitter->addWidget(CentreSplitter);
    MainSplitter->addWidget(RightPages);
    // Only the centre column takes extra width on a resize.
    MainSplitter->setStretchFactor(1, 1);
    MainSplitter->setSizes({ListWidth, 800, PropertiesWidth});
    setCentralWidget(MainSplitter);

    ProjectLabel = new QLabel(this);
    ProjectLabel->setObjectName(QStringLiteral("ProjectPanel"));
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->addWidget(ProjectLabel, 1);
    RunningTimeLabel = new QLabel(this);
    RunningTimeLabel->setObjectName(QStringLiteral("RunningTimePanel"));
    RunningTimeLabel->setAccessibleDescription(tr("Running time of the show"));
    RunningTimeLabel->setToolTip(
        tr("How long one pass through the slides plays: every slide's transition and hold "
           "frames at the show's frame rate"));
    statusBar()->addPermanentWidget(RunningTimeLabel);

    // These containers get their object names as accessible names, so accessibility tools can tell
    // them apart.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             CentrePages, StripPages, RightPages, MainSplitter, CentreSplitter, statusBar(),
             designStatus, designPage, previewPage, slidePage, showPage})
        widget->setAccessibleName(widget->objectName());
    ProjectLabel->setAccessibleDescription(ProjectLabel->objectName());
}

void TMainWindow::ConnectDocument() {
    connect(&Doc, &TShowDocument::ModifiedChanged, this, [this] { UpdateTitle(); });
    connect(&Doc, &TShowDocument::FileNameChanged, this, [this] { UpdateTitle(); });
    // A structural change refreshes the slide status, the enabled commands and the design view.
    // ScheduleRedraw folds several such changes into one redraw.
    const auto changed = [this] {
        UpdateSlideStatus();
        UpdateCommands();
        ScheduleRedraw();
    };
    connect(&Doc, &TShowDocument::SlidesInserted, this, changed);
    connect(&Doc, &TShowDocument::SlidesRemoved, this, changed);
    // A change redraws the design view when a row it touched says so; the
    // list redraws its own thumbnails.
    constexpr uint32_t Redrawn = generator::DesignView | generator::StageResized |
                                 generator::SlideNavPictures | generator::NavigatorPass |
                                 generator::SelectionRefresh;
    connect(&Doc, &TShowDocument::SlideChanged, this,
            [this](int index, const model::TSlideImage& before) {
                UpdateSlideStatus();
                // The rows that differ between before and after report follow-up bits. A redraw is
                // scheduled only when one of them is in Redrawn, and any other change updates the
                // status alone.
                if (generator::ChangedFollowUps(generator::SlideRows(), before, Doc.Slide(index)) &
                    Redrawn)
                    ScheduleRedraw();
            });
    connect(&Doc, &TShowDocument::SlideShowChanged, this, [this](const model::TSlideShow& before) {
        // The running time depends on the show's frame rate, so every show change refreshes it.
        UpdateRunningTime();
        if (generator::ChangedFollowUps(generator::ShowRows(), before, Doc.SlideShow()) & Redrawn)
            ScheduleRedraw();
    });
    connect(&Doc, &TShowDocument::Reset, this, changed);
    connect(&Doc, &TShowDocument::SlideMoved, this, [this, changed](int, int to) {
        // The moved slide is the selected one, wherever it went.
        ListView->SelectRow(to);
        changed();
    });
    connect(ListView, &TSlideListView::CurrentRowChanged, this, [this, changed](int row) {
        // The slide grid is pointed at the new row, which is negative when nothing is selected,
        // and then everything is refreshed as for a structural change.
        SlideProperties->SetSlide(row);
        changed();
    });
    // A thumbnail finished in the background redraws the design view, whose navigator pictures
    // come from the same cache through NavPreviews.
    connect(ThumbnailCache.get(), &TThumbnailCache::PictureReady, this,
            [this] { ScheduleRedraw(); });
    connect(AutosaveCopy.get(), &TAutosave::Failed, this, [this](const QString& message) {
        // The failure goes to the status bar, so a repeated autosave error never stacks up message
        // boxes.
        statusBar()->showMessage(tr("The recovery copy could not be written: %1").arg(message));
    });
}

void TMainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // showEvent also runs when a minimised window is restored. Started limits Startup to the first
    // show.
    if (Started)
        return;
    Started = true;
    // After the window is on screen, so it paints before the strips fill.
    QTimer::singleShot(0, this, [this] { Startup(); });
}

void TMainWindow::Startup() {
    // The strips are filled while the splash, if any, is still up. The splash is closed before any
    // recovery or open dialog appears.
    FillStrips();
    if (Splash) {
        Splash->close();
        Splash = nullptr;
    }
    // A recovered show takes the place of what the command line names.
    if (!OfferRecovery())
        OpenStartupFiles();
    QTimer::singleShot(WhatsNewDelayMs, this, [this] { ShowWhatsNew(true); });
}

void TMainWindow::OpenStartupFiles() {
    // A project file named first opens as the project, and if it fails to open the remaining names
    // are dropped as well. Otherwise the names are added as pictures. For example, "a.pvs b.jpg"
    // opens a.pvs and then adds b.jpg.
    QStringList pictures = StartupFiles;
    if (!pictures.isEmpty() && IsProjectFile(pictures.front()) &&
        !OpenProjectFile(pictures.takeFirst()))
        return;
    if (!pictures.isEmpty())
        AddSlideFiles(pictures);
}

bool TMainWindow::OfferRecovery() {
    // The copies are taken in turn, and each one that is read is removed whatever the answer. The
    // first copy the user accepts replaces the document and ends the search, leaving any later
    // copies unread by this call.
    for (project::TOrphanedCopy& copy : project::ClaimOrphanedCopies(project::RecoveryFolder())) {
        model::TShowState state;
        // The read starts from a reset show, so fields the copy lacks keep the defaults of a new
        // show.
        state.Reset();
        if (const project::TProjectResult result = copy.Read(state); !result) {
            // A copy cut short by the crash is of no use to anyone.
            statusBar()->showMessage(QString::fromStdString(result.Message));
            copy.Remove();
            continue;
        }
        const QString fileName = QString::fromStdString(state.ProjectFileName);
        const QString name = fileName.isEmpty() ? tr("Untitled") : QFileInfo(fileName).fileName();
        if (Dialogs.Ask(this, tr("Recovery"), tr("Recover the unsaved changes of %1?").arg(name),
                        QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::Question) != QMessageBox::Yes) {
            copy.Remove();
            continue;
        }
        Doc.RecoverTo(std::move(state));
        // The first slide is selected, or no row when the recovered show is empty.
        ListView->SelectRow(Doc.SlideCount() > 0 ? 0 : -1);
        // Our own copy holds the show from now on.
        copy.Remove();
        return true;
    }
    return false;
}

void TMainWindow::FillStrips() {
    FrameStrip->Fill(QString::fromStdString(project::DataFile(project::FrameImagesFolderName)));
    // repaint draws the splash at once, because the event loop does not run between the two fills.
    if (Splash)
        Splash->repaint();
    BackStrip->Fill(QString::fromStdString(project::DataFile(project::BackImagesFolderName)));
}

void TMainWindow::Commit() {
    // Moving the focus to the list takes it away from any open editor in the property grids, so
    // that editor finishes its edit. Commands call this first so they act on the edited value.
    ListView->setFocus(Qt::OtherFocusReason);
}

// Returns true when the caller may go on: nothing to save, a successful save, or No. Cancel, any
// other answer or a failed save returns false.
bool TMainWindow::SavePrompt(const QString& caption) {
    if (!Doc.IsModified())
        return true;
    switch (Dialogs.Ask(this, caption, tr("Save changes to file?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                        QMessageBox::Question)) {
    case QMessageBox::Yes:
        return SaveProject();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void TMainWindow::NewProject() {
    Commit();
    if (!SavePrompt(tr("Confirm")))
        return;
    model::TShowState fresh;
    fresh.Reset();
    Doc.ResetTo(std::move(fresh));
    // The new show starts empty, and the pictures chosen next become its slides.
    AddSlideFiles(Dialogs.OpenPictureFiles(this, tr("Choose the Pictures of the New Show")));
}

void TMainWindow::OpenProject() {
    Commit();
    // The file is chosen before the save prompt, so cancelling the file dialog never asks about
    // saving.
    const QString fileName = Dialogs.OpenProjectFile(this);
    if (fileName.isEmpty())
        return;
    if (!SavePrompt(tr("Confirm")))
        return;
    OpenProjectFile(fileName);
}

bool TMainWindow::OpenProjectFile(const QString& fileName) {
    // Read into a show of its own: a damaged file leaves the open show as it
    // was instead of half of another one.
    model::TShowState state;
    state.Reset();
    // Relative picture paths resolve against the project's folder, whatever
    // the working folder is later.
    const std::string path = QFileInfo(fileName).absoluteFilePath().toStdString();
    const project::TProjectResult result = project::ReadProject(state, path);
    if (!result) {
        Dialogs.ShowError(this, tr("I/O Error.") + QStringLiteral("\n\n") +
                                    QString::fromStdString(result.Message));
        return false;
    }
    // The document is replaced only after a successful read.
    Doc.ResetTo(std::move(state));
    ListView->SelectRow(Doc.SlideCount() > 0 ? 0 : -1);
    AddRecentProject(fileName);
    FindMissingFiles();
    // A visible preview is rebuilt, since it still shows the previous project.
    if (CentrePages->currentIndex() == PreviewPageIndex)
        Preview->Build(Doc.State());
    return true;
}

void TMainWindow::FindMissingFiles() {
    if (project::MissingFiles(Doc.State()).empty())
        return;
    // Where a moved project's files most likely are: beside it, and frame
    // and background pictures in this installation's own folders.
    model::TShowState copy = Doc.State().Copy();
    // There are three searches: the project's own folder for every kind of file, the frame folder
    // for frame pictures only, and the background folder for background pictures only. Their
    // counts add up. For example, 2 files beside the project and 1 frame picture give found = 3
    // and the plural message.
    const size_t found =
        project::RelinkMissingFiles(
            copy,
            QFileInfo(QString::fromStdString(copy.ProjectFileName)).absolutePath().toStdString()) +
        project::RelinkMissingFiles(copy, project::DataFile(project::FrameImagesFolderName),
                                    {project::TMediaKind::FramePicture}) +
        project::RelinkMissingFiles(copy, project::DataFile(project::BackImagesFolderName),
                                    {project::TMediaKind::BackPicture});
    // All the relinks become one undo step. Doc.State() keeps the old paths until this point.
    if (found > 0)
        ApplyShowCopy(copy, tr("Find Missing Files"));
    // When nothing was found, text stays empty and only the list of files still missing follows.
    QString text;
    if (found > 0)
        text = found == 1 ? tr("1 missing file was found by its name beside the project or among "
                               "the program's pictures and is used from there; save the project "
                               "to keep it.")
                          : tr("%1 missing files were found by their names beside the project or "
                               "among the program's pictures and are used from there; save the "
                               "project to keep them.")
                                .arg(found);
    const std::vector<project::TMissingFile> missing = project::MissingFiles(Doc.State());
    if (missing.empty()) {
        Dialogs.Ask(this, tr("Missing Files"), text, QMessageBox::Ok, QMessageBox::Information);
        return;
    }
    QStringList lines;
    for (const project::TMissingFile& file : missing)
        lines << QString::fromStdString(file.Stored);
    if (!text.isEmpty())
        text += QStringLiteral("\n\n");
    text += tr("These files are missing:") + QStringLiteral("\n\n") + ListedLines(lines) +
            QStringLiteral("\n\n") + tr("Locate them in a folder?");
    if (Dialogs.Ask(this, tr("Missing Files"), text, QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::Warning) == QMessageBox::Yes)
        LocateMissingFiles();
}

void TMainWindow::LocateMissingFiles() {
    Commit();
    const QString folder = Dialogs.ChooseFolder(this, tr("Locate missing files"));
    if (folder.isEmpty())
        return;
    model::TShowState copy = Doc.State().Copy();
    // The chosen folder is searched for every kind of file, and what it finds becomes one undo
    // step.
    if (project::RelinkMissingFiles(copy, folder.toStdString()) > 0)
        ApplyShowCopy(copy, tr("Locate Missing Files"));
    const size_t left = project::MissingFiles(Doc.State()).size();
    // When nothing is left missing, no message is shown.
    if (left > 0)
        Dialogs.Ask(this, tr("Missing Files"),
                    left == 1 ? tr("1 file is still missing.")
                              : tr("%1 files are still missing.").arg(left),
                    QMessageBox::Ok, QMessageBox::Information);
}

bool TMainWindow::SaveProject() {
    Commit();
    // A show that was never saved goes through Save As. The return value is what SavePrompt passes
    // on.
    if (Doc.ProjectFileName().empty())
        return SaveProjectAs();
    return WriteProject(QString::fromStdString(Doc.ProjectFileName()));
}

bool TMainWindow::SaveProjectAs() {
    Commit();
    const QString fileName =
        Dialogs.SaveProjectFile(this, QString::fromStdString(Doc.ProjectFileName()));
    if (fileName.isEmpty())
        return false;
    // Relative picture paths resolve against the project's folder, so saving to another folder can
    // make them name other files. The user confirms first.
    if (project::HasRelativePaths(Doc.State()) &&
        Dialogs.Ask(this, tr("Save Project"),
                    tr("The project includes relative directory file name that will not work "
                       "possibly, save anyway?"),
                    QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::Information) != QMessageBox::Yes)
        return false;
    return WriteProject(fileName);
}

bool TMainWindow::WriteProject(const QString& fileName) {
    const project::TProjectResult result = Doc.Save(fileName.toStdString());
    if (!result) {
        Dialogs.ShowError(this, tr("I/O Error.") + QStringLiteral("\n\n") +
                                    QString::fromStdString(result.Message));
        return false;
    }
    // Only a successful write enters the recent list.
    AddRecentProject(fileName);
    return true;
}

void TMainWindow::Publish() {
    Commit();
    TPublishDialog dialog(Doc.State(), Dialogs, this);
    dialog.exec();
}

void TMainWindow::AddSlides() {
    Commit();
    AddSlideFiles(Dialogs.OpenPictureFiles(this, tr("Add Slide")));
}

void TMainWindow::AddSlideFiles(const QStringList& files) {
    std::vector<std::string> paths;
    QStringList refused;
    // The wait cursor covers only the checking of the files, not the adding of the slides or the
    // message box.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    for (const QString& file : files) {
        const std::string path = QFileInfo(file).absoluteFilePath().toStdString();
        if (const auto problem = generator::PictureProblem(path))
            refused << QFileInfo(file).fileName() + QStringLiteral(": ") +
                           QString::fromStdString(*problem);
        else
            paths.push_back(path);
    }
    QGuiApplication::restoreOverrideCursor();
    // The slide count before adding is the row the first new slide is selected at. For example,
    // with 5 slides the list selects row 5, the sixth slide.
    const int first = Doc.SlideCount();
    if (gui::AddSlides(Doc, paths))
        ListView->SelectRow(first);
    // Refused files, with the reason for each, are reported together after the good ones have been
    // added.
    if (refused.isEmpty())
        return;
    // One box for all of them, however many.
    const QString heading = refused.size() == 1 ? tr("1 file not added:")
                                                : tr("%1 files not added:").arg(refused.size());
    Dialogs.Ask(this, tr("Add Slide"), heading + QStringLiteral("\n\n") + ListedLines(refused),
                QMessageBox::Ok, QMessageBox::Warning);
}

void TMainWindow::DeleteSlide() {
    Commit();
    // After a delete, no row is selected.
    if (gui::DeleteSlide(Doc, CurrentSlide()))
        ListView->SelectRow(-1);
}

void TMainWindow::ClearSlides() {
    Commit();
    if (Doc.SlideCount() == 0)
        return;
    // No is passed as the default answer, so pressing Enter does not clear the show.
    if (Dialogs.Ask(this, tr("Confirm"), tr("Delete all slides?"),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Question,
                    QMessageBox::No) != QMessageBox::Yes)
        return;
    gui::ClearSlides(Doc);
}

void TMainWindow::MoveSelected(int to) {
    Commit();
    gui::MoveSlide(Doc, CurrentSlide(), to);
}

void TMainWindow::MoveUp() {
    MoveSelected(CurrentSlide() - 1);
}

void TMainWindow::MoveDown() {
    // Without this check, no selection (-1) would become a move to row 0.
    if (CurrentSlide() >= 0)
        MoveSelected(CurrentSlide() + 1);
}

void TMainWindow::MoveToFirst() {
    MoveSelected(0);
}

void TMainWindow::MoveToLast() {
    // The last row's index, which is -1 for an empty show.
    MoveSelected(Doc.SlideCount() - 1);
}

void TMainWindow::SetRandomEffects() {
    Commit();
    // The seed is the current time in milliseconds cut to 32 bits, so each use gives a different
    // set of effects.
    gui::SetRandomEffects(Doc, uint32_t(QDateTime::currentMSecsSinceEpoch()));
}

void TMainWindow::ApplyToAllSlides() {
    const int row = SlideGridView->CurrentRow();
    // This needs both a slide in the grid and a chosen property row. The question names the row's
    // key and defaults to No.
    if (!SlideProperties->HasRecord() || row < 0)
        return;
    if (Dialogs.Ask(this, tr("Apply to all"),
                    tr("Apply \"%1\" property to all slides").arg(SlideProperties->Key(row)),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Question,
                    QMessageBox::No) != QMessageBox::Yes)
        return;
    SlideProperties->ApplyToAllSlides(row);
}

void TMainWindow::CreateRelativeFiles() {
    Commit();
    // The same rule the command line uses, applied to a copy that becomes one step.
    model::TShowState copy = Doc.State().Copy();
    // Changed counts the paths made relative. Kept lists those left absolute, which are then
    // reported.
    const project::TRelativeFiles relative = project::CreateRelativeFiles(copy);
    if (relative.Changed > 0)
        ApplyShowCopy(copy, tr("Create Relative Files"));
    if (relative.Kept.empty())
        return;
    QStringList kept;
    for (const std::string& path : relative.Kept)
        kept << QString::fromStdString(path);
    Dialogs.Ask(this, tr("Create Relative Files"),
                tr("These files keep their full paths: in the relative form they would not name "
                   "the same file.") +
                    QStringLiteral("\n\n") + ListedLines(kept),
                QMessageBox::Ok, QMessageBox::Information);
}

// Turns an edited copy into one undo step. Inside a macro named label, it pushes a slide command
// holding only the slides that differ, each keyed by its id with its old and new value, and a show
// command when the show settings differ. The copy must have the same slides in the same order, as
// Copy() followed by edits in place gives.
void TMainWindow::ApplyShowCopy(const model::TShowState& copy, const QString& label) {
    assert(copy.Slides.size() == size_t(Doc.SlideCount()) && "a copy with the same slides");
    Doc.UndoStack()->beginMacro(label);
    std::vector<TSetSlidesCommand::TChange> changes;
    for (int i = 0; i < Doc.SlideCount(); ++i) {
        if (*copy.Slides[size_t(i)] != Doc.Slide(i))
            changes.push_back({Doc.SlideIdAt(i), Doc.Slide(i), *copy.Slides[size_t(i)]});
    }
    if (!changes.empty())
        Doc.UndoStack()->push(new TSetSlidesCommand(Doc, std::move(changes), {}));
    if (copy.SlideShow != Doc.SlideShow())
        Doc.UndoStack()->push(new TSetSlideShowCommand(Doc, Doc.SlideShow(), copy.SlideShow, {}));
    Doc.UndoStack()->endMacro();
}

void TMainWindow::DropStripPicture(TStripKind kind, const QString& fileName) {
    const TImageStrip& strip = kind == TStripKind::FrameImages ? *FrameStrip : *BackStrip;
    // The dropped name is taken as a file in the strip's own folder.
    const std::string path = QDir(strip.Folder()).filePath(fileName).toStdString();
    if (kind == TStripKind::FrameImages) {
        SetFrameImage(Doc, path);
        return;
    }
    // Yes means stretched and No means tiled.
    const bool stretched =
        Dialogs.Ask(this, tr("Background Image"),
                    tr("Set slide show background image and set the image style Stretch or "
                       "Tiled, Stretch?"),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) == QMessageBox::Yes;
    SetBackImage(Doc, path, stretched);
}

void TMainWindow::ShowWhatsNew(bool atStartup) {
    const std::string settings = project::SettingsFile();
    const std::string tips = project::DataFile(project::TipsFileName);
    const std::string stored = project::ReadStoredVersion(settings);
    // The plan depends on the stored version, this build's version, whether the check comes from
    // startup or the menu, and whether the tips file exists. It decides both whether to show the
    // dialog and whether to show its check box.
    const project::TWhatsNewPlan plan = project::PlanWhatsNew(
        stored, PARVANE_VERSION,
        atStartup ? project::TWhatsNewTrigger::Startup : project::TWhatsNewTrigger::Menu,
        QFileInfo::exists(QString::fromStdString(tips)));
    if (!plan.Show)
        return;
    QFile file(QString::fromStdString(tips));
    // A tips file that cannot be read shows nothing and reports nothing.
    if (!file.open(QIODevice::ReadOnly))
        return;
    TWhatsNewDialog dialog(QString::fromUtf8(file.readAll()), plan.CheckBoxVisible, this);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Whether the version is stored depends on how the dialog was closed and on dialog.Touched().
    if (project::ShouldStoreVersion(
            ok ? project::TWhatsNewClose::OK : project::TWhatsNewClose::CloseBox, dialog.Touched()))
        project::WriteStoredVersion(settings, PARVANE_VERSION);
}

void TMainWindow::OpenAddress(const QUrl& address) {
    // Local files open through Dialogs and anything else through the desktop. A failure names the
    // file's path or the whole address.
    const bool opened = address.isLocalFile() ? Dialogs.OpenDocument(address.toLocalFile())
                                              : QDesktopServices::openUrl(address);
    if (!opened)
        Dialogs.ShowError(this, NoProgramText(address.isLocalFile() ? address.toLocalFile()
                                                                    : address.toString()));
}

void TMainWindow::ShowAbout() {
    TAboutDialog dialog(this);
    dialog.exec();
}

void TMainWindow::ShowPage(int page) {
    CentrePages->setCurrentIndex(page);
}

int TMainWindow::CurrentSlide() const {
    return ListView->CurrentRow();
}

QString TMainWindow::ProjectStatusText() const {
    return tr("Project: ") + QString::fromStdString(Doc.ProjectFileName());
}

bool TMainWindow::ToolsMenuVisible() const {
    return ToolsMenu->menuAction()->isVisible();
}

void TMainWindow::ToggleToolsMenu() {
    ToolsMenu->menuAction()->setVisible(!ToolsMenuVisible());
}

void TMainWindow::UpdateTitle() {
    const QString fileName = QString::fromStdString(Doc.ProjectFileName());
    const QString name = fileName.isEmpty() ? tr("Untitled") : QFileInfo(fileName).fileName();
    // Qt replaces "[*]" with a modification mark while setWindowModified is true, as in "Show.pvs*
    // - " followed by the title.
    setWindowTitle(QStringLiteral("%1[*] - %2").arg(name, QString::fromLatin1(ApplicationTitle)));
    setWindowModified(Doc.IsModified());
    ProjectLabel->setText(ProjectStatusText());
}

void TMainWindow::UpdateRunningTime() {
    const model::TShowState& state = Doc.State();
    // The time covers every slide's frames as counted by ShowFrames, at the show's frame rate.
    RunningTimeLabel->setText(
        tr("Running time: %1")
            .arg(PlayTimeText(generator::ShowFrames(state), state.SlideShow.FramePerSecond)));
}

void TMainWindow::UpdateSlideStatus() {
    UpdateRunningTime();
    const int current = CurrentSlide();
    if (current < 0) {
        SlidePositionLabel->clear();
        ImageFileLabel->clear();
        return;
    }
    // The position is counted from 1. For example, the third of ten slides reads "3/10".
    SlidePositionLabel->setText(QStringLiteral("%1/%2").arg(current + 1).arg(Doc.SlideCount()));
    ImageFileLabel->setText(tr("Image File: ") +
                            QString::fromStdString(Doc.Slide(current).ImageFile));
}

// For example, with 3 slides and row 2 selected, Move Up and Move to First are enabled while Move
// Down and Move to Last are not, since current equals last.
void TMainWindow::UpdateCommands() {
    const bool selected = CurrentSlide() >= 0;
    const int current = CurrentSlide();
    const int last = Doc.SlideCount() - 1;
    Action("DeleteSlideItem")->setEnabled(selected);
    Action("ClearItem")->setEnabled(Doc.SlideCount() > 0);
    Action("MoveUpItem")->setEnabled(selected && current > 0);
    Action("MoveFirstItem")->setEnabled(selected && current > 0);
    Action("MoveDownItem")->setEnabled(selected && current < last);
    Action("MoveLastItem")->setEnabled(selected && current < last);
    Action("RandomEffectsItem")->setEnabled(Doc.SlideCount() > 0);
}

void TMainWindow::ScheduleRedraw() {
    // Many changes in one pass of the event loop give one redraw, because the flag holds back
    // further timers until the redraw runs. A direct RedrawDesignView in between clears the flag,
    // so the pending timer then does nothing.
    if (RedrawPending)
        return;
    RedrawPending = true;
    QTimer::singleShot(0, this, [this] {
        if (RedrawPending)
            RedrawDesignView();
    });
}

void TMainWindow::RedrawDesignView() {
    RedrawPending = false;
    const int selected = CurrentSlide();
    std::vector<generator::TBuildWarning> warnings;
    try {
        // The design view is drawn for the selected slide, with navigator pictures from
        // NavPreviews and the picture cache kept across redraws.
        Design->SetPicture(generator::DrawDesignView(Doc.State(), selected,
                                                     NavPreviews->Previews(Doc, selected),
                                                     DesignPictures.get(), &warnings));
    } catch (const swf::ESWFError& error) {
        // A font that cannot be drawn leaves the last picture up.
        warnings.push_back({{}, error.what()});
    }
    // An unreadable picture is named below the view instead of in a box that
    // would come back with every redraw.
    QString message;
    // The message names the file and says what is wrong with it.
    if (!warnings.empty())
        message =
            tr("I/O Error.") + QLatin1Char(' ') + QString::fromStdString(warnings.front().Message);
    // A missing picture draws nothing and warns of nothing: said here.
    if (message.isEmpty() && selected >= 0) {
        const std::string& stored = Doc.Slide(selected).ImageFile;
        const QString path = QString::fromStdString(Doc.State().ResolvePath(stored));
        if (!stored.empty() && !QFileInfo::exists(path))
            message = tr("The picture file is missing: %1").arg(path);
    }
    // An empty message clears the label once the problem is gone.
    DesignMessageLabel->setText(message);
}

void TMainWindow::AddRecentProject(const QString& fileName) {
    QSettings settings = WindowSettings();
    QStringList recent = settings.value(RecentKey).toStringList();
    // Entries are compared by absolute path. Reopening a listed project moves it to the top
    // instead of adding it again.
    const QString path = QFileInfo(fileName).absoluteFilePath();
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > RecentProjectCount)
        recent.removeLast();
    settings.setValue(RecentKey, recent);
    UpdateRecentMenu();
}

void TMainWindow::UpdateRecentMenu() {
    // The menu is rebuilt from the settings each time. Each action captures its own path and asks
    // to save before opening.
    RecentMenu->clear();
    const QStringList recent = WindowSettings().value(RecentKey).toStringList();
    for (const QString& path : recent) {
        QAction* action = RecentMenu->addAction(QFileInfo(path).fileName());
        action->setToolTip(path);
        connect(action, &QAction::triggered, this, [this, path] {
            Commit();
            if (SavePrompt(tr("Confirm")))
                OpenProjectFile(path);
        });
    }
    // With no recent projects, the submenu is disabled.
    RecentMenu->setEnabled(!recent.isEmpty());
}

void TMainWindow::RestoreLayout() {
    QSettings settings = WindowSettings();
    settings.beginGroup(WindowGroup);
    if (settings.contains("Geometry"))
        restoreGeometry(settings.value("Geometry").toByteArray());
    if (settings.contains("MainSplitter"))
        MainSplitter->restoreState(settings.value("MainSplitter").toByteArray());
    if (settings.contains("CentreSplitter"))
        CentreSplitter->restoreState(settings.value("CentreSplitter").toByteArray());
    // A large stage fits the view unless the user chose its own size.
    Action("FitItem")->setChecked(settings.value(FitKey, true).toBool());
}

void TMainWindow::SaveLayout() const {
    QSettings settings = WindowSettings();
    settings.beginGroup(WindowGroup);
    settings.setValue("Geometry", saveGeometry());
    settings.setValue("MainSplitter", MainSplitter->saveState());
    settings.setValue("CentreSplitter", CentreSplitter->saveState());
    settings.setValue(FitKey, Action("FitItem")->isChecked());
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    Commit();
    // Cancel keeps the window open and leaves everything as it was.
    if (!SavePrompt(tr("Exit"))) {
        event->ignore();
        return;
    }
    // The layout is saved and the recovery copy is dropped only on an accepted close, after the
    // user has saved or chosen to drop the changes.
    SaveLayout();
    AutosaveCopy->Discard();
    event->accept();
}

void TMainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag carrying URLs is accepted here. dropEvent keeps only the local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainWindow::dropEvent(QDropEvent* event) {
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    // A drop of only remote addresses is ignored.
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    TakeDroppedFiles(files);
}

void TMainWindow::TakeDroppedFiles(const QStringList& files) {
    // Deferred: the drag's own event loop is still running.
    QTimer::singleShot(0, this, [this, files] {
        // A single project file opens as the project. Anything else, even a project file dropped
        // with pictures, goes to AddSlideFiles, where PictureProblem judges each file.
        if (files.size() == 1 && IsProjectFile(files.front())) {
            Commit();
            if (SavePrompt(tr("Confirm")))
                OpenProjectFile(files.front());
            return;
        }
        AddSlideFiles(files);
    });
}

} // namespace gui
