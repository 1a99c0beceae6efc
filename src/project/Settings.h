#pragma once

#include <string>
#include <string_view>

namespace project {

// The one value the program keeps: the program version for which the user
// last confirmed the What's New window after touching its check box.
inline constexpr const char* SettingsSection = "SYSTEM";
inline constexpr const char* VersionKey = "Version";

// Where the What's New check was started from.
enum class TWhatsNewTrigger { Startup, Menu };
// How the What's New window was closed.
enum class TWhatsNewClose { OK, CloseBox };

struct TWhatsNewPlan {
    // Whether the window is shown at all.
    bool Show = false;
    // Whether "Show this on startup" is visible.
    bool CheckBoxVisible = false;
};

// At start-up the window is skipped once the stored version is the
// program's; from the menu it always shows. Without the tips text it never
// shows. Versions compare as exact text.
TWhatsNewPlan PlanWhatsNew(std::string_view storedVersion, std::string_view programVersion,
                           TWhatsNewTrigger trigger, bool tipsExist);

// Only "OK" after the check box was clicked (in either direction) stores the
// version.
bool ShouldStoreVersion(TWhatsNewClose close, bool checkBoxTouched);

// Empty when the file or the key is missing.
std::string ReadStoredVersion(const std::string& settingsFile);
// Creates the file's folder if needed; false when the file could not be
// written.
bool WriteStoredVersion(const std::string& settingsFile, std::string_view version);

// Whether the HTML output puts the web player beside the page: on until
// the user turns it off in the window, then as last confirmed.
inline constexpr const char* PublishSection = "Publish";
inline constexpr const char* WebPlayerKey = "WebPlayer";
bool ReadWebPlayerSetting(const std::string& settingsFile);
bool WriteWebPlayerSetting(const std::string& settingsFile, bool webPlayer);

// Whether the window's movies (every output and the preview) reduce pictures
// larger than the stage to the size their slides show them at: on until the
// user turns it off, then as last set.
inline constexpr const char* FitPicturesKey = "FitPictures";
bool ReadFitPicturesSetting(const std::string& settingsFile);
bool WriteFitPicturesSetting(const std::string& settingsFile, bool fitPictures);

} // namespace project
