#include "SWFSource.h"

#include "BitsReader.h"
#include "SWFError.h"
#include "SWFObject.h"
#include "SWFStream.h"
#include "SWFTagFactory.h"
#include "Streams.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <future>
#include <isa-l/igzip_lib.h>
#include <mutex>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace swf {

namespace {

// Read and inflated at a time: large enough for zlib to run at speed, small
// beside any limit.
constexpr size_t InputChunk = 256 * 1024;
constexpr size_t OutputChunk = 4 * 1024 * 1024;
// A cursor reads this much past a tag header, so small tags come whole.
constexpr size_t CursorChunk = 16 * 1024;
// The header after the fixed one: a rectangle of at most 17 bytes, rate and count.
constexpr size_t MaxHeaderTail = 17 + 2 + 2;
constexpr int UncompressedSignature = 'F';
constexpr const char* SpillPattern = "/parvane-movie-XXXXXX";

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// Fills out from the stored bytes at offset; fewer only at their end.
using TReadInput = std::function<size_t(uint64_t offset, std::span<uint8_t> out)>;

// Where inflated bytes go: memory, or a temporary file once they could
// outgrow it.
class TSink {
public:
    virtual ~TSink() = default;
    virtual void Write(std::span<const uint8_t> bytes) = 0;
};

} // namespace

// What the bytes of the uncompressed file are read from: memory, or a file
// (the movie's own or the temporary one), from base on. A temporary file is
// filled on a thread of its own while readers start on what is there.
struct TSWFSource::TBacking {
    std::vector<uint8_t> Memory;
    std::unique_ptr<TInputFile> File;
    int SpillFd = -1;
    std::string SpillFolder;
    uint64_t Base = 0;

    // How far the bytes are there, and whether more will come.
    mutable std::mutex Lock;
    mutable std::condition_variable Grown;
    uint64_t Available = 0;
    bool Complete = true;
    bool Stopping = false;
    std::exception_ptr Failure;
    std::thread Worker;
    std::unique_ptr<TInputFile> Input; // the compressed file, while it is unpacked

    ~TBacking() {
        Stop();
        if (SpillFd >= 0)
            ::close(SpillFd);
    }

    void Stop() {
        {
            std::lock_guard lock(Lock);
            Stopping = true;
        }
        if (Worker.joinable())
            Worker.join();
    }
    bool Stopped() const {
        std::lock_guard lock(Lock);
        return Stopping;
    }
    void Grow(uint64_t bytes) {
        std::lock_guard lock(Lock);
        Available += bytes;
        Grown.notify_all();
    }
    void End(std::exception_ptr failure) {
        std::lock_guard lock(Lock);
        Complete = true;
        Failure = std::move(failure);
        Grown.notify_all();
    }
    // Waits until the bytes up to end are there or no more will come;
    // returns how many there are. Throws what stopped the unpacking when the
    // bytes asked for are not there.
    uint64_t WaitFor(uint64_t end) const {
        std::unique_lock lock(Lock);
        Grown.wait(lock, [&] { return Complete || Available >= end; });
        if (Available < end && Failure)
            std::rethrow_exception(Failure);
        return Available;
    }

    void Read(uint64_t offset, std::span<uint8_t> out) const {
        if (!File && SpillFd < 0) {
            std::copy_n(Memory.data() + offset, out.size(), out.data());
            return;
        }
        if (File) {
            if (File->ReadAt(Base + offset, out) != out.size())
                throw ESWFError("The movie file ended while it was read", TErrorKind::InputFile);
            return;
        }
        const std::optional<size_t> have = ReadFully(SpillFd, out, offset);
        if (!have || *have != out.size())
            throw ESWFError("Cannot read the unpacked movie in " + Quoted(SpillFolder) + ": " +
                                (have ? "it ended early" : std::strerror(errno)),
                            TErrorKind::InputFile);
    }
};

namespace {

class TMemorySink final : public TSink {
public:
    explicit TMemorySink(std::vector<uint8_t>& to) : To(to) {}
    void Write(std::span<const uint8_t> bytes) override {
        To.insert(To.end(), bytes.begin(), bytes.end());
    }

private:
    std::vector<uint8_t>& To;
};

// Writes on a thread of its own while the next bytes are inflated, and
// tells written how many bytes each write put in the file.
class TFileSink final : public TSink {
public:
    TFileSink(int fd, std::string folder, std::function<void(size_t)> written,
              std::function<bool()> stopped)
        : Fd(fd), Folder(std::move(folder)), Written(std::move(written)),
          Stopped(std::move(stopped)) {}
    ~TFileSink() override {
        if (Pending.valid())
            Pending.wait();
    }
    TFileSink(const TFileSink&) = delete;
    TFileSink& operator=(const TFileSink&) = delete;

