#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace swf {

// A byte sink. Writers throw ESWFError when the bytes cannot be stored.
class TStream {
public:
    virtual ~TStream() = default;
    virtual void Write(std::span<const uint8_t> bytes) = 0;
    void Write(const void* data, size_t count) {
        Write(std::span<const uint8_t>(static_cast<const uint8_t*>(data), count));
    }
    // Tells a compressing sink that the bytes that follow, until the hint is
    // taken back, are compressed already (JPEG data, zlib-packed pixels, MP3
    // frames), so that it spends no effort on them. Other sinks ignore it.
    virtual void SetPayloadPacked(bool packed) { (void)packed; }
};

// Marks the payload of one tag as packed while it is written.
class TPackedPayload {
public:
    explicit TPackedPayload(TStream& stream) : Stream(stream) { Stream.SetPayloadPacked(true); }
    // A sink that fails here has failed for good and says so at its next
    // write or at its end, so the error is not lost.
    ~TPackedPayload() {
        try {
            Stream.SetPayloadPacked(false);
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
    // Keeps the offsets where packed payloads begin and end, for the
    // compressor that takes the bytes later.
    void SetPayloadPacked(bool packed) override {
        if (packed == (PackedMarks.size() % 2 == 1))
            return;
        if (!PackedMarks.empty() && PackedMarks.back() == Data.size())
            PackedMarks.pop_back();
        else
            PackedMarks.push_back(Data.size());
    }
    size_t Size() const { return Data.size(); }
    void Clear() {
        Data.clear();
        PackedMarks.clear();
    }

    std::vector<uint8_t> Data;
    // Offsets, ascending: a packed payload starts at each even entry and ends
    // at the following one.
    std::vector<size_t> PackedMarks;
};

// Writes to a temporary file beside the target and renames it over the target
// in Commit(), so a failed save leaves the previous file untouched. Every write
// is checked, short writes included. Without Commit() the temporary file is
// removed.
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
    void Commit();

private:
    std::string FileName;
    std::string TempName;
    int Fd = -1;
};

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

private:
    int FileFd = -1;
    uint64_t FileSize = 0;
};

// Reads a whole regular file, no more than the size it had when opened;
// throws ESWFError naming the file when it cannot or when it is larger than
// maxSize.
std::vector<uint8_t> ReadWholeFile(const std::string& fileName, size_t maxSize = SIZE_MAX);

} // namespace swf
