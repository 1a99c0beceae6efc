// discwrit B<folder>: writes the folder to a disc, or to an image file, with
// xorriso: ISO 9660 with Joliet and Rock Ridge names, the volume named after
// the show's title. The publish step starts it on its staging folder.
//
// PARVANE_DISC_IMAGE names an image file to write instead of a disc (the
// publish step passes it absolute, as this runs in its own folder);
// PARVANE_DISC_DEVICE names the drive (default /dev/sr0). Exit 0 on success,
// 1 when writing failed, 2 for a wrong argument, with one line on stderr.
#include "publish/AutoRunOutput.h"
#include "publish/HtmlPage.h"
#include "swf/SWFError.h"
#include "swf/Streams.h"
#include "swf/TempParts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int ExitSuccess = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

constexpr std::string_view ProgramName = "discwrit";
constexpr char BurnVerb = 'B';
constexpr const char* ImageDevicePrefix = "stdio:";
constexpr unsigned ImageMode = 0666;

// ISO 9660 allows 32 d-characters (A-Z, 0-9, _) in the volume name.
constexpr size_t MaxVolumeIdLength = 32;
constexpr std::string_view DefaultVolumeId = "PARVANE";
// A page is a few hundred bytes.
constexpr size_t MaxPageSize = size_t(1) << 20;

constexpr std::string_view BlankStatus = "Media status : is blank";
constexpr std::string_view StatusPrefix = "Media status : ";

class EFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Upper-case d-characters; every run of other characters becomes one
// underscore, none at either end.
std::string VolumeId(std::string_view title) {
    std::string id;
    bool gap = false;
    for (const char c : title) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80 && std::isalnum(u) != 0) {
            if (gap && !id.empty())
                id += '_';
            gap = false;
            id += char(std::toupper(u));
        } else {
            gap = true;
        }
        if (id.size() >= MaxVolumeIdLength)
            break;
    }
    return id.empty() ? std::string(DefaultVolumeId) : id;
}

// The show's title: from the page, else from the executable.
std::optional<std::string> ShowTitle(const fs::path& folder) {
    std::error_code error;
    const fs::path page = folder / publish::AutoRunPageName;
    const fs::path exe = folder / publish::AutoRunExeName;
    try {
        if (fs::is_regular_file(page, error)) {
            const std::vector<uint8_t> bytes = swf::ReadWholeFile(page.string(), MaxPageSize);
            return publish::PageTitle(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
        if (fs::is_regular_file(exe, error)) {
            if (auto payload = publish::ReadExecutableHeader(exe.string()))
                return payload->Title;
        }
    } catch (const swf::ESWFError&) {
        // A file that tells no title leaves the default name.
    }
    return std::nullopt;
}

struct TXorrisoRun {
    int ExitCode = -1;
    QByteArray Output;
};

TXorrisoRun RunXorriso(const QString& program, const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(-1))
        throw EFailure("cannot start " + program.toStdString() + ": " +
                       process.errorString().toStdString());
    process.waitForFinished(-1);
    const int code =
        process.exitStatus() == QProcess::NormalExit ? process.exitCode() : ExitFailure;
    return {code, process.readAll()};
}

// xorriso's own reason: the last line that reports a failure.
std::string Reason(const QByteArray& output) {
    std::string reason;
    for (const QByteArray& line : output.split('\n')) {
        for (const char* level : {"FATAL : ", "FAILURE : ", "SORRY : "}) {
            const qsizetype at = line.indexOf(level);
            if (at >= 0 && !line.contains("aborting"))
                reason = line.mid(at + qsizetype(std::strlen(level))).trimmed().toStdString();
        }
    }
    return reason.empty() ? "xorriso failed" : reason;
}

std::string StatusLine(const QByteArray& output) {
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith(StatusPrefix.data()))
            return line.mid(qsizetype(StatusPrefix.size())).trimmed().toStdString();
    }
    return "unknown";
}

// Writes folder to outdev, which must hold a blank medium.
void Write(const QString& xorriso, const fs::path& folder, const std::string& outdev,
           const std::string& what) {
    const QString device = QString::fromStdString(outdev);
    TXorrisoRun status = RunXorriso(xorriso, {"-abort_on", "FAILURE", "-outdev", device});
    if (status.ExitCode != 0)
        throw EFailure("no disc drive at " + what + ": " + Reason(status.Output));
    if (!status.Output.contains(BlankStatus.data()))
        throw EFailure("no blank disc in " + what + " (the disc " + StatusLine(status.Output) +
                       ")");

    const QString volumeId = QString::fromStdString(VolumeId(ShowTitle(folder).value_or("")));
    TXorrisoRun write =
        RunXorriso(xorriso, {"-abort_on", "FAILURE", "-outdev", device, "-volid", volumeId,
                             "-joliet", "on", "-rockridge", "on", "-map",
                             QString::fromStdString(folder.string()), "/", "-commit"});
    if (write.ExitCode != 0)
        throw EFailure("writing " + what + " failed: " + Reason(write.Output));
    std::cout << "Wrote " << folder.string() << " to " << what << " (volume "
              << volumeId.toStdString() << ")\n";
}

// The image goes to a fresh file beside it, renamed over it when complete.
void WriteImage(const QString& xorriso, const fs::path& folder, const std::string& image) {
    swf::RemoveStaleParts(image);
    std::string temp = swf::PartTemplate(image);
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw EFailure("cannot create \"" + temp + "\": " + std::strerror(errno));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const bool ready = ::fchmod(fd, ImageMode & ~mask) == 0;
    ::close(fd);
    try {
        if (!ready)
            throw EFailure("cannot set the mode of \"" + temp + "\": " + std::strerror(errno));
        Write(xorriso, folder, ImageDevicePrefix + temp, "\"" + image + "\"");
        if (::rename(temp.c_str(), image.c_str()) != 0)
            throw EFailure("cannot rename \"" + temp + "\" to \"" + image +
                           "\": " + std::strerror(errno));
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

int Run(int argc, char** argv) {
    if (argc != 2 || argv[1][0] != BurnVerb || argv[1][1] == '\0') {
        std::cerr << ProgramName << ": usage: " << ProgramName << " B<folder>\n";
        return ExitUsage;
    }
    const fs::path folder(argv[1] + 1);
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        std::cerr << ProgramName << ": \"" << folder.string() << "\" is not a folder\n";
        return ExitUsage;
    }
    const QString xorriso = QStandardPaths::findExecutable("xorriso");
    if (xorriso.isEmpty())
        throw EFailure("xorriso is not installed");

    const QString image = qEnvironmentVariable(publish::DiscImageVariable);
    if (!image.isEmpty()) {
        WriteImage(xorriso, folder, image.toStdString());
        return ExitSuccess;
    }
    QString device = qEnvironmentVariable(publish::DiscDeviceVariable);
    if (device.isEmpty())
        device = publish::DefaultDiscDevice;
    if (!QFileInfo::exists(device))
        throw EFailure("no disc drive at " + device.toStdString());
    Write(xorriso, folder, device.toStdString(), device.toStdString());
    return ExitSuccess;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << ProgramName << ": " << e.what() << '\n';
        return ExitFailure;
    }
}
