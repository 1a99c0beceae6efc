/*
 * Takes an exclusive flock on a per-project lock file in the cache folder, retrying without
 * blocking until the lock is free or the wait ends. The lock file is named after a hash of the
 * project's resolved path. The returned object owns the descriptor and gives the lock up by
 * closing it; a move hands the descriptor over, so only one object closes it.
 */
#include "project/ProjectLock.h"

#include "project/ProgramFolders.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sstream>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace project {

namespace {

constexpr std::chrono::milliseconds RetryEvery{50};
constexpr const char* LockFolderName = "locks";

// The lock file of a project: the same for every way of naming it.
std::string LockFileOf(const std::string& projectFile) {
    std::error_code error;
    // weakly_canonical resolves dot segments and links in the part of the path that exists, so
    // other spellings of one project's path give the same name; if it fails, the plain absolute
    // path is used.
    std::filesystem::path path = std::filesystem::weakly_canonical(projectFile, error);
    if (error)
        path = std::filesystem::absolute(projectFile, error);
    std::ostringstream name;
    name << std::hex << std::hash<std::string>{}(path.string()) << ".lock";
    return (std::filesystem::path(CacheFolder()) / LockFolderName / name.str()).string();
}

} // namespace

TProjectLock::TProjectLock(TProjectLock&& other) noexcept : Fd(other.Fd) {
    // -1 leaves the moved-from object owning nothing, so its destructor closes nothing.
    other.Fd = -1;
}

TProjectLock::~TProjectLock() {
    // Closing the file lets the lock go.
    if (Fd >= 0)
        ::close(Fd);
}

std::optional<TProjectLock> TProjectLock::Take(const std::string& projectFile,
                                               std::chrono::milliseconds wait,
                                               TProjectResult& failure) {
    const std::string lockFile = LockFileOf(projectFile);
    std::error_code error;
    // An error here is not reported; the open below then fails and names the lock file.
    std::filesystem::create_directories(std::filesystem::path(lockFile).parent_path(), error);
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        failure = TProjectResult::Failure("cannot lock " + projectFile + ": " + lockFile + ": " +
                                          std::strerror(errno));
        return std::nullopt;
    }
    // Wrapped before the wait, so each failing return below closes the descriptor.
    TProjectLock lock(fd);
    const auto until = std::chrono::steady_clock::now() + wait;
    // EWOULDBLOCK means another holder and EINTR an interrupted call; both are retried every 50
    // ms, about 200 tries for a wait of 10 seconds.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            failure =
                TProjectResult::Failure("cannot lock " + projectFile + ": " + std::strerror(errno));
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= until) {
            failure = TProjectResult::Failure(projectFile +
                                              " is being changed by another program; try again "
                                              "when it has finished");
            return std::nullopt;
        }
        std::this_thread::sleep_for(RetryEvery);
    }
    return lock;
}

} // namespace project
