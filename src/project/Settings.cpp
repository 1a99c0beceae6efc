/*
 * Keeps the program's few persistent values in an INI file through QSettings: the version last
 * confirmed in the What's New window and two publish switches. Each read or write opens the file
 * the caller names afresh, so no settings object lives between calls. PlanWhatsNew and
 * ShouldStoreVersion are pure decisions that callers pair with these reads and writes.
 */
#include "project/Settings.h"

#include "project/ProgramFolders.h"

#include <QFileInfo>
#include <QSettings>

namespace project {

namespace {

QString ToQt(std::string_view text) {
    // The explicit size lets a string_view without a terminating null convert correctly.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString VersionSetting() {
    // "SYSTEM/Version" puts the key Version in the [SYSTEM] group of the INI file.
    return QString::fromLatin1(SettingsSection) + '/' + QString::fromLatin1(VersionKey);
}

QString PublishSetting(const char* key) {
    return QString::fromLatin1(PublishSection) + '/' + QString::fromLatin1(key);
}

// The publish switches are on until the user turns them off.
bool ReadPublishSwitch(const std::string& settingsFile, const char* key) {
    QSettings settings(ToQt(settingsFile), QSettings::IniFormat);
    // A missing key reads as true.
    return settings.value(PublishSetting(key), true).toBool();
}

// Creates the file's folder if needed; false when the file could not be written.
bool WriteValue(const std::string& settingsFile, const QString& key, const QVariant& value) {
    QString fileName = ToQt(settingsFile);
    // Without the folder, QSettings could not create the file; the call then returns false before
    // touching any settings.
    if (!EnsureFolder(QFileInfo(fileName).absolutePath().toStdString()))
        return false;
    QSettings settings(fileName, QSettings::IniFormat);
    settings.setValue(key, value);
    // sync flushes to disk now, so status() below reports a failed write instead of it being lost
    // at destruction.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

TWhatsNewPlan PlanWhatsNew(std::string_view storedVersion, std::string_view programVersion,
                           TWhatsNewTrigger trigger, bool tipsExist) {
    bool sameVersion = storedVersion == programVersion;
    // Startup with stored "1.3" and program "1.3" returns {false, false}; the same versions from
    // the menu go on to the checks below.
    if (trigger == TWhatsNewTrigger::Startup && sameVersion)
        return {};
    if (!tipsExist)
        return {};
    // Stored "1.2", program "1.3", tips present gives {true, true}; from the menu with equal
    // versions it gives {true, false}.
    return {true, !sameVersion};
}

bool ShouldStoreVersion(TWhatsNewClose close, bool checkBoxTouched) {
    // Closing with the close box, or OK without touching the box, stores nothing.
    return close == TWhatsNewClose::OK && checkBoxTouched;
}

std::string ReadStoredVersion(const std::string& settingsFile) {
    QSettings settings(ToQt(settingsFile), QSettings::IniFormat);
    return settings.value(VersionSetting()).toString().toStdString();
}

bool WriteStoredVersion(const std::string& settingsFile, std::string_view version) {
    return WriteValue(settingsFile, VersionSetting(), ToQt(version));
}

bool ReadWebPlayerSetting(const std::string& settingsFile) {
    return ReadPublishSwitch(settingsFile, WebPlayerKey);
}

bool WriteWebPlayerSetting(const std::string& settingsFile, bool webPlayer) {
    return WriteValue(settingsFile, PublishSetting(WebPlayerKey), webPlayer);
}

bool ReadFitPicturesSetting(const std::string& settingsFile) {
    return ReadPublishSwitch(settingsFile, FitPicturesKey);
}

bool WriteFitPicturesSetting(const std::string& settingsFile, bool fitPictures) {
    return WriteValue(settingsFile, PublishSetting(FitPicturesKey), fitPictures);
}

} // namespace project
