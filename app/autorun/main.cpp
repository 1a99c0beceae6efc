// autorun: started from an AutoRun disc, opens autorun.htm beside itself in
// the default browser. Exit 0 once the browser was asked, 1 with one line on
// stderr when the page is missing or nothing can open it.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <iostream>

namespace {

constexpr int ExitSuccess = 0;
constexpr int ExitFailure = 1;
constexpr const char* PageName = "autorun.htm";
// The desktop's own way of opening a document with its default program.
constexpr const char* Opener = "xdg-open";

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString page = QDir(QCoreApplication::applicationDirPath()).filePath(PageName);
    if (!QFileInfo(page).isFile()) {
        std::cerr << "autorun: " << page.toStdString() << " is missing\n";
        return ExitFailure;
    }
    if (!QProcess::startDetached(Opener, {QUrl::fromLocalFile(page).toString()})) {
        std::cerr << "autorun: cannot start " << Opener << " to open " << page.toStdString()
                  << '\n';
        return ExitFailure;
    }
    return ExitSuccess;
}
