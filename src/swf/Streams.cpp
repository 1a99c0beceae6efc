/*
 * Output and input files over POSIX descriptors. TSafeFileStream normally writes a part file made
 * from the target's name, and Commit fsyncs, closes and renames it over the target; without
 * Commit, the destructor removes the part, so the target changes only after a full write. Devices,
 * FIFOs, and regular files reached through a link that cannot be resolved back are written
 * "through" instead. Their bytes collect in an unnamed O_TMPFILE, and Commit copies them into the
 * opened path. TInputFile opens only regular files and reads them with ReadFully, and
 * ReadWholeFile reads one under a size limit.
 */
#include "Streams.h"

#include "SWFError.h"
#include "TempParts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace swf {

namespace {

namespace fs = std::filesystem;

// Links followed for an output that does not exist yet, as many as the
// kernel follows itself.
constexpr int MaxLinkHops = 40;
// The piece copied at once through a device or FIFO.
constexpr size_t ThroughBufferSize = size_t(1) << 20;
// Used when TMPDIR is unset or empty.
constexpr const char* DefaultTempFolder = "/tmp";
constexpr mode_t UnnamedFileMode = 0600;
// Names an open file of this process by its descriptor.
constexpr std::string_view OwnDescriptorFolder = "/proc/self/fd/";

// Reads errno when called, so it has to be called before anything else can change errno.
std::string SystemError(const std::string& what, const std::string& fileName) {
    return what + " \"" + fileName + "\": " + std::strerror(errno);
}

// What a path is, for a message.
std::string FileKind(mode_t mode) {
    if (S_ISREG(mode))
        return "a file";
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
    // The constructor applies this like open would: a mode of 0666 with mask 022 becomes 0644.
    return mask;
}

// All of bytes into fd, at offset or at the file position; false with errno
// set when they cannot all be written.
bool WriteFully(int fd, std::span<const uint8_t> bytes, std::optional<uint64_t> offset) {
    size_t done = 0;
    while (done < bytes.size()) {
        const uint8_t* p = bytes.data() + done;
        const size_t left = bytes.size() - done;
        // pwrite goes to offset + done, so each retry continues where the last write stopped
        // without moving the file position; write advances the position instead.
        ssize_t n = offset ? ::pwrite(fd, p, left, off_t(*offset + done)) : ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes is reported as ENOSPC so that the caller's message has a
            // reason.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The file a chain of links ends at, for an output that does not exist yet.
std::string FollowLinks(const std::string& fileName) {
    fs::path path(fileName);
    // Stops at a path that is not a link, at a link that cannot be read, or after MaxLinkHops. A
    // relative target resolves against the link's folder: "out/a.swf" pointing to "b.swf" gives
    // "out/b.swf".
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            break;
        const fs::path next = fs::read_symlink(path, error);
        if (error)
            break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path.string();
}

// The file the output's path names, known to be regular: the file a link
// names, so that the link stays; nothing when it cannot be named, as for
// /proc/self/fd/1, which must be written through.
std::optional<std::string> LinkedFile(const std::string& fileName, const struct stat& file) {
    struct stat link {};
    // A path that is not a link is used as it is.
    if (::lstat(fileName.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return fileName;
    std::error_code error;
    const fs::path real = fs::canonical(fileName, error);
    struct stat named {};
    // The canonical path is used only if it is the same device and inode as the file that was
    // opened. Renaming onto it replaces the linked file while the link itself stays.
    if (error || ::stat(real.c_str(), &named) != 0 || named.st_dev != file.st_dev ||
        named.st_ino != file.st_ino)
        return std::nullopt;
    return real.string();
}

// A file without a name in the temporary folder: it goes with the process.
int OpenUnnamedFile(const std::string& fileName) {
    const char* variable = std::getenv("TMPDIR");
    const std::string folder =
        variable != nullptr && *variable != '\0' ? variable : DefaultTempFolder;
    // A folder whose filesystem cannot make such a file ends the constructor with an OutputFile
    // error that names the folder.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, UnnamedFileMode);
    if (fd < 0)
        throw ESWFError("Cannot write \"" + fileName + "\": no file for its bytes in \"" + folder +
                            "\": " + std::strerror(errno),
                        TErrorKind::OutputFile);
    return fd;
}

} // namespace

std::optional<std::string> OutputPathProblem(const std::string& path, bool folder) {
    // Such a name is a folder's whether or not one is there yet.
    const std::string name = std::filesystem::path(path).filename().string();
    // A trailing slash gives an empty name, reported as "/": "out/" is refused as a file.
    if (!folder && !path.empty() && (name.empty() || name == "." || name == ".."))
        return "its name ends in \"" + (name.empty() ? std::string("/") : name) +
               "\", which names a folder, not a file";
    struct stat st {};
    // A missing path is made; other failures are told when it is written.
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    // In folder mode, only an existing directory passes.
    if (folder)
        return S_ISDIR(st.st_mode)
                   ? std::nullopt
                   : std::optional("it is " + FileKind(st.st_mode) + ", not a folder");
    // Regular files, character devices and FIFOs are accepted; sockets, folders, block devices and
    // other kinds are refused.
    if (S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))
        return std::nullopt;
    return "it is " + FileKind(st.st_mode) + ", not a file";
}

// The order matters: the path is checked first, then the write-through case and Target are
// settled, and only then is a descriptor opened.
TSafeFileStream::TSafeFileStream(std::string fileName, unsigned mode)
    : FileName(std::move(fileName)), Target(FileName) {
    if (const std::optional<std::string> problem = OutputPathProblem(FileName))
        throw ESWFError("Cannot write \"" + FileName + "\": " + *problem, TErrorKind::OutputFile);
    struct stat st {};
    if (::stat(FileName.c_str(), &st) == 0) {
        const std::optional<std::string> file =
            S_ISREG(st.st_mode) ? LinkedFile(FileName, st) : std::nullopt;
        // A non-regular output, or a regular one that LinkedFile cannot name, is written through.
        Through = !file;
        Target = file.value_or(FileName);
    } else {
        // A missing output is created where its chain of links ends, so that the links stay.
        Target = FollowLinks(FileName);
    }
    if (Through) {
        Fd = OpenUnnamedFile(FileName);
        // The name only labels the descriptor; since Through is set, it is never unlinked.
        TempName = std::string(OwnDescriptorFolder) + std::to_string(Fd);
        return;
    }
    RemoveStaleParts(Target);
    TempName = PartTemplate(Target);
    // mkostemp fills in TempName in place, so from here TempName holds the created file's name.
    Fd = ::mkostemp(TempName.data(), O_CLOEXEC);
    if (Fd < 0)
        throw ESWFError(SystemError("Cannot create", FileName), TErrorKind::OutputFile);
    // mkostemp creates the file as 0600, so the requested mode, less the umask, is set explicitly;
    // on failure Fail closes and unlinks the part.
    if (::fchmod(Fd, mode & ~CurrentUmask()) != 0)
        Fail("Cannot set permissions of");
}

TSafeFileStream::~TSafeFileStream() {
    // After Commit or Fail, Fd is -1 and there is nothing to clean up; otherwise an uncommitted
    // part file is removed.
    if (Fd < 0)
        return;
    ::close(Fd);
    if (!Through)
        ::unlink(TempName.c_str());
}

void TSafeFileStream::Fail(const std::string& what) {
    // The message is built first, because close and unlink can change errno.
    const std::string message = SystemError(what, FileName);
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
    if (!Through)
        ::unlink(TempName.c_str());
    throw ESWFError(message, TErrorKind::OutputFile);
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
    if (!WriteFully(Fd, bytes, offset))
        throw ESWFError(SystemError("Cannot write", FileName), TErrorKind::OutputFile);
    // FPosition counts only sequential writes; WriteAt uses pwrite and leaves the position alone.
    if (!offset)
        FPosition += bytes.size();
}

void TSafeFileStream::WriteThrough() {
    struct stat st {};
    // The size to copy is the unnamed file's size; pieces are read at explicit offsets, so that
    // file's own position does not matter.
    if (::fstat(Fd, &st) != 0)
        Fail("Cannot write");
    // Never created: a device or FIFO that went meanwhile is not replaced.
    const int out = ::open(FileName.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (out < 0)
        Fail("Cannot open");
    std::vector<uint8_t> buffer(ThroughBufferSize);
    bool written = true;
    // The loop stops at the first failure. A short read also counts as a failure, because the
    // unnamed file no longer has the bytes fstat reported.
    for (uint64_t offset = 0; written && offset < uint64_t(st.st_size);) {
        const size_t want =
            size_t(std::min<uint64_t>(buffer.size(), uint64_t(st.st_size) - offset));
        const std::optional<size_t> have = ReadFully(Fd, std::span(buffer).first(want), offset);
        written =
            have && *have == want && WriteFully(out, std::span(buffer).first(want), std::nullopt);
        offset += want;
    }
    // errno from the copy is saved before close(out) can overwrite it, and restored so that the
    // message reports the copy's error.
    const int error = errno;
    if (::close(out) != 0 || !written) {
        if (!written)
            errno = error;
        Fail("Cannot write");
    }
    ::close(Fd);
    Fd = -1;
}

void TSafeFileStream::Commit() {
    if (Fd < 0)
        throw ESWFError("Cannot write \"" + FileName + "\": the file is closed",
                        TErrorKind::OutputFile);
    if (Through) {
        WriteThrough();
        return;
    }
    // fsync puts the bytes on disk before the name switches, so a crash cannot leave an empty
    // target behind the rename.
    if (::fsync(Fd) != 0)
        Fail("Cannot write");
    const int fd = Fd;
    // Fd is cleared before close, so neither the destructor nor Fail closes it again; this path
    // therefore unlinks the part itself.
    Fd = -1;
    if (::close(fd) != 0) {
        std::string message = SystemError("Cannot write", FileName);
        ::unlink(TempName.c_str());
        throw ESWFError(message, TErrorKind::OutputFile);
    }
    // rename replaces Target in one step; on failure the target is left untouched and the part is
    // removed.
    if (::rename(TempName.c_str(), Target.c_str()) != 0) {
        std::string message = SystemError("Cannot replace", FileName);
        ::unlink(TempName.c_str());
        throw ESWFError(message, TErrorKind::OutputFile);
    }
}

TInputFile::TInputFile(const std::string& fileName) : FileName(fileName) {
    // O_NONBLOCK keeps the open of a FIFO from blocking before the regular-file check below
    // rejects it.
    FileFd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (FileFd < 0)
        throw ESWFError(SystemError("Cannot open", fileName), TErrorKind::InputFile);
    struct stat st {};
    if (::fstat(FileFd, &st) != 0) {
        // A throwing constructor does not run the destructor, so each failure path closes FileFd
        // itself.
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

// The count falls short only at end of file, and an error gives nullopt. Example: a 10-byte file
// read into 16 bytes gives 10, and an empty span gives 0 without a system call.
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
    // Reads at and advances the descriptor's file position; ReadAt leaves the position and reads
    // at the given offset.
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
    // The limit is checked against the opened size before any memory is allocated.
    if (file.Size() > maxSize)
        throw ESWFError("\"" + fileName + "\" is too large: " + std::to_string(file.Size()) +
                            " bytes, more than " + std::to_string(maxSize),
                        TErrorKind::Limit);
    // A file that grows while it is read is read as it was when opened.
    data.resize(static_cast<size_t>(file.Size()));
    // Shrinking to the count actually read means that a file which shrank after opening gives a
    // shorter vector.
    data.resize(file.Read(data));
}

} // namespace swf