    void Write(std::span<const uint8_t> bytes) override {
        if (Stopped())
            throw ESWFError("The movie is no longer needed", TErrorKind::Cancelled);
        Spare.assign(bytes.begin(), bytes.end());
        Finish();
        std::swap(Spare, Writing);
        Pending = std::async(std::launch::async, [this] {
            WriteAll(Writing);
            Written(Writing.size());
        });
    }
    // Waits for the last write; throws its error.
    void Finish() {
        if (Pending.valid())
            Pending.get();
    }

private:
    void WriteAll(std::span<const uint8_t> bytes) const {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(Fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw ESWFError("Cannot unpack the movie into " + Quoted(Folder) + ": " +
                                    std::strerror(n < 0 ? errno : ENOSPC),
                                TErrorKind::OutputFile);
            done += size_t(n);
        }
    }

    int Fd;
    std::string Folder;
    std::function<void(size_t)> Written;
    std::function<bool()> Stopped;
    std::vector<uint8_t> Spare, Writing;
    std::future<void> Pending;
};

// An unnamed file in folder for about needed bytes, or the reason there is none.
int OpenSpillFile(const std::string& folder, uint64_t needed, std::string& why) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a named one, gone at once.
        std::string name = folder + SpillPattern;
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.c_str());
    }
    if (fd < 0) {
        why = Quoted(folder) + ": " + std::strerror(errno);
        return -1;
    }
    struct statvfs space {};
    if (::fstatvfs(fd, &space) == 0 && uint64_t(space.f_bavail) * space.f_frsize < needed) {
        why = Quoted(folder) + ": " + std::to_string(uint64_t(space.f_bavail) * space.f_frsize) +
              " bytes free, " + std::to_string(needed) + " needed";
        ::close(fd);
        return -1;
    }
    return fd;
}

// Inflates the stored body (from the fixed header on) into sink, up to
// length bytes in all; returns the bytes written. A stream that ends before
// length is a movie shorter than its header says; one cut short, or one that
// inflates to more than length, is refused.
uint64_t InflateBody(const TReadInput& read, uint64_t length, TSink& sink) {
    // ISA-L inflates several times as fast as zlib, which matters for a
    // movie of a gigabyte that a viewer waits for.
    auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    state->crc_flag = ISAL_ZLIB;
    std::vector<uint8_t> input(InputChunk), output(OutputChunk);
    uint64_t readAt = FixedHeaderSize, produced = 0;
    bool inputEnded = false;
    for (;;) {
        if (state->avail_in == 0 && !inputEnded) {
            const size_t n = read(readAt, input);
            readAt += n;
            inputEnded = n < input.size();
            state->next_in = input.data();
            state->avail_in = uint32_t(n);
        }
        state->next_out = output.data();
        state->avail_out = uint32_t(output.size());
        const int rc = isal_inflate(state.get());
        const size_t n = output.size() - state->avail_out;
        if (produced + n > length)
            throw ESWFError("The inflated movie body exceeds the header's file length of " +
                            std::to_string(length + FixedHeaderSize) + " bytes");
        sink.Write(std::span(output).first(n));
        produced += n;
        if (rc < 0 || rc == ISAL_NEED_DICT)
            throw ESWFError("The compressed movie body does not inflate (" +
                            std::string(rc == ISAL_INCORRECT_CHECKSUM ? "incorrect data check"
                                                                      : "invalid data") +
                            ") near offset " + std::to_string(readAt - state->avail_in));
        if (state->block_state == ISAL_BLOCK_FINISH)
            return produced;
        if (state->avail_in == 0 && inputEnded && n == 0)
            throw ESWFError("The compressed movie body is truncated after " +
                            std::to_string(produced) + " bytes");
    }
}

} // namespace

TSWFSource::~TSWFSource() = default;

namespace {

// The fixed header, its length checked against the limit.
void ReadHeaderWithin(std::span<const uint8_t> head, TSWFHeader& header, uint64_t maxLength) {
    const TFixedHeader fixed = ReadFixedHeader(head);
    header.Signature = fixed.Signature;
    header.Version = fixed.Version;
    header.FileLength = fixed.FileLength;
    if (header.FileLength > maxLength)
        throw ESWFError("The header's file length " + std::to_string(header.FileLength) +
                            " exceeds the limit of " + std::to_string(maxLength),
                        TErrorKind::Limit);
}

} // namespace

