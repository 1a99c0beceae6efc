#include "Streams.h"

#include "SWFError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace swf {

namespace {

std::string SystemError(const std::string& what, const std::string& fileName) {
    return what + " \"" + fileName + "\": " + std::strerror(errno);
}

unsigned CurrentUmask() {
    // umask can only be read by setting it; put it straight back.
    mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

} // namespace

TSafeFileStream::TSafeFileStream(std::string fileName, unsigned mode)
    : FileName(std::move(fileName)) {
    TempName = FileName + ".tmp-XXXXXX";
    Fd = ::mkstemp(TempName.data());
    if (Fd < 0)
        throw ESWFError(SystemError("Cannot create", FileName));
    if (::fchmod(Fd, mode & ~CurrentUmask()) != 0) {
        std::string message = SystemError("Cannot set permissions of", FileName);
        ::close(Fd);
        ::unlink(TempName.c_str());
        Fd = -1;
        throw ESWFError(message);
    }
}

TSafeFileStream::~TSafeFileStream() {
    if (Fd >= 0) {
        ::close(Fd);
        ::unlink(TempName.c_str());
    }
}

void TSafeFileStream::Write(std::span<const uint8_t> bytes) {
    if (Fd < 0)
        throw ESWFError("Cannot write \"" + FileName + "\": the file is closed");
    const uint8_t* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(Fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            throw ESWFError(SystemError("Cannot write", FileName));
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void TSafeFileStream::Commit() {
    if (Fd < 0)
        throw ESWFError("Cannot write \"" + FileName + "\": the file is closed");
    if (::fsync(Fd) != 0)
        throw ESWFError(SystemError("Cannot write", FileName));
    int fd = Fd;
    Fd = -1;
    if (::close(fd) != 0) {
        std::string message = SystemError("Cannot write", FileName);
        ::unlink(TempName.c_str());
        throw ESWFError(message);
    }
    if (::rename(TempName.c_str(), FileName.c_str()) != 0) {
        std::string message = SystemError("Cannot replace", FileName);
        ::unlink(TempName.c_str());
        throw ESWFError(message);
    }
}

std::vector<uint8_t> ReadWholeFile(const std::string& fileName, size_t maxSize) {
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ESWFError(SystemError("Cannot open", fileName));
    std::vector<uint8_t> data;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<uint64_t>(st.st_size) <= maxSize)
        data.reserve(static_cast<size_t>(st.st_size));
    uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            std::string message = SystemError("Cannot read", fileName);
            ::close(fd);
            throw ESWFError(message);
        }
        if (n == 0)
            break;
        if (data.size() + static_cast<size_t>(n) > maxSize) {
            ::close(fd);
            throw ESWFError("\"" + fileName + "\" is too large");
        }
        data.insert(data.end(), buffer, buffer + n);
    }
    ::close(fd);
    return data;
}

} // namespace swf
