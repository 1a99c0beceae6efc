#pragma once

// The main window: slide list on the left, design and preview pages in the
// centre with the two picture strips below, the property pages on the right,
// menus, toolbar and status bars. It owns the open show (TShowDocument) and
// runs the project and slide commands.

#include "gui/document/ShowDocument.h"
#include "gui/widgets/DesignView.h"

#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QUrl;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolBar;

namespace generator {
class TDesignPictureCache;
}

namespace gui {

class IDialogs;
class TAutosave;
class TImageStrip;
class TPreviewPage;
class TPropertyGrid;
class TShowPropertyModel;
class TSlidePropertyModel;
class TNavPreviewCache;
class TSlideListModel;
class TSlideListView;
class TThumbnailCache;

class TMainWindow : public QMainWindow {
    Q_OBJECT

public:
    // The window asks its questions through dialogs; without one it uses
    // the real dialogs.
    explicit TMainWindow(IDialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TMainWindow() override;

    TShowDocument& Document() { return Doc; }
    TSlideListView& SlideList() { return *ListView; }
    TDesignView& DesignView() { return *Design; }
    TThumbnailCache& Thumbnails() { return *ThumbnailCache; }
    TPropertyGrid& SlideGrid() { return *SlideGridView; }
    TPropertyGrid& ShowGrid() { return *ShowGridView; }
    TPreviewPage& PreviewPage() { return *Preview; }
    TAutosave& Autosave() { return *AutosaveCopy; }
    // "Design" (0) or "Preview" (1).
    void ShowPage(int page);
    // A menu or toolbar command by its object name ("NewItem", "AddSlideItem", …).
    QAction* Action(const QString& objectName) const;

    // The files named on the command line, taken once the strips are filled
    // unless a recovered show takes their place: a project first opens, the
    // pictures after it become slides.
    void SetStartupFiles(const QStringList& files) { StartupFiles = files; }
    // The splash window closes once the start-up work is done.
    void SetSplash(QWidget* splash) { Splash = splash; }

    // Offers each show that a window left behind when it crashed, until one
    // is recovered (true) or none is left.
    bool OfferRecovery();

    // The commands.
    void NewProject();
    void OpenProject();
    // Reads a project; a failed read leaves the open show as it was.
    bool OpenProjectFile(const QString& fileName);
    bool SaveProject();
    bool SaveProjectAs();
    // The publish dialog, modal; its settings start anew each time.
    void Publish();
    void AddSlides();
    void AddSlideFiles(const QStringList& files);
    // Files dragged in from a file manager: a project opens, pictures become slides.
    void TakeDroppedFiles(const QStringList& files);
    void DeleteSlide();
    void ClearSlides();
    void MoveSelected(int to);
    void MoveUp();
    void MoveDown();
    void MoveToFirst();
    void MoveToLast();
    void SetRandomEffects();
    // "Apply the property to all slides" for the slide grid's current row.
    void ApplyToAllSlides();
    void CreateRelativeFiles();
    // Files of the show that are not there: those found by name beside the
    // project (or among the program's pictures) are used, one step, and the
    // rest are listed with the offer to locate them.
    void FindMissingFiles();
    // Every missing file found by name in a folder the user picks, one step.
    void LocateMissingFiles();
    // The differences of a copy of the show (same slides) as one undo step.
    void ApplyShowCopy(const model::TShowState& copy, const QString& label);
    void ShowWhatsNew(bool atStartup);
    void ShowAbout();
    // Opens a file or address with the desktop's program for it, and says so
    // when there is none.
    void OpenAddress(const QUrl& address);
    void DropStripPicture(TStripKind kind, const QString& fileName);
    // Fills the strips from the data folder's picture folders.
    void FillStrips();
    // Redraws the design view now instead of at the next turn of the loop.
    void RedrawDesignView();
    // The selected slide, or -1.
    int CurrentSlide() const;
    QString ProjectStatusText() const;
    bool ToolsMenuVisible() const;
    void ToggleToolsMenu();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void BuildLayout();
    void ConnectDocument();
    void Startup();
    void OpenStartupFiles();
    // Moves the focus to the slide list, so an edit in progress is taken over.
    void Commit();
    // Before New, Open and Exit; false abandons the command.
    bool SavePrompt(const QString& caption);
    bool WriteProject(const QString& fileName);
    void UpdateTitle();
    void UpdateSlideStatus();
    // The show's running time in the status bar.
    void UpdateRunningTime();
    void ScheduleRedraw();
    void AddRecentProject(const QString& fileName);
    void UpdateRecentMenu();
    void UpdateCommands();
    void RestoreLayout();
    void SaveLayout() const;

    TShowDocument Doc;
    std::unique_ptr<IDialogs> OwnDialogs;
    IDialogs& Dialogs;
    std::unique_ptr<TThumbnailCache> ThumbnailCache;
    std::unique_ptr<TNavPreviewCache> NavPreviews;
    std::unique_ptr<generator::TDesignPictureCache> DesignPictures;
    std::unique_ptr<TAutosave> AutosaveCopy;
    TSlideListModel* ListModel = nullptr;
    TSlideListView* ListView = nullptr;
    TDesignView* Design = nullptr;
    TImageStrip* FrameStrip = nullptr;
    TImageStrip* BackStrip = nullptr;
    TSlidePropertyModel* SlideProperties = nullptr;
    TShowPropertyModel* ShowProperties = nullptr;
    TPropertyGrid* SlideGridView = nullptr;
    TPropertyGrid* ShowGridView = nullptr;
    TPreviewPage* Preview = nullptr;
    QTabWidget* CentrePages = nullptr;
    QTabWidget* RightPages = nullptr;
    QTabWidget* StripPages = nullptr;
    QSplitter* MainSplitter = nullptr;
    QSplitter* CentreSplitter = nullptr;
    QToolBar* ToolBar = nullptr;
    QLabel* ProjectLabel = nullptr;
    QLabel* RunningTimeLabel = nullptr;
    QLabel* SlidePositionLabel = nullptr;
    QLabel* ImageFileLabel = nullptr;
    QLabel* DesignMessageLabel = nullptr;
    QMenu* ToolsMenu = nullptr;
    QMenu* RecentMenu = nullptr;
    QMenu* ListMenu = nullptr;
    bool RedrawPending = false;
    bool Started = false;
    QStringList StartupFiles;
    QWidget* Splash = nullptr;
};

} // namespace gui
