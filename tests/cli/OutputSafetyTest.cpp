// What every output of parvane-cli leaves when it is stopped or pointed at
// something that is not a file: Ctrl+C and SIGTERM cancel the work and keep
// the old output; the parts of a killed run go with the next run, while a
// part of a running writer stays; a device or FIFO is written through, a
// link to a file keeps the link, and a folder is refused.
#include "CliRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace clitest;

const QString DemoProject = QStringLiteral(PARVANE_DEMO "/demo.pvs");
// Stand-ins for the project, the output and the movie in an output's arguments.
const QString ProjectArg = QStringLiteral("{project}");
const QString OutputArg = QStringLiteral("{output}");
const QString MovieArg = QStringLiteral("{movie}");
const QByteArray StubBytes = QByteArray("stand-in stub ").repeated(100);
const QByteArray MovieSignature = "CWS";
const QByteArray PngSignature = "\x89PNG";
const QByteArray Mp4Box = "ftyp";
constexpr qsizetype Mp4BoxOffset = 4;
// A shell's exit status for a program a signal stopped.
constexpr int SignalExitBase = 128;

struct TOutput {
    const char* Name;
    QStringList Args;
    // The output's name in the test's folder.
    QString Target;
    // A folder the output fills, not a file.
    bool Folder = false;
    // How the output's bytes begin, when written through a FIFO.
    QByteArray Head{};
    // What shows that its work is under way, for a signal to stop: empty for
    // its first part; nothing for work too short to stop.
    std::optional<QString> Started = QString();
};

const std::vector<TOutput>& Outputs() {
    static const std::vector<TOutput> outputs{
        {"build", {"build", ProjectArg, "-o", OutputArg}, "show.swf", false, MovieSignature},
        {"movie", {"publish", ProjectArg, "--swf", OutputArg}, "show.swf", false, MovieSignature},
        {"page", {"publish", ProjectArg, "--html", OutputArg}, "show.htm", false, "<"},
        {"page with the web player",
         {"publish", ProjectArg, "--html", OutputArg, "--web-player"},
         "show.htm",
         false,
         "<"},
        {"executable", {"publish", ProjectArg, "--exe", OutputArg}, "show", false, StubBytes},
        {"AutoRun folder",
         {"publish", ProjectArg, "--autorun", OutputArg, "--variant", "exe"},
         "disc",
         true},
        {"video",
         {"publish", ProjectArg, "--video", OutputArg, "--size", "64x48"},
         "show.mp4",
         false,
         Mp4Box},
        {"frames", {"render", MovieArg, "--frames", "1-40", "-o", OutputArg}, "frames", true},
        {"frame",
         {"render", MovieArg, "--frame", "3", "-o", OutputArg},
         "frame.png",
         false,
         PngSignature,
         std::nullopt},
    };
    return outputs;
}

// What a folder holds, each entry by its kind and, for a file, its bytes'
// digest; links are not followed.
std::map<QString, QByteArray> Snapshot(const QString& folder) {
    std::map<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = QDir(folder).relativeFilePath(info.filePath());
        if (info.isSymLink())
            entries[name] = "link to " + info.symLinkTarget().toUtf8();
        else if (info.isDir())
            entries[name] = "folder";
        else if (info.isFile())
            entries[name] =
                QCryptographicHash::hash(FileBytes(info.filePath()), QCryptographicHash::Sha256);
        else
            entries[name] = "special";
    }
    return entries;
}

QStringList Parts(const QString& folder, const QString& mark = QStringLiteral(".tmp-")) {
    QStringList parts;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName().contains(mark))
            parts << path;
    }
    return parts;
}

QString PidMark(qint64 pid) {
    return QStringLiteral(".tmp-%1-").arg(pid);
}

// Where an output is written that is not a plain file.
enum class TPlace { Fifo, DeviceLink, FileLink, Folder };

