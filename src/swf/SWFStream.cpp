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

namespace {

// Feeds a zlib stream and hands every full output block to the destination.
class TDeflater final : public TStream {
public:
    TDeflater(TStream& dest, std::function<void(uint64_t consumed)> onBlock)
        : Dest(dest), OnBlock(std::move(onBlock)), Buffer(CompressBlockSize) {
        if (deflateInit2(&Z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, ZlibWindowBits, DefaultMemLevel,
                         Z_DEFAULT_STRATEGY) != Z_OK)
            throw ESWFError("Error");
        Open = true;
        ResetOutput();
    }
    ~TDeflater() override {
        if (Open)
            deflateEnd(&Z);
    }

    void Write(std::span<const uint8_t> bytes) override {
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

    void Finish() {
        int rc;
        do {
            rc = Step(Z_FINISH);
        } while (rc != Z_STREAM_END);
        size_t used = Buffer.size() - Z.avail_out;
        if (used > 0)
            Dest.Write(Buffer.data(), used);
        deflateEnd(&Z);
        Open = false;
    }

private:
    int Step(int flush) {
        int rc = deflate(&Z, flush);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            throw ESWFError("Error");
        if (Z.avail_out == 0) {
            Dest.Write(Buffer.data(), Buffer.size());
            ResetOutput();
            if (OnBlock)
                OnBlock(Z.total_in);
        }
        return rc;
    }
    void ResetOutput() {
        Z.next_out = Buffer.data();
        Z.avail_out = uInt(Buffer.size());
    }

    TStream& Dest;
    std::function<void(uint64_t)> OnBlock;
    std::vector<uint8_t> Buffer;
    z_stream Z{};
    bool Open = false;
};

} // namespace

void TBasedSWFStream::SaveCompressed(TStream& dest) {
    FSignature = "CWS";
    if (FVersion < MinCompressedVersion)
        FVersion = MinCompressedVersion;
    {
        TBitsEngine be(dest);
        be.WriteBytes(std::span(reinterpret_cast<const uint8_t*>(FSignature.data()), 3));
        be.WriteByte(FVersion);
        be.WriteDWord(FFileLength);
    }
    double total = double(Body.Size()) - 22.0;
    TDeflater deflater(dest, [this, total](uint64_t consumed) {
        if (!OnProgress || total <= 0)
            return;
        OnProgress(*this, int(std::nearbyint(double(consumed) / total * 100.0)),
                   TProgressStage::Compress);
    });
    WriteHeaderTail(deflater);
    deflater.Write(Body.Data);
    deflater.Finish();
}

void TBasedSWFStream::SaveToFile(const std::string& fileName) {
    TSafeFileStream file(fileName);
    SaveToStream(file);
    file.Commit();
}

} // namespace swf
