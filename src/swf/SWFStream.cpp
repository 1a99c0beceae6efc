#include "SWFStream.h"

#include "SWFError.h"

#include <cmath>
#include <zlib.h>

namespace swf {

namespace {

constexpr size_t CompressBlockSize = 64 * 1024;
constexpr int DefaultMemLevel = 8;
constexpr int ZlibWindowBits = 15;

} // namespace

TBasedSWFStream::TBasedSWFStream(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax,
                                 float frameRate, bool pixelUnits) {
    SetPixelUnits(pixelUnits);
    int m = UnitFactor();
    FMovieRect = {xMin * m, yMin * m, xMax * m, yMax * m};
    SetFrameRate(frameRate);
}

void TBasedSWFStream::SetPixelUnits(bool pixelUnits) {
    FPixelUnits = pixelUnits;
}

void TBasedSWFStream::SetVersion(int version) {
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

TDeflateStream::TDeflateStream(TStream& dest, std::function<void(uint64_t consumed)> onBlock)
    : Dest(dest), OnBlock(std::move(onBlock)), Buffer(CompressBlockSize) {
    if (deflateInit2(&Z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, ZlibWindowBits, DefaultMemLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        throw ESWFError("Movie compression: zlib could not start (out of memory)");
    Open = true;
    ResetOutput();
}

TDeflateStream::~TDeflateStream() {
    if (Open)
        deflateEnd(&Z);
}

void TDeflateStream::CheckWorking() const {
    if (Failed)
        throw ESWFError("Cannot write the movie after a failed write", TErrorKind::OutputFile);
}

void TDeflateStream::Write(std::span<const uint8_t> bytes) {
    CheckWorking();
    // zlib takes at most 4 GiB per call.
    while (!bytes.empty()) {
        size_t chunk = std::min<size_t>(bytes.size(), UINT32_MAX);
        Z.next_in = const_cast<Bytef*>(bytes.data());
        Z.avail_in = uInt(chunk);
        while (Z.avail_in > 0)
            Step(Z_NO_FLUSH);
        bytes = bytes.subspan(chunk);
    }
}

void TDeflateStream::SetPayloadKind(TPayloadKind kind) {
    const int level = kind == TPayloadKind::Deflated ? Z_NO_COMPRESSION
                      : kind == TPayloadKind::Coded  ? Z_BEST_SPEED
                                                     : Z_DEFAULT_COMPRESSION;
    if (level == Level)
        return;
    CheckWorking();
    // The switch ends the current deflate block, which needs output room.
    for (;;) {
        const int rc = deflateParams(&Z, level, Z_DEFAULT_STRATEGY);
        if (rc == Z_OK)
            break;
        if (rc != Z_BUF_ERROR || Z.avail_out == Buffer.size())
            throw ESWFError("Movie compression: zlib refused level " + std::to_string(level) +
                            " (code " + std::to_string(rc) + ")");
        HandOver();
    }
    Level = level;
}

void TDeflateStream::Finish() {
    CheckWorking();
    int rc;
    do {
        rc = Step(Z_FINISH);
    } while (rc != Z_STREAM_END);
    HandOver(false);
    deflateEnd(&Z);
    Open = false;
}

int TDeflateStream::Step(int flush) {
    int rc = deflate(&Z, flush);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
        throw ESWFError("Movie compression: zlib failed (code " + std::to_string(rc) + ")");
    if (Z.avail_out == 0)
        HandOver();
    return rc;
}

void TDeflateStream::HandOver(bool report) {
    try {
        Dest.Write(Buffer.data(), Buffer.size() - Z.avail_out);
    } catch (...) {
        Failed = true;
        throw;
    }
    ResetOutput();
    if (report && OnBlock)
        OnBlock(Z.total_in);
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
    for (const auto& [mark, kind] : Body.Kinds) {
        deflater.Write(body.subspan(from, mark - from));
        deflater.SetPayloadKind(kind);
        from = mark;
    }
    deflater.Write(body.subspan(from));
    deflater.Finish();
}

TStreamedMovieFile::TStreamedMovieFile(TBasedSWFStream& movie, TSafeFileStream& file,
                                       std::function<void(uint64_t consumed)> onBlock)
    : Movie(movie), File(file), Start(file.Position()), Deflater(File, std::move(onBlock)) {
    Movie.FSignature = "CWS";
    if (Movie.FVersion < MinCompressedVersion)
        Movie.FVersion = MinCompressedVersion;
    // Version and length are patched at the end.
    Movie.WriteFixedHeader(File);
    Movie.WriteHeaderTail(Deflater);
}

void TStreamedMovieFile::Finish() {
    Deflater.Finish();
    const uint64_t length = FixedHeaderSize + Deflater.TotalIn();
    if (length > UINT32_MAX)
        throw ESWFError("The movie is larger than 4 GiB", TErrorKind::Limit);
    Movie.FFileLength = uint32_t(length);
    TMemoryStream header;
    Movie.WriteFixedHeader(header);
    File.WriteAt(Start, header.Data);
}

void TBasedSWFStream::SaveToFile(const std::string& fileName) {
    TSafeFileStream file(fileName);
    SaveToStream(file);
    file.Commit();
}

} // namespace swf
