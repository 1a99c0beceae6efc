#pragma once

#include <string>
#include <string_view>

namespace project {

// Environment variables that move the installed folders, so tests and a build
// tree without an install prefix can point elsewhere.
inline constexpr const char* DataDirVariable = "PARVANE_DATA_DIR";
inline constexpr const char* LibexecDirVariable = "PARVANE_LIBEXEC_DIR";

// Names inside the data folder.
// The What's New text, rich text as Qt shows it.
inline constexpr std::string_view TipsFileName = "Tips.html";
// The guide that "Help Document..." opens.
inline constexpr std::string_view HelpFileName = "help/index.html";
inline constexpr std::string_view FrameImagesFolderName = "FrameImages";
inline constexpr std::string_view BackImagesFolderName = "BackImages";
inline constexpr std::string_view DefaultIconFileName = "Default.ico";

// Names inside the user's folders.
inline constexpr std::string_view SettingsFileName = "Parvane.ini";
inline constexpr std::string_view TmpFlashFileName = "TmpFlash.swf";
inline constexpr std::string_view TmpCDDirName = "TmpCDDir";

// The read-only resources: share/parvane beside the executable's bin folder,
// so the build tree works like the install tree.
std::string DataFolder();
std::string DataFile(std::string_view name);
// The helper programs: libexec/parvane beside the executable's bin folder.
std::string LibexecFolder();
std::string LibexecFile(std::string_view name);

// The user's configuration and cache folders for this program.
std::string ConfigFolder();
std::string CacheFolder();
std::string SettingsFile();
std::string TmpFlashFile();
std::string TmpCDDir();

// Creates the folder with its parents if missing; false when that failed.
bool EnsureFolder(const std::string& path);

} // namespace project
