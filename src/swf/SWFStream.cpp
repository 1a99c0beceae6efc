/*
 * Writes a movie as an SWF file, either plain or zlib-compressed. On the compressed path,
 * SaveCompressed writes the 8-byte fixed header as it is, then feeds the header tail and the body
 * through a TDeflateStream, switching the payload kind at each mark in Body.Kinds. TDeflateStream
 * drives one raw zlib deflater and writes the zlib header and the Adler-32 trailer itself. Coded
 * payloads bypass that deflater: they are gathered into 128 KiB chunks, compressed with ISA-L
 * (possibly on async tasks), written in submission order, and their checksums are folded into the
 * running Adler. TStreamedMovieFile writes the same stream straight into a file and patches the
 * fixed header afterwards.
 */
#include "SWFStream.h"

#include "SWFError.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <isa-l/igzip_lib.h>
#include <memory>
#include <thread>
#include <zlib.h>

namespace swf {

namespace {

// The size of the deflater's output buffer, and the step by which a coded chunk's output room
// grows.
constexpr size_t CompressBlockSize = 64 * 1024;
constexpr int DefaultMemLevel = 8;
constexpr int ZlibWindowBits = 15;
// Negative bits make zlib write raw deflate: the header and checksum are ours.
constexpr int RawDeflateWindowBits = -ZlibWindowBits;
// 32768 bytes: the most history one coded chunk can hand to the next as its dictionary.
constexpr size_t DeflateWindowSize = size_t(1) << ZlibWindowBits;
// The zlib header zlib writes at the default level: a 32 KiB window, the
// level flags of the default level and the check bits.
constexpr std::array<uint8_t, 2> ZlibHeader = {0x78, 0x9C};
// The Adler-32 of the uncompressed bytes, written most significant byte first.
constexpr size_t ZlibTrailerSize = 4;
// Coded payloads are compressed in chunks of this size, several at once.
constexpr size_t CodedChunkSize = 128 * 1024;
// Room beyond deflateBound for the sync flush's empty stored block.
constexpr size_t SyncFlushRoom = 16;
// Chunks in flight per thread, so the next is ready when one is written.
constexpr size_t ChunksPerThread = 2;

// Raised when deflateInit2 fails, reported as a limit rather than as damaged data.
ESWFError ZlibStartError() {
    return ESWFError("Movie compression: zlib could not start (out of memory)", TErrorKind::Limit);
}

// Coded payloads are compressed by ISA-L's deflate at this level: about nine
// times as fast as zlib's fastest level over JPEG data, and within 0.3 % of
// its size (level 1 loses 0.9 %).
constexpr uint16_t CodedLevel = 2;
constexpr uint32_t CodedLevelBufferSize = ISAL_DEF_LVL2_DEFAULT;

// Raw deflate blocks primed with the dictionary and ended on a byte boundary
// by a sync flush, so that what follows joins on.
TDeflateStream::TCodedChunk CompressCodedChunk(std::vector<uint8_t> in,
                                               std::vector<uint8_t> dictionary) {
    auto stream = std::make_unique<isal_zstream>();
    isal_deflate_init(stream.get());
    std::vector<uint8_t> levelBuffer(CodedLevelBufferSize);
    stream->level = CodedLevel;
    stream->level_buf = levelBuffer.data();
    stream->level_buf_size = uint32_t(levelBuffer.size());
    stream->gzip_flag = IGZIP_DEFLATE;
    stream->flush = SYNC_FLUSH;
    stream->end_of_stream = 0;
    // The first chunk of a payload has no dictionary and is compressed without history.
    if (!dictionary.empty() && isal_deflate_set_dict(stream.get(), dictionary.data(),
                                                     uint32_t(dictionary.size())) != COMP_OK)
        throw ESWFError("Movie compression: the deflater refused a dictionary");
    TDeflateStream::TCodedChunk chunk;
    chunk.InSize = in.size();
    // The checksum of this chunk alone, started from adler32's initial value; EmitChunk folds it
    // into the stream's running checksum.
    chunk.Adler = uint32_t(adler32_z(adler32(0, nullptr, 0), in.data(), in.size()));
    // The first output room is the input plus an eighth plus one block; for a 128 KiB chunk that
    // is 128 + 16 + 64 = 208 KiB.
    chunk.Deflated.resize(in.size() + in.size() / 8 + CompressBlockSize);
    stream->next_in = in.data();
    stream->avail_in = uint32_t(in.size());
    stream->next_out = chunk.Deflated.data();
    stream->avail_out = uint32_t(chunk.Deflated.size());
    // Output room running out holds back the rest: grow and go on.
    for (;;) {
        if (const int rc = isal_deflate(stream.get()); rc != COMP_OK)
            throw ESWFError("Movie compression: the deflater failed (code " + std::to_string(rc) +
                            ")");
        // Finished only when all input is taken, output room is left over, and the deflater is
        // back at a new-header state, meaning the sync flush has completed; otherwise more room is
        // added.
        if (stream->avail_in == 0 && stream->avail_out > 0 &&
            stream->internal_state.state == ZSTATE_NEW_HDR)
            break;
        // Resizing may move the data, so next_out is re-pointed just past the bytes already
        // written.
        const size_t used = chunk.Deflated.size() - stream->avail_out;
        chunk.Deflated.resize(chunk.Deflated.size() + CompressBlockSize);
        stream->next_out = chunk.Deflated.data() + used;
        stream->avail_out = uint32_t(chunk.Deflated.size() - used);
    }
    // total_out trims off the unused room.
    chunk.Deflated.resize(stream->total_out);
    return chunk;
}

} // namespace

TBasedSWFStream::TBasedSWFStream(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax,
                                 float frameRate, bool pixelUnits) {
    SetPixelUnits(pixelUnits);
    int m = UnitFactor();
    // Caller coordinates become twips: with pixel units an xMax of 550 becomes 11000.
    FMovieRect = {xMin * m, yMin * m, xMax * m, yMax * m};
    SetFrameRate(frameRate);
}

void TBasedSWFStream::SetPixelUnits(bool pixelUnits) {
    FPixelUnits = pixelUnits;
}

void TBasedSWFStream::SetVersion(int version) {
    // A compressed movie is raised to at least version 6 here, and again in SetCompressed,
    // whichever is called last.
    if (FCompressed && version < MinCompressedVersion)
        version = MinCompressedVersion;
    FVersion = uint8_t(version);
}

void TBasedSWFStream::SetCompressed(bool compressed) {
    FCompressed = compressed;
    if (compressed && FVersion < MinCompressedVersion)
        FVersion = MinCompressedVersion;
}

size_t TBasedSWFStream::HeaderSize() const {
    TRectRec r = NormalizeRect(FMovieRect, false);
    int nbits = SignedBitsCountOf(r.Xmin, r.Xmax, r.Ymin, r.Ymax);
    // The RECT takes 5 bits for nbits plus four fields of nbits each, rounded up to whole bytes;
    // 12 adds the 8 fixed bytes plus rate and count. With nbits 15: 65 bits round up to 9 bytes,
    // giving 21.
    return size_t(5 + 4 * nbits + 7) / 8 + 12;
}

void TBasedSWFStream::WriteHeaderTail(TStream& dest) const {
    TBitsEngine be(dest);
    be.WriteRect(FMovieRect);
    be.WriteWord(FFrameRate);
    be.WriteWord(FFrameCount);
}

void TBasedSWFStream::SaveToStream(TStream& dest) {
    uint64_t length = uint64_t(Body.Size()) + HeaderSize();
    if (length > UINT32_MAX)
        throw ESWFError("The movie is larger than 4 GiB");
    // Set before both branches, because the compressed header also carries the uncompressed
    // length.
    FFileLength = uint32_t(length);
    if (FCompressed) {
        SaveCompressed(dest);
        return;
    }
    FSignature = "FWS";
    TBitsEngine be(dest);
    be.WriteBytes(std::span(reinterpret_cast<const uint8_t*>(FSignature.data()), 3));
    be.WriteByte(FVersion);
    be.WriteDWord(FFileLength);
    WriteHeaderTail(dest);
    dest.Write(Body.Data);
}

TDeflateStream::TDeflateStream(TStream& dest, std::function<void(uint64_t consumed)> onBlock,
                               unsigned threads)
    : Dest(dest), OnBlock(std::move(onBlock)), Buffer(CompressBlockSize),
      Threads(threads != 0 ? threads : std::max(1U, std::thread::hardware_concurrency())) {
    if (deflateInit2(&Z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, RawDeflateWindowBits, DefaultMemLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        throw ZlibStartError();
    Open = true;
    ResetOutput();
    // The deflater writes raw deflate, so the two-byte zlib header is placed at the start of the
    // buffer and goes out with the first hand-over.
    std::copy(ZlibHeader.begin(), ZlibHeader.end(), Z.next_out);
    Z.next_out += ZlibHeader.size();
    Z.avail_out -= uInt(ZlibHeader.size());
}

TDeflateStream::~TDeflateStream() {
    // Chunks still being compressed finish before their inputs go.
    Pending.clear();
    if (Open)
        deflateEnd(&Z);
}

void TDeflateStream::CheckWorking() const {
    if (Failure)
        std::rethrow_exception(Failure);
}

template <typename TWork> void TDeflateStream::Guarded(TWork&& work) {
    CheckWorking();
    try {
        work();
    } catch (...) {
        // The rethrow from CheckWorking happens outside the try, so Failure keeps the first error.
        Failure = std::current_exception();
        throw;
    }
}

void TDeflateStream::Write(std::span<const uint8_t> bytes) {
    Guarded([&] { Take(bytes); });
}

void TDeflateStream::Take(std::span<const uint8_t> bytes) {
    if (Kind == TPayloadKind::Coded) {
        WriteCoded(bytes);
        return;
    }
    // Plain and deflated bytes are counted and checksummed as they arrive; coded ones only once
    // their chunk is written.
    Adler = uint32_t(adler32_z(Adler, bytes.data(), bytes.size()));
    ConsumedIn += bytes.size();
    // zlib takes at most 4 GiB per call.
    while (!bytes.empty()) {
        size_t chunk = std::min<size_t>(bytes.size(), UINT32_MAX);
        Z.next_in = const_cast<Bytef*>(bytes.data());
        Z.avail_in = uInt(chunk);
        // Step hands the buffer on whenever it fills, until zlib has taken this slice.
        while (Z.avail_in > 0)
            Step(Z_NO_FLUSH);
        bytes = bytes.subspan(chunk);
    }
}

void TDeflateStream::WriteCoded(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        // Fills the current chunk up to 128 KiB; a 300 KiB write into an empty chunk submits two
        // full chunks and leaves 44 KiB gathered.
        const size_t take = std::min(bytes.size(), CodedChunkSize - Chunk.size());
        Chunk.insert(Chunk.end(), bytes.begin(), bytes.begin() + ptrdiff_t(take));
        bytes = bytes.subspan(take);
        if (Chunk.size() == CodedChunkSize)
            SubmitChunk();
    }
}

void TDeflateStream::SubmitChunk() {
    if (Chunk.empty())
        return;
    // This chunk takes the dictionary left by the previous one, and its own last 32 KiB at most
    // become the next chunk's dictionary; this must happen before Chunk is moved away.
    std::vector<uint8_t> dictionary = std::move(Dictionary);
    const size_t keep = std::min(Chunk.size(), DeflateWindowSize);
    Dictionary.assign(Chunk.end() - ptrdiff_t(keep), Chunk.end());
    std::vector<uint8_t> chunk = std::move(Chunk);
    Chunk = {};
    Chunk.reserve(CodedChunkSize);
    if (Threads <= 1) {
        // On one thread the chunk is compressed inline; the output is the same bytes as the
        // threaded path.
        EmitChunk(CompressCodedChunk(std::move(chunk), std::move(dictionary)));
        return;
    }
    Pending.push_back(std::async(std::launch::async, CompressCodedChunk, std::move(chunk),
                                 std::move(dictionary)));
    // Written in order as they come in, with a bounded number in flight.
    while (!Pending.empty() &&
           (Pending.size() > ChunksPerThread * Threads ||
            Pending.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
        const TCodedChunk done = Pending.front().get();
        Pending.pop_front();
        EmitChunk(done);
    }
}

void TDeflateStream::EmitChunk(const TCodedChunk& chunk) {
    Emit(chunk.Deflated);
    // adler32_combine needs the chunk's input length to join its checksum onto the running one.
    Adler = uint32_t(adler32_combine(Adler, chunk.Adler, z_off_t(chunk.InSize)));
    ConsumedIn += chunk.InSize;
    if (OnBlock)
        OnBlock(ConsumedIn);
}

void TDeflateStream::EndCodedPayload() {
    SubmitChunk();
    while (!Pending.empty()) {
        const TCodedChunk done = Pending.front().get();
        Pending.pop_front();
        EmitChunk(done);
    }
    // The next coded payload starts without history from this one.
    Dictionary.clear();
    // The main deflater never saw the coded bytes, so its window must not
    // reach back over them.
    if (deflateReset(&Z) != Z_OK)
        throw ESWFError("Movie compression: zlib could not start again");
}

void TDeflateStream::SetPayloadKind(TPayloadKind kind) {
    if (kind == Kind)
        return;
    Guarded([&] { SwitchKind(kind); });
}

void TDeflateStream::SwitchKind(TPayloadKind kind) {
    if (Kind == TPayloadKind::Coded)
        EndCodedPayload();
    Kind = kind;
    if (kind == TPayloadKind::Coded) {
        // The chunks follow the main deflater's output on a byte boundary;
        // the flush is done when it leaves output room unused.
        for (;;) {
            // The sync flush ends the main deflater's output on a byte boundary so raw chunks can
            // follow; Z_BUF_ERROR only means there was nothing left to flush.
            const int rc = deflate(&Z, Z_SYNC_FLUSH);
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                throw ESWFError("Movie compression: zlib failed (code " + std::to_string(rc) + ")");
            if (Z.avail_out != 0)
                break;
            HandOver();
        }
        // The flushed output must reach Dest before any chunk, because chunks are emitted straight
        // to Dest.
        HandOver(false);
        return;
    }
    // Deflated payloads go in as stored blocks (level 0); plain ones at the default level.
    SetLevel(kind == TPayloadKind::Deflated ? Z_NO_COMPRESSION : Z_DEFAULT_COMPRESSION);
}

void TDeflateStream::SetLevel(int level) {
    if (level == Level)
        return;
    // The switch ends the current deflate block, which needs output room.
    for (;;) {
        const int rc = deflateParams(&Z, level, Z_DEFAULT_STRATEGY);
        if (rc == Z_OK)
            break;
        // A Z_BUF_ERROR while the buffer is still empty cannot be cured by handing the buffer on,
        // so it is treated as a failure.
        if (rc != Z_BUF_ERROR || Z.avail_out == Buffer.size())
            throw ESWFError("Movie compression: zlib refused level " + std::to_string(level) +
                            " (code " + std::to_string(rc) + ")");
        HandOver();
    }
    Level = level;
}

void TDeflateStream::Finish() {
    Guarded([&] { End(); });
}

void TDeflateStream::End() {
    if (Kind == TPayloadKind::Coded)
        EndCodedPayload();
    // Step hands the buffer on each time it fills, until zlib reports the stream's end.
    while (Step(Z_FINISH) != Z_STREAM_END) {
    }
    HandOver(false);
    const std::array<uint8_t, ZlibTrailerSize> trailer = {
        uint8_t(Adler >> 24), uint8_t(Adler >> 16), uint8_t(Adler >> 8), uint8_t(Adler)};
    Emit(trailer);
    // Open is cleared so the destructor does not end the deflater a second time.
    deflateEnd(&Z);
    Open = false;
}

int TDeflateStream::Step(int flush) {
    int rc = deflate(&Z, flush);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
        throw ESWFError("Movie compression: zlib failed (code " + std::to_string(rc) + ")");
    // A full buffer is handed on, so the next deflate call has room.
    if (Z.avail_out == 0)
        HandOver();
    return rc;
}

void TDeflateStream::Emit(std::span<const uint8_t> bytes) {
    Dest.Write(bytes);
}

void TDeflateStream::HandOver(bool report) {
    Emit(std::span(Buffer).first(Buffer.size() - Z.avail_out));
    ResetOutput();
    if (report && OnBlock)
        OnBlock(ConsumedIn);
}

void TDeflateStream::ResetOutput() {
    Z.next_out = Buffer.data();
    Z.avail_out = uInt(Buffer.size());
}

void TBasedSWFStream::WriteFixedHeader(TStream& dest) const {
    TBitsEngine be(dest);
    be.WriteBytes(std::span(reinterpret_cast<const uint8_t*>(FSignature.data()), 3));
    be.WriteByte(FVersion);
    be.WriteDWord(FFileLength);
}

void TBasedSWFStream::SaveCompressed(TStream& dest) {
    FSignature = "CWS";
    if (FVersion < MinCompressedVersion)
        FVersion = MinCompressedVersion;
    WriteFixedHeader(dest);
    double total = double(Body.Size()) - 22.0;
    // The percentage is consumed / total × 100 rounded: with total 1000 and 500 consumed it
    // reports 50; with no handler, or a total of 0 or less, nothing is reported.
    TDeflateStream deflater(dest, [this, total](uint64_t consumed) {
        if (!OnProgress || total <= 0)
            return;
        OnProgress(*this, int(std::nearbyint(double(consumed) / total * 100.0)),
                   TProgressStage::Compress);
    });
    WriteHeaderTail(deflater);
    // The body goes in piece by piece, each payload as it was marked.
    const std::span<const uint8_t> body(Body.Data);
    size_t from = 0;
    // Each mark is an offset into the body: the bytes up to it go in under the kind already in
    // force, then the kind switches. The marks must be ascending and within the body.
    for (const auto& [mark, kind] : Body.Kinds) {
        deflater.Write(body.subspan(from, mark - from));
        deflater.SetPayloadKind(kind);
        from = mark;
    }
    deflater.Write(body.subspan(from));
    deflater.Finish();
}

TStreamedMovieFile::TStreamedMovieFile(TBasedSWFStream& movie, TSafeFileStream& file,
                                       std::function<void(uint64_t consumed)> onBlock,
                                       unsigned threads)
    : Movie(movie), File(file), Start(file.Position()),
      Deflater(File, std::move(onBlock), threads) {
    Movie.FSignature = "CWS";
    if (Movie.FVersion < MinCompressedVersion)
        Movie.FVersion = MinCompressedVersion;
    // Version and length are patched at the end.
    Movie.WriteFixedHeader(File);
    // The header tail goes through the deflater, as in SaveCompressed.
    Movie.WriteHeaderTail(Deflater);
}

void TStreamedMovieFile::Finish() {
    Deflater.Finish();
    // The uncompressed file length is the 8 plain bytes plus everything the deflater took in,
    // header tail included.
    const uint64_t length = FixedHeaderSize + Deflater.TotalIn();
    if (length > UINT32_MAX)
        throw ESWFError("The movie is larger than 4 GiB", TErrorKind::Limit);
    Movie.FFileLength = uint32_t(length);
    TMemoryStream header;
    Movie.WriteFixedHeader(header);
    // Overwrites the fixed header in place with the final length and version.
    File.WriteAt(Start, header.Data);
}

void TBasedSWFStream::SaveToFile(const std::string& fileName) {
    TSafeFileStream file(fileName);
    SaveToStream(file);
    // Reached only when SaveToStream returns; a throw skips the commit.
    file.Commit();
}

} // namespace swf
