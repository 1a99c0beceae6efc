/*
 * Turns an EMF or WMF metafile into a picture. A separate helper program converts the file to SVG
 * on its standard output, and its output is then drawn with QSvgRenderer. RenderMetafile first
 * opens the file as a regular input and then calls RunHelper. RunHelper starts the helper with
 * address-space, CPU and core limits set in the child, then collects its output under a wall-clock
 * timeout and a size cap. The SVG is drawn onto a transparent picture whose sides are no larger
 * than MaxMetafileSide. Every failure becomes an swf::ESWFError that names the file.
 */
#include "MetafileImport.h"

#include "model/ProgramFolders.h"
#include "swf/SWFError.h"
#include "swf/Streams.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>
#include <algorithm>
#include <sys/resource.h>

namespace generator {
namespace {

// These bound the start of the helper and the wait after killing it, apart from the conversion's
// own limits.TimeoutMs.
constexpr int StartTimeoutMs = 10000;
constexpr int KillTimeoutMs = 5000;
// The helper's complaint is one line; more is not kept.
constexpr qsizetype MaxMessageBytes = 1024;
// The CPU limit's hard bound lies a little above the soft one, so the helper
// first gets SIGXCPU, then SIGKILL.
constexpr rlim_t CpuHardMarginSeconds = 1;

[[noreturn]] void Fail(const std::string& fileName, const std::string& what) {
    throw swf::ESWFError("Picture \"" + fileName + "\": " + what);
}

// Runs in the child between fork and exec: only system calls here.
void ApplyLimits(const TMetafileLimits& limits) {
    const rlimit memory{rlim_t(limits.AddressSpaceBytes), rlim_t(limits.AddressSpaceBytes)};
    setrlimit(RLIMIT_AS, &memory);
    const rlimit cpu{rlim_t(limits.CpuSeconds), rlim_t(limits.CpuSeconds) + CpuHardMarginSeconds};
    setrlimit(RLIMIT_CPU, &cpu);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

// This returns the text up to the first newline, trimmed, or the whole text when there is no
// newline.
std::string FirstLine(const QByteArray& text) {
    const qsizetype end = text.indexOf('\n');
    return text.left(end < 0 ? text.size() : end).trimmed().toStdString();
}

// The helper's SVG; throws when it does not end well within the limits.
QByteArray RunHelper(const std::string& fileName, TMetafileKind kind,
                     const TMetafileLimits& limits) {
    const std::string helper = MetafileHelperPath();
    QProcess process;
    process.setProgram(QString::fromStdString(helper));
    process.setArguments(
        {kind == TMetafileKind::EMF ? QStringLiteral("emf") : QStringLiteral("wmf"),
         QString::fromStdString(fileName)});
    // A null standard input keeps the helper from waiting on ours.
    process.setStandardInputFile(QProcess::nullDevice());
    // The modifier runs in the child after fork and before exec, so the limits apply to the helper
    // alone.
    process.setChildProcessModifier([limits] { ApplyLimits(limits); });
    process.start();
    if (!process.waitForStarted(StartTimeoutMs))
        Fail(fileName, "cannot start the metafile converter \"" + helper + "\" (" +
                           process.errorString().toStdString() + ")");

    QByteArray svg;
    QByteArray message;
    QElapsedTimer clock;
    clock.start();
    // Standard output is kept whole and its size checked by the caller. Error output beyond
    // MaxMessageBytes is still read and dropped, so the helper never blocks on a full pipe.
    const auto collect = [&] {
        svg += process.readAllStandardOutput();
        if (message.size() < MaxMessageBytes)
            message += process.readAllStandardError().left(MaxMessageBytes - message.size());
        else
            process.readAllStandardError();
    };
    // The helper is killed and reaped within KillTimeoutMs before the error is thrown. Fail does
    // not return, so the loop ends here.
    const auto stop = [&](const std::string& why) {
        process.kill();
        process.waitForFinished(KillTimeoutMs);
        Fail(fileName, why);
    };
    while (process.state() != QProcess::NotRunning) {
        // For example, with TimeoutMs 30000 and 29990 ms gone, the next wait lasts at most 10 ms.
        const qint64 left = limits.TimeoutMs - clock.elapsed();
        if (left <= 0)
            stop("the metafile converter did not finish within " +
                 std::to_string(limits.TimeoutMs) + " ms");
        // The wait returns early when output arrives or the helper ends, so the state and the
        // limits are checked again at once.
        process.waitForReadyRead(int(left));
        collect();
        if (uint64_t(svg.size()) > limits.MaxSvgBytes)
            stop("the metafile converter wrote more than " + std::to_string(limits.MaxSvgBytes) +
                 " bytes");
    }
    // This picks up output written between the last wait and the exit.
    collect();
    // The final read can push the SVG past the cap, so the cap is checked once more.
    if (uint64_t(svg.size()) > limits.MaxSvgBytes)
        Fail(fileName, "the metafile converter wrote more than " +
                           std::to_string(limits.MaxSvgBytes) + " bytes");
    // A helper killed by a signal counts as a crash, including SIGXCPU and SIGKILL from the CPU
    // limit.
    if (process.exitStatus() == QProcess::CrashExit)
        Fail(fileName, "the metafile converter crashed on the file");
    if (process.exitCode() != 0) {
        const std::string line = FirstLine(message);
        Fail(fileName, "the metafile converter failed" + (line.empty() ? "" : " (" + line + ")"));
    }
    return svg;
}

} // namespace

std::string MetafileHelperPath() {
    return model::LibexecFile(MetafileHelperName);
}

QImage RenderMetafile(const std::string& fileName, TMetafileKind kind,
                      const TMetafileLimits& limits) {
    // The converter would wait on a FIFO until its time is up, or read a
    // device until its memory is; only a regular file goes to it.
    const swf::TInputFile regular(fileName);
    const QByteArray svg = RunHelper(fileName, kind, limits);
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        Fail(fileName, "the converted picture cannot be drawn");
    // A metafile whose SVG gives no area cannot be drawn at any size.
    QSize size = renderer.defaultSize();
    if (size.isEmpty())
        Fail(fileName, "the metafile has no picture area");
    // For example, 8192 x 2048 is scaled to 4096 x 1024.
    if (size.width() > MaxMetafileSide || size.height() > MaxMetafileSide)
        size.scale(MaxMetafileSide, MaxMetafileSide, Qt::KeepAspectRatio);
    // A very thin picture can scale to a zero side, for example 10000 x 1 becomes 4096 x 0. This
    // keeps at least one pixel.
    size = size.expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        Fail(fileName, "not enough memory to draw the picture");
    // A new QImage is uninitialised, and parts the SVG does not cover must stay transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, size.width(), size.height()));
    painter.end();
    // Drawing happens in premultiplied alpha. The result is converted to straight alpha as
    // promised to callers.
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace generator