// Reads a FIFO to its end on a thread of its own, as a program at its other
// end would. The FIFO is held from the start, so a program that put a file in
// its place fails the test instead of hanging it.
class TFifoReader {
public:
    explicit TFifoReader(const QString& path)
        : Held(::open(path.toStdString().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
          Path("/proc/self/fd/" + std::to_string(Held)), Thread([this] {
              const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
              if (fd >= 0) {
                  std::array<char, size_t(1) << 16> buffer{};
                  for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
                      Bytes.append(buffer.data(), n);
                  ::close(fd);
              }
              Done = true;
          }) {}
    ~TFifoReader() {
        Finish();
        ::close(Held);
    }
    TFifoReader(const TFifoReader&) = delete;
    TFifoReader& operator=(const TFifoReader&) = delete;

    // What came through; a writer that never came is stood in for by one
    // that writes nothing, until the reader has seen it.
    QByteArray Finish() {
        constexpr auto Pause = std::chrono::milliseconds(1);
        while (!Done) {
            const int fd = ::open(Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(Pause);
        }
        if (Thread.joinable())
            Thread.join();
        return Bytes;
    }

private:
    int Held;
    std::string Path;
    QByteArray Bytes;
    std::atomic<bool> Done{false};
    std::thread Thread;
};

// A show whose build takes a good part of a second: two pictures of noise,
// which compress slowly; and a movie for the frame outputs.
class OutputSafety : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Fixture = new QTemporaryDir;
        ASSERT_TRUE(Fixture->isValid());
        constexpr int Side = 1200;
        constexpr int Quality = 100; // the least compression, the fastest to write
        QStringList args{"new", Fixture->filePath("noise.pvs")};
        for (const QString name : {"a.png", "b.png"}) {
            QImage noise(Side, Side, QImage::Format_RGB32);
            for (int y = 0; y < Side; ++y) {
                auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
                QRandomGenerator::global()->fillRange(line, Side);
            }
            ASSERT_TRUE(noise.save(Fixture->filePath(name), "PNG", Quality));
            args << Fixture->filePath(name);
        }
        ASSERT_EQ(RunCli(args).ExitCode, 0);
        ASSERT_EQ(RunCli({"build", DemoProject, "-o", Fixture->filePath("demo.swf")}).ExitCode, 0);
        ASSERT_TRUE(QDir(Fixture->path()).mkdir("libexec"));
        QFile stub(Fixture->filePath("libexec/showrun"));
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        stub.write(StubBytes);
    }
    static void TearDownTestSuite() {
        delete Fixture;
        Fixture = nullptr;
    }

    static QStringList Arguments(const TOutput& output, const QString& project,
                                 const QString& target) {
        QStringList args = output.Args;
        args.replaceInStrings(ProjectArg, project);
        args.replaceInStrings(OutputArg, target);
        args.replaceInStrings(MovieArg, Fixture->filePath("demo.swf"));
        return args;
    }

    static QMap<QString, QString> Environment() {
        return {{"PARVANE_LIBEXEC_DIR", Fixture->filePath("libexec")}};
    }

    static TRun Complete(const TOutput& output, const QString& project, const QString& target) {
        return RunCli(Arguments(output, project, target), {.Env = Environment()});
    }

    struct TStopped {
        qint64 Pid = 0;
        QProcess::ExitStatus Status = QProcess::NormalExit;
        int ExitCode = -1;
        QByteArray Err;
    };

    // Runs the output on the slow show and sends signal once its work is
    // seen under way in folder.
    static TStopped Stopped(const TOutput& output, const QString& folder, int signal) {
        assert(output.Started && "an output that can be stopped");
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PARVANE_LIBEXEC_DIR", Fixture->filePath("libexec"));
        process.setProcessEnvironment(environment);
        process.start(PARVANE_CLI, Arguments(output, Fixture->filePath("noise.pvs"),
                                             QDir(folder).filePath(output.Target)));
        TStopped stopped;
        stopped.Pid = process.processId();
        constexpr int PollMilliseconds = 1;
        bool sent = false;
        while (!process.waitForFinished(PollMilliseconds)) {
            if (output.Started->isEmpty()
                    ? Parts(folder, PidMark(stopped.Pid)).isEmpty()
                    : !QFileInfo::exists(QDir(folder).filePath(*output.Started)))
                continue;
            ::kill(pid_t(stopped.Pid), signal);
            sent = true;
            break;
        }
        EXPECT_TRUE(sent) << output.Name << ": ended before a part appeared";
        EXPECT_TRUE(process.waitForFinished(-1));
        stopped.Status = process.exitStatus();
        stopped.ExitCode = process.exitCode();
        stopped.Err = process.readAllStandardError();
        return stopped;
    }

    static void ExpectStoppedBy(int signal, const char* word) {
        for (const TOutput& output : Outputs()) {
            if (!output.Started)
                continue;
            SCOPED_TRACE(output.Name);
            QTemporaryDir dir;
            const QString target = dir.filePath(output.Target);
            ASSERT_EQ(Complete(output, Fixture->filePath("noise.pvs"), target).ExitCode, 0);
            const auto before = Snapshot(dir.path());

            const TStopped run = Stopped(output, dir.path(), signal);
            EXPECT_EQ(run.Status, QProcess::NormalExit);
            EXPECT_EQ(run.ExitCode, SignalExitBase + signal);
            EXPECT_TRUE(run.Err.startsWith("parvane-cli: ")) << run.Err.toStdString();
            EXPECT_TRUE(run.Err.contains(word)) << run.Err.toStdString();
            EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.toStdString();
            EXPECT_EQ(Parts(dir.path()), QStringList());
            EXPECT_EQ(Snapshot(dir.path()), before);
        }
    }

    static void ExpectOutputsOnto(TPlace place) {
        const QByteArray oldBytes = "the old file";
        for (const TOutput& output : Outputs()) {
            SCOPED_TRACE(output.Name);
            QTemporaryDir dir;
            const QString target = dir.filePath(output.Target);
            const QString linked = dir.filePath("linked");
            switch (place) {
            case TPlace::Fifo:
                ASSERT_EQ(::mkfifo(target.toStdString().c_str(), S_IRUSR | S_IWUSR), 0);
                break;
            case TPlace::DeviceLink:
                ASSERT_TRUE(QFile::link("/dev/null", target));
                break;
            case TPlace::FileLink: {
                QFile file(linked);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(oldBytes);
                file.close();
                ASSERT_TRUE(QFile::link("linked", target));
                break;
            }
            case TPlace::Folder:
                ASSERT_TRUE(QDir(dir.path()).mkpath(output.Target + "/inside"));
                break;
            }
            // A folder output takes a folder and nothing else.
            const bool refused = output.Folder != (place == TPlace::Folder);
            const auto before = Snapshot(dir.path());
            std::optional<TFifoReader> reader;
            if (place == TPlace::Fifo)
                reader.emplace(target);

            const TRun run = Complete(output, DemoProject, target);
            const QByteArray through = reader ? reader->Finish() : QByteArray();
            if (refused) {
                EXPECT_EQ(run.ExitCode, 1) << run.Out.toStdString();
                EXPECT_TRUE(run.Err.startsWith("parvane-cli: ")) << run.Err.toStdString();
                EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.toStdString();
                EXPECT_EQ(Snapshot(dir.path()), before);
                EXPECT_TRUE(through.isEmpty());
                continue;
            }
            EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
            EXPECT_EQ(Parts(dir.path()), QStringList());
            const QFileInfo after(target);
            switch (place) {
            case TPlace::Fifo: {
                struct stat st {};
                EXPECT_EQ(::lstat(target.toStdString().c_str(), &st), 0);
                EXPECT_TRUE(S_ISFIFO(st.st_mode));
                const qsizetype at = output.Head == Mp4Box ? Mp4BoxOffset : 0;
                EXPECT_EQ(through.mid(at, output.Head.size()), output.Head);
                break;
            }
            case TPlace::DeviceLink:
                EXPECT_EQ(after.symLinkTarget(), "/dev/null");
                break;
            case TPlace::FileLink:
                EXPECT_EQ(after.symLinkTarget(), linked);
                EXPECT_NE(FileBytes(linked), oldBytes);
                break;
            case TPlace::Folder:
                EXPECT_TRUE(after.isDir());
                break;
            }
        }
    }

    static QTemporaryDir* Fixture;
};

QTemporaryDir* OutputSafety::Fixture = nullptr;

TEST_F(OutputSafety, CtrlCCancelsAndKeepsTheOldOutput) {
    ExpectStoppedBy(SIGINT, "interrupted (SIGINT)");
}

TEST_F(OutputSafety, SigtermCancelsAndKeepsTheOldOutput) {
    ExpectStoppedBy(SIGTERM, "terminated (SIGTERM)");
}

TEST_F(OutputSafety, PartsOfAKilledRunGoWithTheNextRunAndNoOthers) {
    for (const TOutput& output : Outputs()) {
        // Killed while a part of it is there.
        if (output.Started != QString())
            continue;
        SCOPED_TRACE(output.Name);
        QTemporaryDir dir;
        const TStopped killed = Stopped(output, dir.path(), SIGKILL);
        EXPECT_EQ(killed.Status, QProcess::CrashExit);
        const QStringList left = Parts(dir.path(), PidMark(killed.Pid));
        ASSERT_FALSE(left.isEmpty());

        // Beside the outermost (a folder of parts holds more): a part of a
        // writer that still runs (this test) and names that only look like
        // parts.
        const QString outer =
            *std::min_element(left.begin(), left.end(), [](const QString& a, const QString& b) {
                return a.size() < b.size();
            });
        const QString base = outer.left(outer.indexOf(PidMark(killed.Pid)));
        const QString dead = QString::number(killed.Pid);
        const QStringList kept{
            base + PidMark(::getpid()) + "abcdef",
            base + ".tmp-" + dead + "-abcde",
            base + ".tmp-" + dead + "-abcdefg",
            base + ".tmp-0" + dead + "-abcdef",
            base + ".tmp-abcdef",
            base + "x.tmp-" + dead + "-abcdef",
        };
        for (const QString& name : kept) {
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        }

        const TRun run =
            Complete(output, Fixture->filePath("noise.pvs"), dir.filePath(output.Target));
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        for (const QString& part : left)
            EXPECT_FALSE(QFileInfo::exists(part)) << part.toStdString();
        QStringList all = Parts(dir.path());
        all.sort();
        QStringList expected = kept;
        expected.sort();
        EXPECT_EQ(all, expected);
    }
}

// A small tmpfs mounted on a folder for as long as it lives; without the
// right to mount, nothing is.
class TSmallDisk {
public:
    TSmallDisk(const QString& folder, const char* size) : Folder(folder.toStdString()) {
        const std::string options = std::string("size=") + size;
        Mounted = ::mount("tmpfs", Folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TSmallDisk() {
        if (Mounted)
            ::umount2(Folder.c_str(), MNT_DETACH);
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;
    bool Mounted = false;

private:
    std::string Folder;
};

// Frames that do not all fit keep the old ones, leave none of their own and
// say why in words: on a full tmpfs, else past a file size limit.
TEST_F(OutputSafety, FramesThatDoNotFitLeaveTheOldOnes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TSmallDisk disk(dir.path(), "100k");
    // The demo's first two frames are 25 and 31 kB, the third 35 kB.
    constexpr rlim_t BelowTheThirdFrame = 32'000;
    const std::function<void()> limit =
        disk.Mounted ? std::function<void()>() : FileSizeLimit(BelowTheThirdFrame);
    const char* reason = disk.Mounted ? "No space left on device" : "File too large";
    const auto render = [&](const QString& range, const QString& folder) {
        return RunCli({"render", Fixture->filePath("demo.swf"), "--frames", range, "-o", folder},
                      {.InChild = limit});
    };
    const QString frames = dir.filePath("frames");
    ASSERT_EQ(render("1-2", frames).ExitCode, 0);
    const auto before = Snapshot(dir.path());

    for (const QString& folder : {frames, dir.filePath("new/frames")}) {
        SCOPED_TRACE(folder.toStdString());
        const TRun run = render("1-40", folder);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(
            run.Err.startsWith("parvane-cli: Cannot write \"" + folder.toUtf8() + "/frame-00"))
            << run.Err.toStdString();
        EXPECT_TRUE(run.Err.endsWith(QByteArray(": ") + reason + "\n")) << run.Err.toStdString();
        EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.toStdString();
        EXPECT_EQ(Snapshot(dir.path()), before);
    }
}

TEST_F(OutputSafety, FifoIsWrittenThrough) {
    ExpectOutputsOnto(TPlace::Fifo);
}

TEST_F(OutputSafety, LinkToADeviceIsWrittenThrough) {
    ExpectOutputsOnto(TPlace::DeviceLink);
}

TEST_F(OutputSafety, LinkToAFileStaysALink) {
    ExpectOutputsOnto(TPlace::FileLink);
}

TEST_F(OutputSafety, FolderWhereAFileGoesIsRefused) {
    ExpectOutputsOnto(TPlace::Folder);
}

TEST_F(OutputSafety, StandardOutputByItsProcLink) {
    const TRun run = RunCli({"build", DemoProject, "-o", "/proc/self/fd/1"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.startsWith(MovieSignature));
    EXPECT_TRUE(run.Out.contains("Movie written to /proc/self/fd/1 ("));
}

} // namespace
