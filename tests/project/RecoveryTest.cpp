// Recovery copies: what a copy holds, how a damaged one is refused, and which
// copies a new window may claim.
#include "project/Recovery.h"

#include "ProjectBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace project;

// Unlike the format tests, this also compares ProjectFileName, because a recovery copy stores the
// project's name.
void ExpectSameShow(const model::TShowState& a, const model::TShowState& b) {
    EXPECT_EQ(a.SlideShow, b.SlideShow);
    ASSERT_EQ(a.Slides.size(), b.Slides.size());
    for (size_t i = 0; i < a.Slides.size(); ++i)
        EXPECT_EQ(*a.Slides[i], *b.Slides[i]) << "slide " << i;
    EXPECT_EQ(a.ProjectFileName, b.ProjectFileName);
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty instead of failing the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST(Recovery, ACopyGivesBackTheShowAndItsProjectName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Covers both a named project and an unnamed one; the empty name must round-trip too.
    for (const std::string name : {"/home/ann/trip.pvs", ""}) {
        SCOPED_TRACE(name);
        model::TShowState show = testdata::SampleState();
        show.ProjectFileName = name;
        const std::string path = dir.filePath("copy.pvr").toStdString();
        const TProjectResult written = WriteRecoveryFile(show, path);
        ASSERT_TRUE(written) << written.Message;
        model::TShowState read;
        read.Reset();
        const TProjectResult result = ReadRecoveryFile(read, path);
        ASSERT_TRUE(result) << result.Message;
        ExpectSameShow(read, show);
    }
}

TEST(Recovery, ADamagedCopyIsRefusedWithItsReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath("good.pvr");
    model::TShowState show = testdata::SampleState();
    show.ProjectFileName = "/a/b.pvs";
    ASSERT_TRUE(WriteRecoveryFile(show, good.toStdString()));
    const QByteArray bytes = ReadBytes(good);
    // Each case starts from a copy of the good file's bytes and damages them one way.
    QByteArray longName = bytes;
    longName[11] = char(0x7F); // the name's length runs past the end
    QByteArray project = bytes;
    // Dropping the last 10 bytes cuts the project data, so the failure comes from the project
    // reader with its offset.
    project.chop(10);
    // The "a project file" case drops 12 leading bytes plus 8 more, the length of "/a/b.pvs", so
    // what is left is bare project data; every case must fail with its reason somewhere in the
    // message.
    const struct {
        const char* Name;
        QByteArray Bytes;
        const char* Reason;
    } cases[] = {
        {"empty", {}, "not a recovery copy"},
        {"header cut short", bytes.left(6), "not a recovery copy"},
        {"a project file", bytes.mid(12 + 8), "not a recovery copy"},
        {"name past the end", longName, "name runs past the end"},
        {"project cut short", project, "at offset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = dir.filePath("damaged.pvr");
        WriteBytes(path, c.Bytes);
        model::TShowState read;
        read.Reset();
        const TProjectResult result = ReadRecoveryFile(read, path.toStdString());
        EXPECT_FALSE(result);
        EXPECT_NE(result.Message.find(c.Reason), std::string::npos) << result.Message;
        // rfind at position 0 is a prefix check: the message must begin with the file's path.
        EXPECT_EQ(result.Message.rfind(path.toStdString(), 0), 0u) << "names the file";
    }
}

// Every copy whose window is gone may be claimed once; a running window's
// copy never.
TEST(Recovery, OnlyCopiesOfWindowsThatAreGoneAreClaimed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    model::TShowState show = testdata::SampleState();

    // A running window's copy, locked by this process.
    TRecoveryCopy running(folder);
    // The copy must have a file name in the folder before anything is written.
    ASSERT_FALSE(running.FileName().empty());
    ASSERT_TRUE(running.Write(show));
    // Two copies of windows that crashed: one left its lock naming a process
    // that does not run, one has none.
    const QString older = dir.filePath("recovery-1-a.pvr");
    const QString newer = dir.filePath("recovery-1-b.pvr");
    // Written directly with no live holder, these two copies stand in for windows that have gone.
    ASSERT_TRUE(WriteRecoveryFile(show, older.toStdString()));
    ASSERT_TRUE(WriteRecoveryFile(show, newer.toStdString()));
    {
        QFile file(older);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Backdated 60 seconds so the newest-first order cannot depend on timing.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                     QFileDevice::FileModificationTime));
    }
    const QByteArray deadLock =
        "2147483000\nparvane\n" + QSysInfo::machineHostName().toUtf8() + '\n';
    WriteBytes(newer + ".lock", deadLock);
    // A lock left without a copy is cleared.
    WriteBytes(dir.filePath("recovery-1-c.pvr.lock"), deadLock);

    // Claims the older and newer copies but not the running one, whose lock this process holds.
    std::vector<TOrphanedCopy> claimed = ClaimOrphanedCopies(folder);
    ASSERT_EQ(claimed.size(), 2u);
    EXPECT_EQ(claimed[0].FileName(), newer.toStdString()) << "the newest first";
    EXPECT_EQ(claimed[1].FileName(), older.toStdString());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("recovery-1-c.pvr.lock")));
    // A second claim finds nothing while the first claims are still held.
    EXPECT_TRUE(ClaimOrphanedCopies(folder).empty()) << "claimed copies stay ours";

    // Remove deletes both the copy and its lock file.
    claimed[0].Remove();
    EXPECT_FALSE(QFileInfo::exists(newer));
    EXPECT_FALSE(QFileInfo::exists(newer + ".lock"));
    // Clearing the vector lets the older copy go without deleting it.
    claimed.clear();
    // Let go without being taken, the older copy is there for the next window.
    claimed = ClaimOrphanedCopies(folder);
    ASSERT_EQ(claimed.size(), 1u);
    EXPECT_EQ(claimed[0].FileName(), older.toStdString());

    // A window that closes takes its copy with it.
    const QString own = QString::fromStdString(running.FileName());
    EXPECT_TRUE(QFileInfo::exists(own));
    {
        // Destroyed at the end of this block, and the listing below shows that its file goes with
        // it.
        TRecoveryCopy second(folder);
        EXPECT_NE(second.FileName(), running.FileName()) << "two windows of one process";
        ASSERT_TRUE(second.Write(show));
    }
    running.Remove();
    EXPECT_FALSE(QFileInfo::exists(own));
    // Only the released older copy remains; the copies of both running windows are gone.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.pvr"}, QDir::Files),
              QStringList{QFileInfo(older).fileName()});
}

} // namespace
