/*
 * Lists, writes and burns the AutoRun folder of a disc. AutoRunFiles names the files
 * WriteAutoRunFiles will write and read, for either the executable variant (the show packed into
 * the player stub as autorun.exe) or the HTML variant (movie and page, with the launcher copied as
 * autorun.exe); both add autorun.inf and an icon. PrepareBurnFolder clears the staging folder
 * before writing, and RunDiscWriter then starts the disc writer on that folder, passing its device
 * and image choices as environment variables. DiscImageFile resolves the image name, and
 * FindDiscDrive picks a drive from the device folder.
 */
#include "publish/AutoRunOutput.h"

#include "project/ProgramFolders.h"
#include "publish/HtmlOutput.h"
#include "publish/OfflineData.h"
#include "swf/SWFError.h"
#include "swf/Streams.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <system_error>

namespace publish {

namespace fs = std::filesystem;

namespace {

// An icon file is a few hundred kilobytes at most; the launcher a small program.
constexpr size_t MaxIconSize = size_t(16) << 20;
constexpr size_t MaxLauncherSize = size_t(64) << 20;
constexpr unsigned DocumentMode = 0666;
constexpr unsigned ExecutableMode = 0777;
// The argument that names the folder to burn.
constexpr char BurnVerb = 'B';

std::string Child(const std::string& folder, std::string_view name) {
    return (fs::path(folder) / name).string();
}

void WriteFile(const std::string& fileName, std::span<const uint8_t> bytes, unsigned mode) {
    // Commit runs only after every byte was written; an exception from Write skips it.
    swf::TSafeFileStream stream(fileName, mode);
    stream.Write(bytes);
    stream.Commit();
}

// Copies source over target; false with a warning when it cannot.
bool CopyOver(const std::string& source, const std::string& target, size_t maxSize, unsigned mode,
              std::vector<std::string>& warnings) {
    try {
        // The read is bounded by maxSize; an ESWFError from reading or writing becomes a warning,
        // while other exception types propagate.
        WriteFile(target, swf::ReadWholeFile(source, maxSize), mode);
        return true;
    } catch (const swf::ESWFError& error) {
        warnings.emplace_back(error.what());
        return false;
    }
}

bool IsFile(const std::string& path) {
    std::error_code ignored;
    // Errors from the filesystem query count as "not a file".
    return !path.empty() && fs::is_regular_file(path, ignored);
}

std::string LastLine(const QByteArray& text) {
    // Trimming first keeps a trailing newline from producing an empty last line: "a\nb\n" gives
    // "b".
    const QList<QByteArray> lines = text.trimmed().split('\n');
    return lines.isEmpty() ? std::string() : lines.back().trimmed().toStdString();
}

THtmlSettings HtmlSettings(const TAutoRunSettings& settings) {
    THtmlSettings html;
    html.Title = settings.Exe.Title;
    // The page always refers to autorun.swf, whatever name the HTML output uses.
    html.SWFFileName = fs::path(AutoRunMovieName).stem().string();
    html.WebPlayer = settings.WebPlayer;
    return html;
}

// The chosen icon while it exists, else the data folder's default; empty
// when neither does.
std::string IconSource(const TAutoRunSettings& settings) {
    // A chosen icon that has gone since falls back to the default one.
    const std::string defaultIcon = project::DataFile(project::DefaultIconFileName);
    // Chosen "/x/my.ico" gone and the default present gives the default; both gone gives an empty
    // string.
    const std::string& icon = IsFile(settings.IconFile) ? settings.IconFile : defaultIcon;
    return IsFile(icon) ? icon : std::string();
}

// The kernel's optical drives (sr0, scd0) and the links udev adds for them.
bool IsDiscDriveName(const std::string& name) {
    for (const std::string_view link : {"cdrom", "cdrw", "dvd", "dvdrw"}) {
        if (name == link)
            return true;
    }
    // A name must be the prefix plus at least one character, all digits: "sr0" and "scd12" match,
    // "sr" and "sra" do not.
    for (const std::string_view prefix : {"sr", "scd"}) {
        if (name.size() > prefix.size() && name.starts_with(prefix) &&
            std::all_of(name.begin() + std::ptrdiff_t(prefix.size()), name.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
            return true;
    }
    return false;
}

} // namespace

TPublishFiles AutoRunFiles(const std::string& folder, const TAutoRunSettings& settings) {
    TPublishFiles files;
    // The executable variant packs the show into autorun.exe; the HTML variant adds the launcher's
    // copy to the page's files and reads the launcher.
    if (settings.Variant == TAutoRunVariant::Executable) {
        files =
            ExecutableFiles(Child(folder, AutoRunExeName), project::LibexecFile(PlayerStubName));
    } else {
        files = HtmlFiles(Child(folder, AutoRunPageName), HtmlSettings(settings));
        files.Written.push_back({Child(folder, AutoRunExeName), "the launcher's copy"});
        files.Read.push_back({project::LibexecFile(LauncherName), "the launcher"});
    }
    files.Written.push_back({Child(folder, AutoRunInfName), "the disc's autorun.inf"});
    files.Written.push_back({Child(folder, AutoRunIconName), "the disc's icon"});
    // The icon is listed as read only when IconSource finds one, the same test WriteAutoRunFiles
    // applies.
    if (const std::string icon = IconSource(settings); !icon.empty())
        files.Read.push_back({icon, "the icon"});
    return files;
}

std::string PrepareBurnFolder() {
    const std::string folder = project::TmpCDDir();
    if (!project::EnsureFolder(folder))
        throw swf::ESWFError("Cannot create the folder \"" + folder + "\"",
                             swf::TErrorKind::OutputFile);
    // Only these three names are removed; fs::remove reports no error for a name that does not
    // exist, so a fresh folder passes.
    for (const std::string_view name : {AutoRunMovieName, AutoRunPageName, AutoRunExeName}) {
        std::error_code error;
        fs::remove(Child(folder, name), error);
        if (error)
            throw swf::ESWFError("Cannot delete \"" + Child(folder, name) +
                                     "\": " + error.message(),
                                 swf::TErrorKind::OutputFile);
    }
    return folder;
}

TAutoRunFiles WriteAutoRunFiles(const std::string& folder, const TAutoRunSettings& settings,
                                const model::TSlideShow& show, const TMovieWriter& movie) {
    TAutoRunFiles files;
    // Written keeps the order of writing: show files first, then autorun.inf, icon and launcher.
    if (settings.Variant == TAutoRunVariant::Executable) {
        WriteExecutable(Child(folder, AutoRunExeName), project::LibexecFile(PlayerStubName),
                        settings.Exe, show, movie);
        files.Written.emplace_back(AutoRunExeName);
    } else {
        WriteHtmlOutput(Child(folder, AutoRunPageName), HtmlSettings(settings), show, movie);
        files.Written.emplace_back(AutoRunMovieName);
        // With the web player, its folder, the sound script and the offline folder are listed
        // before the page.
        if (settings.WebPlayer) {
            files.Written.emplace_back(WebPlayerFolderName);
            files.Written.emplace_back(HeldSoundScriptName);
            files.Written.emplace_back(OfflineFolderName);
        }
        files.Written.emplace_back(AutoRunPageName);
    }

    const std::string_view inf = AutoRunInfText;
    WriteFile(Child(folder, AutoRunInfName),
              std::span(reinterpret_cast<const uint8_t*>(inf.data()), inf.size()), DocumentMode);
    files.Written.emplace_back(AutoRunInfName);

    // A missing icon or a failed copy leaves a warning, not an exception, since the disc works
    // without it.
    if (const std::string icon = IconSource(settings);
        !icon.empty() &&
        CopyOver(icon, Child(folder, AutoRunIconName), MaxIconSize, DocumentMode, files.Warnings))
        files.Written.emplace_back(AutoRunIconName);

    // The launcher is copied last, after the page exists; failing to copy it also becomes only a
    // warning.
    if (settings.Variant == TAutoRunVariant::Html &&
        CopyOver(project::LibexecFile(LauncherName), Child(folder, AutoRunExeName), MaxLauncherSize,
                 ExecutableMode, files.Warnings))
        files.Written.emplace_back(AutoRunExeName);
    return files;
}

std::string FindDiscDrive(const std::string& deviceFolder) {
    std::error_code error;
    // A set variable is final: if "/dev/sr9" is named but missing, the result is empty even when
    // /dev/sr0 exists.
    const QString named = qEnvironmentVariable(DiscDeviceVariable);
    if (!named.isEmpty())
        return fs::exists(named.toStdString(), error) ? named.toStdString() : std::string();
    std::vector<std::string> drives;
    // If the folder cannot be listed, the iterator starts at its end, the loop does nothing and
    // the result is empty.
    for (const fs::directory_entry& entry : fs::directory_iterator(deviceFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (IsDiscDriveName(name))
            drives.push_back(entry.path().string());
    }
    if (drives.empty())
        return {};
    // The same drive whatever order the folder lists them in.
    std::sort(drives.begin(), drives.end());
    // With /dev/sr0 and /dev/cdrom present, sorting returns "/dev/cdrom".
    return drives.front();
}

std::string DiscImageFile(const TDiscTarget& target) {
    const std::string image =
        target.Image.empty() ? qEnvironmentVariable(DiscImageVariable).toStdString() : target.Image;
    if (image.empty())
        return {};
    std::error_code error;
    const fs::path absolute = fs::absolute(image, error);
    // Without a working folder the writer tells the name it cannot write.
    return error ? image : absolute.string();
}

TDiscWriterRun RunDiscWriter(const std::string& folder, TWaitMode wait, const TDiscTarget& target) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An empty Device keeps whatever DiscDeviceVariable the caller's environment already holds.
    if (!target.Device.empty())
        environment.insert(DiscDeviceVariable, QString::fromStdString(target.Device));
    if (const std::string image = DiscImageFile(target); !image.empty())
        environment.insert(DiscImageVariable, QString::fromStdString(image));
    process.setProcessEnvironment(environment);
    process.setProgram(QString::fromStdString(project::LibexecFile(DiscWriterName)));
    // On Windows the argument went in double quotes, which only kept a path
    // with spaces in one piece on the command line; as a list entry it needs
    // none, so the writer receives B and the folder alone.
    process.setArguments({QString(BurnVerb) + QString::fromStdString(folder)});
    // The writer runs in the libexec folder, so a relative image name would resolve there, which
    // is why DiscImageFile makes it absolute.
    process.setWorkingDirectory(QString::fromStdString(project::LibexecFolder()));

    // Block mode needs no application object; event-loop mode does.
    assert((wait == TWaitMode::Block || QCoreApplication::instance() != nullptr) &&
           "an event loop needs the application object");
    TDiscWriterRun run;
    QEventLoop loop;
    // Connected before start, so the finished signal cannot be missed.
    if (wait == TWaitMode::EventLoop)
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    process.start();
    // A timeout of -1 waits without limit for the start or its failure.
    if (!process.waitForStarted(-1)) {
        run.Error = process.errorString().toStdString();
        return run;
    }
    run.Started = true;
    if (wait == TWaitMode::EventLoop) {
        // When the writer has already ended, no finished signal would come to quit the loop, so it
        // is not entered.
        if (process.state() != QProcess::NotRunning)
            loop.exec();
    } else {
        process.waitForFinished(-1);
    }
    run.Crashed = process.exitStatus() == QProcess::CrashExit;
    // A crashed process has no meaningful exit code, so -1 stands for it.
    run.ExitCode = run.Crashed ? -1 : process.exitCode();
    run.Output = process.readAllStandardOutput().trimmed().toStdString();
    // Only stderr's last non-empty line is kept as the reason.
    run.Error = LastLine(process.readAllStandardError());
    if (run.Crashed && run.Error.empty())
        run.Error = "the disc writer crashed";
    return run;
}

} // namespace publish
