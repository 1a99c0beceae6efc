/*
 * Tests that project files round-trip through disk and that failed saves and reads do no harm.
 * WriteProject and ReadProject are checked against the hand-built bytes of ProjectBytes.h.
 * Damaged, missing and folder paths must fail with the file's name in the message. Saves into a
 * missing folder, a read-only folder or past a file size limit must leave the old file and the
 * state as they were. The file also checks which fields count as relative paths, and that a
 * project lock has one holder at a time however its path is spelled.
 */
#include "project/ProjectFile.h"

#include "ProjectBytes.h"
#include "project/ProjectFormat.h"
#include "project/ProjectLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace model;
using namespace project;
using namespace project::testdata;

std::string PathIn(const QTemporaryDir& dir, const char* name) {
    return dir.filePath(name).toStdString();
}

// Fails the calling test through ASSERT if the file cannot be opened or fully written; such an
// ASSERT returns only from this helper.
void WriteBytes(const std::string& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray ReadBytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // EXPECT is used rather than ASSERT because this helper returns a value; a failed open yields
    // empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll();
}

QByteArray AsQByteArray(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

TEST(ProjectFile, SaveAndReopenGiveBackEveryField) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = PathIn(dir, "trip.pvs");

    TShowState saved = SampleState();
    // Set first, so the check below shows that a successful save clears it.
    saved.Modified = true;
    TProjectResult written = WriteProject(saved, path);
    ASSERT_TRUE(written) << written.Message;
    EXPECT_FALSE(saved.Modified);
    EXPECT_EQ(saved.ProjectFileName, path);
    // The file must match SampleBytes byte for byte, which ties the disk writer to the layout
    // checked in the format tests.
    EXPECT_EQ(ReadBytes(path), AsQByteArray(SampleBytes()));

    TShowState opened;
    // A stale slide in the target must be replaced, not appended to, for the slide counts below to
    // match.
    opened.NewSlide();
    TProjectResult read = ReadProject(opened, path);
    ASSERT_TRUE(read) << read.Message;
    EXPECT_FALSE(opened.Modified);
    EXPECT_EQ(opened.ProjectFileName, path);
    EXPECT_EQ(opened.SlideShow, saved.SlideShow);
    ASSERT_EQ(opened.Slides.size(), saved.Slides.size());
    for (size_t i = 0; i < saved.Slides.size(); ++i)
        EXPECT_EQ(*opened.Slides[i], *saved.Slides[i]);
    // Relative paths come back in their stored form and resolve beside the file.
    EXPECT_EQ(opened.Slides[0]->ImageFile, "\\photo1.jpg");
    // The stored leading backslash resolves against the project file's own folder.
    EXPECT_EQ(opened.ResolvePath(opened.Slides[0]->ImageFile), PathIn(dir, "photo1.jpg"));
}

TEST(ProjectFile, SavingReplacesALongerFileWhole) {
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "trip.pvs");
    // 4096 bytes, far longer than the 146-byte default show, so any leftover tail would show up in
    // the comparison.
    WriteBytes(path, QByteArray(4096, 'x'));
    TShowState state;
    ASSERT_TRUE(WriteProject(state, path));
    EXPECT_EQ(ReadBytes(path), AsQByteArray(DefaultShow().Data));
}

TEST(ProjectFile, AFailedReadNamesTheFileAndKeepsItsName) {
    QTemporaryDir dir;
    struct TCase {
        const char* Name;
        std::string Path;
        std::string Message;
    };
    const std::string damaged = PathIn(dir, "damaged.pvs");
    // A count of -1 makes the read fail only after all 142 show bytes have parsed.
    WriteBytes(damaged, AsQByteArray(DefaultShow(-1).Data));
    const std::string missing = PathIn(dir, "missing.pvs");
    const TCase cases[] = {
        {"Damaged", damaged, damaged + ": slide count -1 at offset 142 is invalid"},
        {"Missing", missing, "cannot open " + missing + ": No such file or directory"},
        {"Folder", dir.path().toStdString(), "cannot open " + dir.path().toStdString()},
    };
    for (const TCase& c : cases) {
        TShowState state;
        state.Modified = true;
        TProjectResult result = ReadProject(state, c.Path);
        EXPECT_FALSE(result) << c.Name;
        // Messages are compared by prefix, so trailing detail such as the system's reason is
        // allowed.
        EXPECT_EQ(result.Message.substr(0, c.Message.size()), c.Message) << c.Name;
        // Even a failed read records the path it tried, and it leaves Modified as it was.
        EXPECT_EQ(state.ProjectFileName, c.Path) << c.Name;
        EXPECT_TRUE(state.Modified) << c.Name;
    }
}

