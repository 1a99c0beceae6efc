#pragma once

#include "SWFObject.h"
#include "SWFTools.h"
#include "Streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace swf {

constexpr int MinCompressedVersion = 6;
constexpr size_t FixedHeaderSize = 8; // signature, version, file length

enum class TProgressStage : uint8_t { Build = 1, Compress = 2 };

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

} // namespace swf
