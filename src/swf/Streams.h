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
};

class TMemoryStream final : public TStream {
public:
    using TStream::Write;
    void Write(std::span<const uint8_t> bytes) override {
        Data.insert(Data.end(), bytes.begin(), bytes.end());
    }
    size_t Size() const { return Data.size(); }
    void Clear() { Data.clear(); }

    std::vector<uint8_t> Data;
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