// A save that cannot complete must leave the previous file as it was and the
// project state unchanged.
void ExpectFailedSaveKeepsTheOldFile(const std::string& path, const QByteArray& old) {
    TShowState state = SampleState();
    state.Modified = true;
    state.ProjectFileName = "/shows/before.pvs";
    TProjectResult result = WriteProject(state, path);
    EXPECT_FALSE(result);
    EXPECT_NE(result.Message.find(path), std::string::npos) << result.Message;
    EXPECT_TRUE(state.Modified);
    EXPECT_EQ(state.ProjectFileName, "/shows/before.pvs");
    // A null array means there is no old file to compare, as with a missing folder.
    if (!old.isNull()) {
        EXPECT_EQ(ReadBytes(path), old);
    }
}

TEST(ProjectFile, SavingIntoAMissingFolderFails) {
    QTemporaryDir dir;
    ExpectFailedSaveKeepsTheOldFile(PathIn(dir, "no-such-folder/trip.pvs"), QByteArray());
}

TEST(ProjectFile, SavingIntoAReadOnlyFolderKeepsTheOldFile) {
    // Root ignores folder permissions, so for root the save would succeed.
    if (geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not bind root";
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "trip.pvs");
    const QByteArray old = AsQByteArray(DefaultShow().Data);
    WriteBytes(path, old);
    // Read and execute only: the existing file stays readable, but no new entry can be made in the
    // folder.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    ExpectFailedSaveKeepsTheOldFile(path, old);
    // Write permission is restored so the temporary folder can be removed.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A file size limit makes the write fail part way, as a full disk does.
TEST(ProjectFile, AWriteThatFailsPartWayKeepsTheOldFile) {
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "trip.pvs");
    const QByteArray old("old project");
    WriteBytes(path, old);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // 64 bytes is below the size of the sample file, so the write stops part way.
    small.rlim_cur = 64;
    // Ignoring SIGXFSZ makes going over the limit a failed write instead of ending the test
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ExpectFailedSaveKeepsTheOldFile(path, old);
    // The limit and the handler are put back so later writes in this process are not cut short.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"trip.pvs"});
}

TEST(ProjectFile, HasRelativePaths) {
    using TSetter = void (*)(TShowState&);
    // Each setter puts a backslash-led path into one of the five path fields; any one of them
    // alone must make the show count as relative.
    const TSetter places[] = {
        [](TShowState& s) { s.SlideShow.FrameImageFile = "\\f.png"; },
        [](TShowState& s) { s.SlideShow.BackImageFile = "\\b.jpg"; },
        [](TShowState& s) { s.SlideShow.BackSoundFile = "\\m.mp3"; },
        [](TShowState& s) { s.Slides[1]->ImageFile = "\\p.jpg"; },
        [](TShowState& s) { s.Slides[1]->SoundFile = "\\s.wav"; },
    };
    // Builds two slides so Slides[1] exists for the setters; every path field here is either empty
    // or starts with a slash.
    auto absolute = [] {
        TShowState state;
        state.SlideShow.FrameImageFile = "/f.png";
        state.NewSlide().ImageFile = "/a.jpg";
        state.NewSlide().ImageFile = "/b.jpg";
        // Texts are no paths.
        state.Slides[1]->TitleText = "\\not a path";
        // A backslash-led link is text as well, so it must not count as a relative path.
        state.Slides[1]->LinkURL = "\\\\server\\share";
        return state;
    };
    EXPECT_FALSE(HasRelativePaths(absolute()));
    for (size_t i = 0; i < std::size(places); ++i) {
        TShowState state = absolute();
        places[i](state);
        EXPECT_TRUE(HasRelativePaths(state)) << "place " << i;
    }
}

// A project's lock is one whatever the project is called by, is refused with
// a reason while another holds it, and is free once that one lets it go.
TEST(ProjectLock, OneHolderAtATime) {
    QTemporaryDir dir;
    const std::string project = dir.filePath("show.pvs").toStdString();
    // Names the same file through a subfolder and a parent step; the mkpath below makes sub exist
    // before any lock is taken.
    const std::string sameByAnotherName = dir.filePath("./sub/../show.pvs").toStdString();
    QDir(dir.path()).mkpath("sub");
    TProjectResult failure = TProjectResult::Success();
    std::optional<TProjectLock> first =
        TProjectLock::Take(project, std::chrono::milliseconds(0), failure);
    ASSERT_TRUE(first) << failure.Message;

    const auto start = std::chrono::steady_clock::now();
    // The full 200 ms must pass before giving up, as the timing check below confirms.
    EXPECT_FALSE(TProjectLock::Take(sameByAnotherName, std::chrono::milliseconds(200), failure));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200))
        << "it waited";
    EXPECT_NE(failure.Message.find("is being changed by another program"), std::string::npos)
        << failure.Message;
    // Locks are per project, so another file in the same folder is free while the first lock is
    // held.
    EXPECT_TRUE(TProjectLock::Take(dir.filePath("other.pvs").toStdString(),
                                   std::chrono::milliseconds(0), failure))
        << "other projects are free";

    // Destroying the held lock releases it.
    first.reset();
    EXPECT_TRUE(TProjectLock::Take(project, std::chrono::milliseconds(0), failure))
        << failure.Message;
}

} // namespace
