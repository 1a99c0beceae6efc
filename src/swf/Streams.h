#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace swf {

// What a run of bytes written is, for a sink that compresses them.
enum class TPayloadKind : uint8_t {
    Plain,    // tags and anything else: compressed at the default level
    Coded,    // entropy-coded data (JPEG, MP3), which a fast level still trims
    Deflated, // zlib-packed data (lossless pixels), stored as it is
};

// A byte sink. Writers throw ESWFError when the bytes cannot be stored.
class TStream {
public:
    virtual ~TStream() = default;
    virtual void Write(std::span<const uint8_t> bytes) = 0;
    void Write(const void* data, size_t count) {
        Write(std::span<const uint8_t>(static_cast<const uint8_t*>(data), count));
    }
    // Tells a compressing sink what the bytes that follow are, until the
    // next call, so that it spends no effort on what is compressed already.
    // Other sinks ignore it.
    virtual void SetPayloadKind(TPayloadKind kind) { (void)kind; }
};

// Marks the payload of one tag while it is written.
class TPackedPayload {
public:
    TPackedPayload(TStream& stream, TPayloadKind kind) : Stream(stream) {
        Stream.SetPayloadKind(kind);
    }
    // A sink that fails here has failed for good and says so at its next
    // write or at its end, so the error is not lost.
    ~TPackedPayload() {
        try {
            Stream.SetPayloadKind(TPayloadKind::Plain);
        } catch (...) {
        }
    }
    TPackedPayload(const TPackedPayload&) = delete;
    TPackedPayload& operator=(const TPackedPayload&) = delete;

private:
    TStream& Stream;
};

class TMemoryStream final : public TStream {
public:
    using TStream::Write;
    void Write(std::span<const uint8_t> bytes) override {
        Data.insert(Data.end(), bytes.begin(), bytes.end());
    }
    // Keeps where each kind of payload begins, for the compressor that
    // takes the bytes later.
    void SetPayloadKind(TPayloadKind kind) override {
        const TPayloadKind current = Kinds.empty() ? TPayloadKind::Plain : Kinds.back().second;
        if (kind == current)
            return;
        if (!Kinds.empty() && Kinds.back().first == Data.size())
            Kinds.pop_back();
        if ((Kinds.empty() ? TPayloadKind::Plain : Kinds.back().second) != kind)
            Kinds.emplace_back(Data.size(), kind);
    }
    size_t Size() const { return Data.size(); }
    void Clear() {
        Data.clear();
        Kinds.clear();
    }

    std::vector<uint8_t> Data;
    // Offsets, ascending, where the bytes from there on are of the kind.
    std::vector<std::pair<size_t, TPayloadKind>> Kinds;
};

// Writes to a temporary file beside the target and renames it over the target
// in Commit(), so a failed save leaves the previous file untouched. Every write
// is checked, short writes included. Without Commit() the temporary file is
// removed; parts that killed writers left beside the target go first.
//
// A target that is a link to a file is written in place of the file it names,
// so the link stays. A character device or FIFO (/dev/null, a pipe) is never
// replaced: the bytes gather in an unnamed file, which Commit() writes through
// the target. A folder, a block device or a socket is refused.
class TSafeFileStream final : public TStream {
public:
    // mode: permission bits before the umask (0666 for documents, 0777 for programs).
    explicit TSafeFileStream(std::string fileName, unsigned mode = 0666);
    ~TSafeFileStream() override;
    TSafeFileStream(const TSafeFileStream&) = delete;
    TSafeFileStream& operator=(const TSafeFileStream&) = delete;

    using TStream::Write;
    void Write(std::span<const uint8_t> bytes) override;
    // Overwrites bytes already written (a header patched once the end is
    // known); the file position stays where it is.
    void WriteAt(uint64_t offset, std::span<const uint8_t> bytes);
    // Where the next Write goes: the bytes written so far.
    uint64_t Position() const { return FPosition; }
    // The file that holds the bytes until Commit(), for reading back what was
    // written before it is put in place, or for a library that writes the
    // whole file by its name; valid in this process only.
    const std::string& WorkingFileName() const { return TempName; }
    void Commit();

private:
    // At the file position, or at the offset without moving it.
    void WriteAll(std::span<const uint8_t> bytes, std::optional<uint64_t> offset);
    // Copies the gathered bytes through the device or FIFO.
    void WriteThrough();
    [[noreturn]] void Fail(const std::string& what);

    std::string FileName; // as given, for messages
    std::string Target;   // where the file goes: the file a link names
    std::string TempName;
    // The target is a device or FIFO, written through at the commit.
    bool Through = false;
    int Fd = -1;
    uint64_t FPosition = 0;
};

// Why a file cannot be written at path, or nothing when it can: a folder, a
// block device or a socket is never replaced by a file, and a name that ends
// in '/', "." or ".." is a folder's. For a folder the
// output replaces whole (folder true), anything but a folder is refused.
std::optional<std::string> OutputPathProblem(const std::string& path, bool folder = false);

// A regular file open for reading, with its size taken once at opening.
// Anything else (a folder, a FIFO, a device, a socket) is refused: it is
// opened without blocking, so a FIFO with no writer cannot hang the caller,
// and an endless device is never read. Throws ESWFError naming the file.
class TInputFile {
public:
    explicit TInputFile(const std::string& fileName);
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    int Fd() const { return FileFd; }
    uint64_t Size() const { return FileSize; }
    // Fills bytes from the file's position on; fewer only at the file's end.
    size_t Read(std::span<uint8_t> bytes) const;
    // Fills bytes from offset on without moving the position, so threads may
    // share the file; fewer only at the file's end.
    size_t ReadAt(uint64_t offset, std::span<uint8_t> bytes) const;

private:
    std::string FileName;
    int FileFd = -1;
    uint64_t FileSize = 0;
};

// Fills bytes from fd: at offset without moving the file's position, or
// from the position on; fewer only at the file's end. Nothing, with errno
// set, when the file cannot be read.
std::optional<size_t> ReadFully(int fd, std::span<uint8_t> bytes, std::optional<uint64_t> offset);

// Reads a whole regular file, no more than the size it had when opened;
// throws ESWFError naming the file when it cannot or when it is larger than
// maxSize.
std::vector<uint8_t> ReadWholeFile(const std::string& fileName, size_t maxSize = SIZE_MAX);
// The same into data, whose memory is used again when it is large enough:
// pages a process has not touched yet cost more than reading into them.
void ReadWholeFile(const std::string& fileName, size_t maxSize, std::vector<uint8_t>& data);

} // namespace swf
