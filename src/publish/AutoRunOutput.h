#pragma once

#include "model/SlideShow.h"
#include "publish/ExeOutput.h"
#include "publish/PublishFiles.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace publish {

// What starts the show from the disc.
enum class TAutoRunVariant { Executable, Html };

// The files an AutoRun folder holds. The launcher and the executable both go
// in as autorun.exe, which autorun.inf names.
inline constexpr std::string_view AutoRunExeName = "autorun.exe";
inline constexpr std::string_view AutoRunMovieName = "autorun.swf";
inline constexpr std::string_view AutoRunPageName = "autorun.htm";
inline constexpr std::string_view AutoRunInfName = "autorun.inf";
inline constexpr std::string_view AutoRunIconName = "autorun.ico";
inline constexpr std::string_view AutoRunInfText =
    "[autorun]\r\nOPEN=AUTORUN.EXE\r\nICON=AUTORUN.ICO\r\n";

// The helpers in the libexec folder.
inline constexpr std::string_view LauncherName = "autorun";
inline constexpr std::string_view DiscWriterName = "discwrit";
inline constexpr std::string_view PlayerStubName = "showrun";

struct TAutoRunSettings {
    TAutoRunVariant Variant = TAutoRunVariant::Executable;
    // Title for both variants; style and exit key for the executable.
    TExeSettings Exe;
    // HTML variant: the web player beside the page.
    bool WebPlayer = false;
    // The chosen disc icon; empty when none was chosen.
    std::string IconFile;
    // Burning: the image file the disc writer writes instead of a disc
    // (DiscImageFile), checked with the other outputs; empty for a disc.
    std::string DiscImage;
};

// The staging folder for burning, made ready: created when missing, the
// previous show's autorun.swf, autorun.htm and autorun.exe removed; other
// files stay. Throws swf::ESWFError.
std::string PrepareBurnFolder();

struct TAutoRunFiles {
    std::vector<std::string> Written; // file names inside the folder, in writing order
    // The icon or the launcher that could not be copied; the files are
    // usable without them.
    std::vector<std::string> Warnings;
};

// What WriteAutoRunFiles writes into folder, and the stub, launcher and icon
// it reads.
TPublishFiles AutoRunFiles(const std::string& folder, const TAutoRunSettings& settings);

// Writes the show (the executable from the player stub, or movie and page),
// autorun.inf, the icon (the chosen one while it exists, else the data
// folder's default, else none) and, for the HTML variant, the launcher as
// autorun.exe into folder. When the show cannot be written nothing else is:
// throws EExecutableError or swf::ESWFError.
TAutoRunFiles WriteAutoRunFiles(const std::string& folder, const TAutoRunSettings& settings,
                                const model::TSlideShow& show, const TMovieWriter& movie);

// The disc writer writes the folder to an image file instead of a disc when
// DiscImageVariable names one, else to the drive DiscDeviceVariable names,
// else to DefaultDiscDevice.
inline constexpr const char* DiscImageVariable = "PARVANE_DISC_IMAGE";
inline constexpr const char* DiscDeviceVariable = "PARVANE_DISC_DEVICE";
inline constexpr const char* DefaultDiscDevice = "/dev/sr0";
// Where the system keeps its device files.
inline constexpr const char* SystemDeviceFolder = "/dev";

// The disc drive to burn with: the one DiscDeviceVariable names while it
// exists, else the first optical drive in deviceFolder (sr0, cdrom, dvd, …);
// empty when there is none.
std::string FindDiscDrive(const std::string& deviceFolder = SystemDeviceFolder);

// What the disc writer writes to; an empty entry leaves the caller's
// environment's choice.
struct TDiscTarget {
    std::string Device;
    std::string Image;
};

// The image file the disc writer writes for target: its Image, else the one
// DiscImageVariable names, made absolute against the caller's working folder
// since the writer runs in its own; empty when it writes a disc.
std::string DiscImageFile(const TDiscTarget& target = {});

// How the caller waits for the disc writer: blocked, or with its event loop
// running so windows stay painted (needs a Qt application object).
enum class TWaitMode { Block, EventLoop };

struct TDiscWriterRun {
    bool Started = false;
    bool Crashed = false;
    int ExitCode = -1;
    // Why it could not start, or the writer's last line on stderr.
    std::string Error;
    std::string Output; // what it printed on stdout
};

// Starts the disc writer from the libexec folder, in that folder, on folder
// and waits until it ends; the image it writes is DiscImageFile(target).
TDiscWriterRun RunDiscWriter(const std::string& folder, TWaitMode wait = TWaitMode::Block,
                             const TDiscTarget& target = {});

} // namespace publish
