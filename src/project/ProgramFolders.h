#pragma once

#include "model/ProgramFolders.h"

#include <string>
#include <string_view>

namespace project {

// The installed folders are the model's, which the picture import uses too.
using model::DataDirVariable;
using model::DataFile;
using model::DataFolder;
using model::LibexecDirVariable;
using model::LibexecFile;
using model::LibexecFolder;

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

// The user's configuration and cache folders for this program.
std::string ConfigFolder();
std::string CacheFolder();
std::string SettingsFile();
std::string TmpFlashFile();
std::string TmpCDDir();

// Creates the folder with its parents if missing; false when that failed.
bool EnsureFolder(const std::string& path);

} // namespace project
