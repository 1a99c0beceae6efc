/*
 * Finds the folders of installed data and helper programs. An environment variable, when set and
 * not empty, names the folder; otherwise a fixed path relative to the executable's folder is used.
 * Each result goes through QDir::cleanPath, so the .. parts are folded away.
 */
#include "model/ProgramFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace model {

namespace {

constexpr const char* DataBelowBin = "/../share/parvane";
constexpr const char* LibexecBelowBin = "/../libexec/parvane";
// Without an application object Qt cannot tell the executable's folder.
constexpr const char* OwnExecutable = "/proc/self/exe";

QString ExecutableFolder() {
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    // Follows the link to the running executable to its real file and keeps that file's folder.
    return QFileInfo(QFileInfo(OwnExecutable).canonicalFilePath()).absolutePath();
}

std::string InstalledFolder(const char* variable, const char* belowBin) {
    QString override = qEnvironmentVariable(variable);
    if (!override.isEmpty())
        return QDir::cleanPath(override).toStdString();
    return QDir::cleanPath(ExecutableFolder() + belowBin).toStdString();
}

} // namespace

std::string DataFolder() {
    return InstalledFolder(DataDirVariable, DataBelowBin);
}

std::string DataFile(std::string_view name) {
    return DataFolder() + '/' + std::string(name);
}

std::string LibexecFolder() {
    return InstalledFolder(LibexecDirVariable, LibexecBelowBin);
}

std::string LibexecFile(std::string_view name) {
    return LibexecFolder() + '/' + std::string(name);
}

} // namespace model
