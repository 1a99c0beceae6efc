#pragma once

// Recovery copies: while a show has unsaved changes its window writes a copy
// of it now and then, so a crash or a power cut loses little. Each window
// owns one copy, held by a lock file for as long as the window runs; a copy
// whose lock no running process holds is an orphan that the next window may
// claim and offer to recover.

#include "model/ShowState.h"
#include "project/ProjectResult.h"

#include <memory>
#include <string>
#include <vector>

class QLockFile;

namespace project {

// Copies beside each other in the user's cache folder.
std::string RecoveryFolder();

// A copy holds the name of the project it was made for (empty for a new
// show) and the project bytes. Replaces the file only once the new one is
// complete.
TProjectResult WriteRecoveryFile(const model::TShowState& state, const std::string& fileName);
// Reads a copy into state; the show keeps the project name it was made for.
TProjectResult ReadRecoveryFile(model::TShowState& state, const std::string& fileName);

// The copy of this process's window: the first free slot of the folder,
// locked until the object goes.
class TRecoveryCopy {
public:
    explicit TRecoveryCopy(const std::string& folder);
    ~TRecoveryCopy();
    TRecoveryCopy(const TRecoveryCopy&) = delete;
    TRecoveryCopy& operator=(const TRecoveryCopy&) = delete;

    // Empty when no slot could be locked (a folder we cannot write).
    const std::string& FileName() const { return Name; }
    TProjectResult Write(const model::TShowState& state);
    // Removes the copy; the slot stays ours.
    void Remove();

private:
    std::string Name;
    std::unique_ptr<QLockFile> Lock;
};

// A copy left by a window that is gone, locked for this process until the
// object goes; it stays on disk unless taken or dropped.
class TOrphanedCopy {
public:
    TOrphanedCopy(std::string fileName, std::unique_ptr<QLockFile> lock);
    ~TOrphanedCopy();
    TOrphanedCopy(TOrphanedCopy&&) noexcept;
    TOrphanedCopy& operator=(TOrphanedCopy&&) noexcept;

    const std::string& FileName() const { return Name; }
    TProjectResult Read(model::TShowState& state) const;
    // Deletes the copy and its lock.
    void Remove();

private:
    std::string Name;
    std::unique_ptr<QLockFile> Lock;
};

// Claims every copy of the folder whose window no longer runs, the newest
// first. Stale locks without a copy are cleared on the way.
std::vector<TOrphanedCopy> ClaimOrphanedCopies(const std::string& folder);

} // namespace project
