#pragma once

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace generator {

// Limits the size of files this process writes while it lives, so that a
// write fails part way as on a full disk (also for root); the limit's
// signal is ignored, so the write returns an error instead.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        Set = getrlimit(RLIMIT_FSIZE, &Saved) == 0;
        rlimit small = Saved;
        small.rlim_cur = bytes;
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        Set = Set && setrlimit(RLIMIT_FSIZE, &small) == 0;
        EXPECT_TRUE(Set) << "the file size limit could not be set";
    }
    ~TFileSizeLimit() {
        if (Set)
            setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, OldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit Saved{};
    void (*OldHandler)(int) = SIG_DFL;
    bool Set = false;
};

} // namespace generator