std::shared_ptr<const TSWFSource> TSWFSource::Open(const std::string& fileName, uint64_t offset,
                                                   std::optional<uint64_t> length,
                                                   const TSourceOptions& options) {
    auto file = std::make_unique<TInputFile>(fileName);
    try {
        if (offset > file->Size() || (length && *length > file->Size() - offset))
            throw ESWFError("the movie at offset " + std::to_string(offset) +
                                " does not fit the file of " + std::to_string(file->Size()) +
                                " bytes",
                            TErrorKind::Format);
        const uint64_t stored = length.value_or(file->Size() - offset);
        const TInputFile& input = *file;
        const TReadInput read = [&input, offset, stored](uint64_t at, std::span<uint8_t> out) {
            if (at >= stored)
                return size_t(0);
            return input.ReadAt(offset + at,
                                out.first(size_t(std::min<uint64_t>(out.size(), stored - at))));
        };
        std::shared_ptr<TSWFSource> source(new TSWFSource);
        source->Backing = std::make_unique<TBacking>();
        std::vector<uint8_t> head(FixedHeaderSize);
        head.resize(read(0, head));
        ReadHeaderWithin(head, source->FHeader, options.MaxLength);
        if (source->FHeader.Signature[0] == UncompressedSignature) {
            // A plain file shorter than its header says is read as far as it goes.
            source->Backing->File = std::move(file);
            source->Backing->Base = offset;
            source->Backing->Available = std::min<uint64_t>(source->FHeader.FileLength, stored);
        } else {
            // The file stays open while it is unpacked in the background.
            source->Backing->Input = std::move(file);
            source->Inflate(read, stored, options, true);
        }
        source->ReadHeaderTail();
        return source;
    } catch (const ESWFError& e) {
        throw e.Within(Quoted(fileName));
    }
}

std::shared_ptr<const TSWFSource> TSWFSource::FromBytes(std::span<const uint8_t> bytes,
                                                        const TSourceOptions& options) {
    std::shared_ptr<TSWFSource> source(new TSWFSource);
    source->Backing = std::make_unique<TBacking>();
    ReadHeaderWithin(bytes, source->FHeader, options.MaxLength);
    if (source->FHeader.Signature[0] == UncompressedSignature) {
        const uint64_t size = std::min<uint64_t>(source->FHeader.FileLength, bytes.size());
        source->Backing->Memory.assign(bytes.begin(), bytes.begin() + ptrdiff_t(size));
        source->Backing->Available = size;
    } else {
        const TReadInput read = [bytes](uint64_t at, std::span<uint8_t> out) {
            if (at >= bytes.size())
                return size_t(0);
            const size_t n = size_t(std::min<uint64_t>(out.size(), bytes.size() - at));
            std::copy_n(bytes.data() + at, n, out.data());
            return n;
        };
        // The bytes are the caller's: unpacked before this returns.
        source->Inflate(read, bytes.size(), options, false);
    }
    source->ReadHeaderTail();
    return source;
}

void TSWFSource::Inflate(const std::function<size_t(uint64_t, std::span<uint8_t>)>& read,
                         uint64_t stored, const TSourceOptions& options, bool background) {
    std::vector<uint8_t> fixed(FixedHeaderSize);
    read(0, fixed);
    const uint64_t length = FHeader.FileLength - FixedHeaderSize;
    // Room for what the stored bytes can really give, not for what the
    // header claims.
    const uint64_t possible =
        std::min(length, (stored - std::min<uint64_t>(stored, FixedHeaderSize)) * MaxDeflateRatio);
    if (FHeader.FileLength <= options.MaxMemoryBytes) {
        std::vector<uint8_t>& memory = Backing->Memory;
        memory.reserve(size_t(FixedHeaderSize + possible));
        memory.assign(fixed.begin(), fixed.end());
        TMemorySink sink(memory);
        Backing->Available = FixedHeaderSize + InflateBody(read, length, sink);
        return;
    }
    std::string reasons;
    for (const std::string& folder : options.SpillFolders) {
        std::string why;
        const int fd = OpenSpillFile(folder, FixedHeaderSize + possible, why);
        if (fd < 0) {
            reasons += (reasons.empty() ? "" : "; ") + why;
            continue;
        }
        TBacking& backing = *Backing;
        backing.SpillFd = fd;
        backing.SpillFolder = folder;
        backing.Complete = false;
        auto unpack = [&backing, read, length, fixed = std::move(fixed)] {
            std::exception_ptr failure;
            try {
                TFileSink sink(
                    backing.SpillFd, backing.SpillFolder,
                    [&backing](size_t bytes) { backing.Grow(bytes); },
                    [&backing] { return backing.Stopped(); });
                sink.Write(fixed);
                InflateBody(read, length, sink);
                sink.Finish();
            } catch (...) {
                failure = std::current_exception();
            }
            backing.End(failure);
        };
        if (background)
            backing.Worker = std::thread(std::move(unpack));
        else
            unpack();
        return;
    }
    throw ESWFError("No folder to unpack the movie of " + std::to_string(FHeader.FileLength) +
                        " bytes into (" + reasons + ")",
                    TErrorKind::OutputFile);
}

