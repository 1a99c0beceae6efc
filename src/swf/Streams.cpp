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

// What a path that is not a regular file is, for a message.
std::string FileKind(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "a special file";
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
        throw ESWFError(SystemError("Cannot create", FileName), TErrorKind::OutputFile);
    if (::fchmod(Fd, mode & ~CurrentUmask()) != 0) {
        std::string message = SystemError("Cannot set permissions of", FileName);
        ::close(Fd);
        ::unlink(TempName.c_str());
        Fd = -1;
        throw ESWFError(message, TErrorKind::OutputFile);
    }
}

TSafeFileStream::~TSafeFileStream() {
    if (Fd >= 0) {
        ::close(Fd);
        ::unlink(TempName.c_str());
    }
}

void TSafeFileStream::Write(std::span<const uint8_t> bytes) {
    WriteAll(bytes, std::nullopt);
}

void TSafeFileStream::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
    WriteAll(bytes, offset);
}

void TSafeFileStream::WriteAll(std::span<const uint8_t> bytes, std::optional<uint64_t> offset) {
    if (Fd < 0)
        throw ESWFError("Cannot write \"" + FileName + "\": the file is closed",
                        TErrorKind::OutputFile);
    size_t done = 0;
    while (done < bytes.size()) {
        const uint8_t* p = bytes.data() + done;
        const size_t left = bytes.size() - done;
        ssize_t n = offset ? ::pwrite(Fd, p, left, off_t(*offset + done)) : ::write(Fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            throw ESWFError(SystemError("Cannot write", FileName), TErrorKind::OutputFile);
        }
        done += static_cast<size_t>(n);
    }
    if (!offset)
        FPosition += bytes.size();
}

void TSafeFileStream::Commit() {
    if (Fd < 0)
        throw ESWFError("Cannot write \"" + FileName + "\": the file is closed",
                        TErrorKind::OutputFile);
    if (::fsync(Fd) != 0)
        throw ESWFError(SystemError("Cannot write", FileName), TErrorKind::OutputFile);
    int fd = Fd;
    Fd = -1;
    if (::close(fd) != 0) {
        std::string message = SystemError("Cannot write", FileName);
        ::unlink(TempName.c_str());
        throw ESWFError(message, TErrorKind::OutputFile);
    }
    if (::rename(TempName.c_str(), FileName.c_str()) != 0) {
        std::string message = SystemError("Cannot replace", FileName);
        ::unlink(TempName.c_str());
        throw ESWFError(message, TErrorKind::OutputFile);
    }
}

TInputFile::TInputFile(const std::string& fileName) : FileName(fileName) {
    FileFd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (FileFd < 0)
        throw ESWFError(SystemError("Cannot open", fileName), TErrorKind::InputFile);
    struct stat st {};
    if (::fstat(FileFd, &st) != 0) {
        std::string message = SystemError("Cannot read", fileName);
        ::close(FileFd);
        throw ESWFError(message, TErrorKind::InputFile);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(FileFd);
        throw ESWFError("\"" + fileName + "\" is " + FileKind(st.st_mode) + ", not a regular file",
                        TErrorKind::InputFile);
    }
    FileSize = static_cast<uint64_t>(st.st_size);
}

TInputFile::~TInputFile() {
    ::close(FileFd);
}

std::optional<size_t> ReadFully(int fd, std::span<uint8_t> bytes, std::optional<uint64_t> offset) {
    size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t n =
            offset ? ::pread(fd, bytes.data() + have, bytes.size() - have, off_t(*offset + have))
                   : ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        have += static_cast<size_t>(n);
    }
    return have;
}

size_t TInputFile::Read(std::span<uint8_t> bytes) const {
    const std::optional<size_t> have = ReadFully(FileFd, bytes, std::nullopt);
    if (!have)
        throw ESWFError(SystemError("Cannot read", FileName), TErrorKind::InputFile);
    return *have;
}

size_t TInputFile::ReadAt(uint64_t offset, std::span<uint8_t> bytes) const {
    const std::optional<size_t> have = ReadFully(FileFd, bytes, offset);
    if (!have)
        throw ESWFError(SystemError("Cannot read", FileName), TErrorKind::InputFile);
    return *have;
}

std::vector<uint8_t> ReadWholeFile(const std::string& fileName, size_t maxSize) {
    std::vector<uint8_t> data;
    ReadWholeFile(fileName, maxSize, data);
    return data;
}

void ReadWholeFile(const std::string& fileName, size_t maxSize, std::vector<uint8_t>& data) {
    const TInputFile file(fileName);
    if (file.Size() > maxSize)
        throw ESWFError("\"" + fileName + "\" is too large: " + std::to_string(file.Size()) +
                            " bytes, more than " + std::to_string(maxSize),
                        TErrorKind::Limit);
    // A file that grows while it is read is read as it was when opened.
    data.resize(static_cast<size_t>(file.Size()));
    data.resize(file.Read(data));
}

} // namespace swf
