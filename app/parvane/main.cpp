// The editor: shows the splash, opens the main window and, when one is
// named, the project on the command line.

#include "gui/Icons.h"
#include "gui/MainWindow.h"
#include "gui/dialogs/StartupWindows.h"

#include <QApplication>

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
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1)
        window.SetStartupProject(arguments.at(1));
    window.show();
    return QApplication::exec();
}