uint64_t TSWFSource::Size() const {
    return Backing->WaitFor(UINT64_MAX);
}

uint64_t TSWFSource::Reach(uint64_t end) const {
    return std::min(end, Backing->WaitFor(end));
}

void TSWFSource::ReadHeaderTail() {
    const uint64_t end = Reach(FixedHeaderSize + MaxHeaderTail);
    std::vector<uint8_t> tail(size_t(end - std::min<uint64_t>(end, FixedHeaderSize)));
    ReadAt(FixedHeaderSize, tail);
    TBitsReader reader(tail, FixedHeaderSize);
    FHeader.FrameSize = reader.ReadRect();
    FHeader.FrameRate = reader.ReadWord();
    FHeader.FrameCount = reader.ReadWord();
    FHeader.FirstTagOffset = reader.FileOffset();
}

void TSWFSource::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
    const uint64_t size = Backing->WaitFor(offset + out.size());
    if (offset > size || out.size() > size - offset)
        throw ESWFError(std::to_string(out.size()) + " bytes at offset " + std::to_string(offset) +
                        " lie beyond the movie's " + std::to_string(size));
    Backing->Read(offset, out);
}

std::vector<uint8_t> TSWFSource::Body(const TRawTag& tag, uint64_t maxBytes) const {
    if (tag.Length > maxBytes)
        throw ESWFError(TagLabel(tag) + " of " + std::to_string(tag.Length) +
                            " bytes exceeds the limit of " + std::to_string(maxBytes),
                        TErrorKind::Limit);
    std::vector<uint8_t> body(tag.Length);
    ReadAt(tag.BodyOffset, body);
    return body;
}

TTagCursor::TTagCursor(const TSWFSource& source, uint64_t offset) : Source(source), At(offset) {}

size_t TTagCursor::Fill(uint64_t offset, size_t count) {
    if (offset >= BufferAt && offset + count <= BufferAt + Buffer.size())
        return count;
    const uint64_t end = Source.Reach(offset + std::max(count, CursorChunk));
    const size_t n = end > offset ? size_t(end - offset) : 0;
    Buffer.resize(n);
    BufferAt = offset;
    Source.ReadAt(offset, Buffer);
    return std::min(n, count);
}

std::optional<TRawTag> TTagCursor::Next() {
    constexpr size_t LongHeader = 6; // code and short length, then a 32-bit length
    const size_t have = Fill(At, LongHeader);
    if (have == 0)
        return std::nullopt;
    const std::span<const uint8_t> head = std::span(Buffer).subspan(size_t(At - BufferAt), have);
    TBitsReader reader(head, size_t(At));
    TTagHeader header;
    try {
        header = ReadTagHeader(reader);
    } catch (const ESWFError& e) {
        throw e.Within("Damaged tag header");
    }
    const uint64_t end = uint64_t(header.BodyOffset) + header.Length;
    if (Source.Reach(end) < end)
        throw ESWFError(TagBeyondEnd(header, Source.Size() - header.BodyOffset));
    At = header.BodyOffset + header.Length;
    return TRawTag{header.Code, header.Length, header.HeaderOffset, header.BodyOffset};
}

std::vector<uint8_t> TTagCursor::Body(const TRawTag& tag, uint64_t maxBytes) const {
    if (tag.BodyOffset >= BufferAt && tag.BodyOffset + tag.Length <= BufferAt + Buffer.size()) {
        const auto from = Buffer.begin() + ptrdiff_t(tag.BodyOffset - BufferAt);
        return std::vector<uint8_t>(from, from + tag.Length);
    }
    return Source.Body(tag, maxBytes);
}

std::vector<uint8_t> TTagCursor::Head(const TRawTag& tag, size_t count) const {
    TRawTag head = tag;
    head.Length = uint32_t(std::min<uint64_t>(tag.Length, count));
    return Body(head);
}

} // namespace swf
