#pragma once

// An advisory lock on a project for a read-change-write, so that two
// programs changing one project one after the other both land. The lock is a
// file in the user's cache folder named after the project's full path, not
// the project file itself, which each save replaces.

#include "project/ProjectResult.h"

#include <chrono>
#include <optional>
#include <string>

namespace project {

class TProjectLock {
public:
    TProjectLock(TProjectLock&& other) noexcept;
    TProjectLock& operator=(TProjectLock&&) = delete;
    TProjectLock(const TProjectLock&) = delete;
    TProjectLock& operator=(const TProjectLock&) = delete;
    ~TProjectLock();

    // The lock of the project, waiting for another program's up to wait.
    // Nothing, with the reason in failure, when another program kept it that
    // long or the lock cannot be made.
    static std::optional<TProjectLock>
    Take(const std::string& projectFile, std::chrono::milliseconds wait, TProjectResult& failure);

private:
    explicit TProjectLock(int fd) : Fd(fd) {}
    int Fd = -1;
};

// How long a command waits for another program's change of the same project.
inline constexpr std::chrono::milliseconds ProjectLockWait{10000};

} // namespace project
