#pragma once

#include "SWFObject.h"
#include "SWFTools.h"
#include "Streams.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

namespace swf {

constexpr int MinCompressedVersion = 6;
constexpr size_t FixedHeaderSize = 8; // signature, version, file length

enum class TProgressStage : uint8_t { Build = 1, Compress = 2 };

// A zlib stream (RFC 1950: default level, 32 KiB window, memory level 8)
// written into another stream through a 64 KiB output buffer. Payloads marked
// packed go in as stored blocks, since deflating them again gains next to
// nothing; entropy-coded payloads at the fastest level, in chunks compressed
// side by side on several threads (each chunk primed with the 32 KiB before
// it in the payload, and ended on a byte boundary so the chunks join); the
// rest at the default level. The stream stays one valid zlib stream that
// every reader inflates, and its bytes are the same for any thread count.
class TDeflateStream final : public TStream {
public:
    // onBlock: called after every output block handed on, with the bytes
    // taken in so far; it may throw to stop the work. threads: how many coded
    // chunks are compressed at once; 0 takes one per core, 1 compresses them
    // on the calling thread.
    explicit TDeflateStream(TStream& dest, std::function<void(uint64_t consumed)> onBlock = {},
                            unsigned threads = 0);
    ~TDeflateStream() override;
    TDeflateStream(const TDeflateStream&) = delete;
    TDeflateStream& operator=(const TDeflateStream&) = delete;

    using TStream::Write;
    void Write(std::span<const uint8_t> bytes) override;
    void SetPayloadKind(TPayloadKind kind) override;
    // Ends the zlib stream (last block and checksum) and hands on the rest.
    void Finish();
    uint64_t TotalIn() const { return ConsumedIn; }

    // A coded chunk as raw deflate blocks, and the checksum of its input.
    struct TCodedChunk {
        std::vector<uint8_t> Deflated;
        uint32_t Adler = 0;
        size_t InSize = 0;
    };

private:
    // Runs work, after which a failure stops the stream for good: every
    // later call throws the first error again.
    template <typename TWork> void Guarded(TWork&& work);
    void Take(std::span<const uint8_t> bytes);
    void SwitchKind(TPayloadKind kind);
    void End();
    int Step(int flush);
    // Hands the output so far on; report tells OnBlock.
    void HandOver(bool report = true);
    void ResetOutput();
    void Emit(std::span<const uint8_t> bytes);
    void CheckWorking() const;
    void SetLevel(int level);
    void WriteCoded(std::span<const uint8_t> bytes);
    // Sends the gathered coded bytes off to be compressed.
    void SubmitChunk();
    void EmitChunk(const TCodedChunk& chunk);
    // Writes out every coded chunk, in order, and starts the main deflater
    // afresh after them.
    void EndCodedPayload();

    TStream& Dest;
    std::function<void(uint64_t)> OnBlock;
    std::vector<uint8_t> Buffer;
    z_stream Z{};
    int Level = Z_DEFAULT_COMPRESSION;
    TPayloadKind Kind = TPayloadKind::Plain;
    unsigned Threads = 1;
    // Checksum and count of every byte taken in, coded chunks included once
    // they are written.
    uint32_t Adler = 1;
    uint64_t ConsumedIn = 0;
    std::vector<uint8_t> Chunk;
    // The last bytes of the previous chunk of the same payload.
    std::vector<uint8_t> Dictionary;
    std::deque<std::future<TCodedChunk>> Pending;
    bool Open = false;
    // After a failure the output is in doubt.
    std::exception_ptr Failure;
};

class TBasedSWFStream;
using TProgressEvent = std::function<void(TBasedSWFStream& sender, int percent, TProgressStage)>;

// Holds the movie-wide header values and the tag body, and saves them as an
// SWF file, plain ("FWS") or zlib-compressed ("CWS").
class TBasedSWFStream {
public:
    TBasedSWFStream() = default;
    TBasedSWFStream(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax, float frameRate,
                    bool pixelUnits);
    virtual ~TBasedSWFStream() = default;
    TBasedSWFStream(const TBasedSWFStream&) = delete;
    TBasedSWFStream& operator=(const TBasedSWFStream&) = delete;

    bool PixelUnits() const { return FPixelUnits; }
    // Values already stored (the frame rectangle) are not rescaled.
    void SetPixelUnits(bool pixelUnits);
    // 20 in pixel units, else 1: the factor from caller coordinates to twips.
    int UnitFactor() const { return FPixelUnits ? TwipsPerPixel : 1; }

    uint8_t Version() const { return FVersion; }
    // A compressed movie is at least version 6.
    void SetVersion(int version);
    bool Compressed() const { return FCompressed; }
    void SetCompressed(bool compressed);

    double FrameRate() const { return Fixed8ToFloat(FFrameRate); }
    void SetFrameRate(double rate) { FFrameRate = FloatToFixed8(rate); }
    uint16_t FrameCount() const { return FFrameCount; }
    void SetFrameCount(uint16_t count) { FFrameCount = count; }
    const TWinRect& MovieRect() const { return FMovieRect; }
    void SetMovieRect(const TWinRect& rect) { FMovieRect = rect; }
    // Set while saving.
    const std::string& Signature() const { return FSignature; }
    uint32_t FileLength() const { return FFileLength; }

    TMemoryStream& BodyStream() { return Body; }
    // The length of the RECT plus the 12 fixed bytes.
    size_t HeaderSize() const;

    virtual void MakeStream() = 0;
    void SaveToStream(TStream& dest);
    // Replaces the file only once the new one is complete.
    void SaveToFile(const std::string& fileName);

    TProgressEvent OnProgress;

private:
    friend class TStreamedMovieFile;
    // Signature, version and file length.
    void WriteFixedHeader(TStream& dest) const;
    void WriteHeaderTail(TStream& dest) const;
    void SaveCompressed(TStream& dest);

    TMemoryStream Body;
    bool FCompressed = false;
    bool FPixelUnits = false;
    std::string FSignature = "FWS";
    uint8_t FVersion = 5;
    uint32_t FFileLength = 0;
    TWinRect FMovieRect;
    uint16_t FFrameRate = 0;
    uint16_t FFrameCount = 0;
};

// A compressed movie written straight into an open file while its tags are
// made, instead of from a body in memory: from the file's position on, so
// that bytes of its own may stand before the movie (a player program) and
// after it. The header goes out first, so the frame count must be set
// before; the tags are written into Tags(); Finish ends the zlib stream and
// writes the version and the file length into the plain header. The file's
// owner commits it; without that no file is left behind.
class TStreamedMovieFile {
public:
    // onBlock and threads as for TDeflateStream.
    TStreamedMovieFile(TBasedSWFStream& movie, TSafeFileStream& file,
                       std::function<void(uint64_t consumed)> onBlock = {}, unsigned threads = 0);

    TStream& Tags() { return Deflater; }
    void Finish();

private:
    TBasedSWFStream& Movie;
    TSafeFileStream& File;
    const uint64_t Start;
    TDeflateStream Deflater;
};

} // namespace swf
