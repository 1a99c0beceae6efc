/*
 * Builds the paths of this program's configuration and cache folders, and of files inside them. It
 * takes Qt's generic user locations, appends a program subfolder, and returns the result as
 * std::string in UTF-8.
 */
#include "project/ProgramFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace project {

namespace {

constexpr const char* ProgramSubfolder = "/parvane";

QString ToQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQt(const QString& path) {
    // cleanPath folds doubled separators, trailing separators and '.' parts into one plain path.
    return QDir::cleanPath(path).toStdString();
}

std::string Child(const std::string& folder, std::string_view name) {
    return folder + '/' + std::string(name);
}

} // namespace

// The generic locations do not depend on the application's name, which the
// CLI and the tests never set.
std::string ConfigFolder() {
    return FromQt(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  ProgramSubfolder);
}

std::string CacheFolder() {
    return FromQt(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                  ProgramSubfolder);
}

std::string SettingsFile() {
    return Child(ConfigFolder(), SettingsFileName);
}

std::string TmpFlashFile() {
    return Child(CacheFolder(), TmpFlashFileName);
}

std::string TmpCDDir() {
    return Child(CacheFolder(), TmpCDDirName);
}

bool EnsureFolder(const std::string& path) {
    // mkpath also succeeds when the folder already exists.
    return QDir().mkpath(ToQt(path));
}

} // namespace project
