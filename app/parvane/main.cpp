// The editor: shows the splash, opens the main window and the files on the
// command line (a project, then pictures to add as slides).

#include "gui/Icons.h"
#include "gui/MainWindow.h"
#include "gui/dialogs/StartupWindows.h"
#include "gui/document/Autosave.h"

#include <QApplication>
#include <chrono>

namespace {

// Milliseconds between recovery copies instead of a minute, for tests that
// crash the program on purpose.
constexpr const char* AutosaveIntervalVariable = "PARVANE_AUTOSAVE_MS";

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("parvane"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(gui::ApplicationTitle));
    QApplication::setWindowIcon(gui::ProgramIcon());

    auto* splash = new gui::TSplash;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    splash->repaint();

    gui::TMainWindow window;
    window.SetSplash(splash);
    window.SetStartupFiles(QApplication::arguments().mid(1));
    bool isNumber = false;
    const int interval = qEnvironmentVariableIntValue(AutosaveIntervalVariable, &isNumber);
    if (isNumber && interval > 0)
        window.Autosave().SetInterval(std::chrono::milliseconds(interval));
    window.show();
    return QApplication::exec();
}
