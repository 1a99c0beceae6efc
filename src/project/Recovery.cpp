/*
 * Writes and reads recovery copies, each of which is an eight-byte signature, then a four-byte
 * little-endian name length, then the project name, then the bytes from WriteProjectData.
 * TRecoveryCopy makes a copy with a unique name in the folder and holds a QLockFile beside it
 * while it lives. ClaimOrphanedCopies finds copies whose lock no running process holds, locks them
 * and returns them newest first as TOrphanedCopy objects, which can read or delete them. Holding
 * the lock is what tells a running window's copy from an orphan.
 */
#include "project/Recovery.h"

#include "project/ProgramFolders.h"
#include "project/ProjectFile.h"
#include "project/ProjectFormat.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QUuid>
#include <algorithm>
#include <cstring>
#include <set>

namespace project {

namespace {

constexpr std::string_view RecoveryFolderName = "recovery";
constexpr char Magic[] = {'P', 'V', 'R', 'E', 'C', 'O', 'V', '1'};
constexpr size_t NameLengthSize = 4;
constexpr size_t HeaderSize = sizeof(Magic) + NameLengthSize;
// A project name is a path; longer ones are damage, not names.
constexpr size_t MaxNameLength = 64 * 1024;
// The largest copy accepted is the 12-byte header, plus the longest name, plus the largest
// project.
constexpr size_t MaxRecoveryFileSize = HeaderSize + MaxNameLength + MaxProjectFileSize;
const QString CopyPrefix = QStringLiteral("recovery-");
const QString CopySuffix = QStringLiteral(".pvr");
const QString LockSuffix = QStringLiteral(".lock");

QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}

// Held until released; a lock whose process is gone counts as free, however
// old it is.
std::unique_ptr<QLockFile> TryLock(const QString& copyName) {
    auto lock = std::make_unique<QLockFile>(copyName + LockSuffix);
    lock->setStaleLockTime(0);
    // A zero timeout returns at once: a lock held by a running process gives nullptr instead of a
    // wait.
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

} // namespace

std::string RecoveryFolder() {
    return CacheFolder() + '/' + std::string(RecoveryFolderName);
}

TProjectResult WriteRecoveryFile(const model::TShowState& state, const std::string& fileName) {
    const std::string& name = state.ProjectFileName;
    // Checked before the header is built, so the length always fits its four-byte word.
    if (name.size() > MaxNameLength)
        return TProjectResult::Failure(fileName + ": the project's name is too long");
    std::vector<uint8_t> data(Magic, Magic + sizeof(Magic));
    const auto length = uint32_t(name.size());
    for (size_t i = 0; i < NameLengthSize; ++i)
        data.push_back(uint8_t(length >> (8 * i)));
    data.insert(data.end(), name.begin(), name.end());
    std::vector<uint8_t> project;
    // On failure, nothing is written and the message is prefixed with the copy's name.
    if (auto encoded = WriteProjectData(state, project); !encoded)
        return TProjectResult::Failure(fileName + ": " + encoded.Message);
    data.insert(data.end(), project.begin(), project.end());
    return WriteWholeFile(fileName, data);
}

TProjectResult ReadRecoveryFile(model::TShowState& state, const std::string& fileName) {
    std::vector<uint8_t> data;
    if (auto read = ReadWholeFile(fileName, "recovery copy", MaxRecoveryFileSize, data); !read)
        return read;
    // The size check comes first, so the subtraction below cannot wrap.
    if (data.size() < HeaderSize || std::memcmp(data.data(), Magic, sizeof(Magic)) != 0)
        return TProjectResult::Failure(fileName + ": not a recovery copy");
    uint32_t length = 0;
    for (size_t i = 0; i < NameLengthSize; ++i)
        length |= uint32_t(data[sizeof(Magic) + i]) << (8 * i);
    // For example, a 20-byte file that declares a 10-byte name fails, because only 8 bytes follow
    // the header.
    if (length > MaxNameLength || length > data.size() - HeaderSize)
        return TProjectResult::Failure(fileName + ": the project's name runs past the end");
    const auto nameStart = data.begin() + HeaderSize;
    const std::string name(nameStart, nameStart + length);
    // The project bytes start right after the name. ReadProjectData leaves ProjectFileName alone,
    // so a failed read keeps the old name.
    if (auto read = ReadProjectData(state, std::span(data).subspan(HeaderSize + length)); !read)
        return TProjectResult::Failure(fileName + ": " + read.Message);
    // Relative paths resolve against the project's folder, as before the crash.
    state.ProjectFileName = name;
    return TProjectResult::Success();
}

TRecoveryCopy::TRecoveryCopy(const std::string& folder) {
    // If the folder cannot be made, Name stays empty and Write reports the failure.
    if (!EnsureFolder(folder))
        return;
    // The process id says whose copy it is; the random part keeps two
    // windows of one process apart.
    const QString name =
        QDir(ToQt(folder))
            .filePath(CopyPrefix + QString::number(QCoreApplication::applicationPid()) + '-' +
                      QUuid::createUuid().toString(QUuid::Id128) + CopySuffix);
    // Name is set only while the lock is held, so Write never writes a copy this object has not
    // locked.
    Lock = TryLock(name);
    if (Lock)
        Name = name.toStdString();
}

TRecoveryCopy::~TRecoveryCopy() {
    // Only a crash leaves the copy behind.
    Remove();
}

TProjectResult TRecoveryCopy::Write(const model::TShowState& state) {
    if (Name.empty())
        return TProjectResult::Failure("no recovery copy could be made in " + RecoveryFolder());
    return WriteRecoveryFile(state, Name);
}

void TRecoveryCopy::Remove() {
    if (!Name.empty())
        QFile::remove(ToQt(Name));
}

TOrphanedCopy::TOrphanedCopy(std::string fileName, std::unique_ptr<QLockFile> lock)
    : Name(std::move(fileName)), Lock(std::move(lock)) {}

TOrphanedCopy::~TOrphanedCopy() = default;
TOrphanedCopy::TOrphanedCopy(TOrphanedCopy&&) noexcept = default;
TOrphanedCopy& TOrphanedCopy::operator=(TOrphanedCopy&&) noexcept = default;

TProjectResult TOrphanedCopy::Read(model::TShowState& state) const {
    return ReadRecoveryFile(state, Name);
}

void TOrphanedCopy::Remove() {
    // unlock also deletes the lock file, so the copy and its lock go together; the null check
    // covers a moved-from object.
    QFile::remove(ToQt(Name));
    if (Lock)
        Lock->unlock();
}

std::vector<TOrphanedCopy> ClaimOrphanedCopies(const std::string& folder) {
    const QDir dir(ToQt(folder));
    // A copy, its lock, or both, by the copy's name.
    std::set<QString> names;
    // Both patterns are listed so that a lock without its copy is found too. Stripping the lock
    // suffix and keeping the names in a set merges each copy with its lock.
    for (const QFileInfo& entry : dir.entryInfoList(
             {CopyPrefix + '*' + CopySuffix, CopyPrefix + '*' + CopySuffix + LockSuffix},
             QDir::Files)) {
        QString copy = entry.filePath();
        if (copy.endsWith(LockSuffix))
            copy.chop(LockSuffix.size());
        names.insert(copy);
    }
    std::vector<std::pair<QDateTime, TOrphanedCopy>> claimed;
    for (const QString& copy : names) {
        // A failed try means a running process holds the copy, so it is left alone.
        std::unique_ptr<QLockFile> lock = TryLock(copy);
        if (!lock)
            continue;
        const QFileInfo info(copy);
        // A window that died before its first copy leaves only its lock.
        if (!info.exists()) {
            // unlock deletes the leftover lock file.
            lock->unlock();
            continue;
        }
        claimed.emplace_back(info.lastModified(),
                             TOrphanedCopy(copy.toStdString(), std::move(lock)));
    }
    // Newest modification time first; stable_sort keeps the set's name order among equal times.
    std::stable_sort(claimed.begin(), claimed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<TOrphanedCopy> copies;
    for (auto& entry : claimed)
        copies.push_back(std::move(entry.second));
    return copies;
}

} // namespace project
