#include "project/ProgramFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace project {

namespace {

constexpr const char* DataBelowBin = "/../share/parvane";
constexpr const char* LibexecBelowBin = "/../libexec/parvane";
constexpr const char* ProgramSubfolder = "/parvane";
// Without an application object Qt cannot tell the executable's folder.
constexpr const char* OwnExecutable = "/proc/self/exe";

QString ToQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQt(const QString& path) {
    return QDir::cleanPath(path).toStdString();
}

QString ExecutableFolder() {
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(OwnExecutable).canonicalFilePath()).absolutePath();
}

std::string InstalledFolder(const char* variable, const char* belowBin) {
    QString override = qEnvironmentVariable(variable);
    if (!override.isEmpty())
        return FromQt(override);
    return FromQt(ExecutableFolder() + belowBin);
}

std::string Child(const std::string& folder, std::string_view name) {
    return folder + '/' + std::string(name);
}

} // namespace

std::string DataFolder() {
    return InstalledFolder(DataDirVariable, DataBelowBin);
}

std::string DataFile(std::string_view name) {
    return Child(DataFolder(), name);
}

std::string LibexecFolder() {
    return InstalledFolder(LibexecDirVariable, LibexecBelowBin);
}

std::string LibexecFile(std::string_view name) {
    return Child(LibexecFolder(), name);
}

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
    return QDir().mkpath(ToQt(path));
}

} // namespace project
