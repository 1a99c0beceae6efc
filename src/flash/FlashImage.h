#pragma once

#include "BMPReader.h"
#include "FlashObject.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace flash {

// A bitmap character: a JPEG passed through almost byte for byte
// (DefineBitsJPEG2), a BMP converted to lossless bitmap data
// (DefineBitsLossless, or DefineBitsLossless2 with alpha), or data the caller
// has already encoded.
class TFlashImage : public TFlashIDObject {
public:
    enum class TDataKind : uint8_t {
        None,
        JPEGFile,     // FileName, read when the movie is written
        JPEGMemory,   // JPEG bytes held by the image
        Bitmap,       // a decoded BMP held by the reader
        LosslessData, // finished zlib-compressed lossless data
    };

    TFlashImage();
    ~TFlashImage() override;

    void Assign(const swf::TBasedSWFObject& source) override;
    int MinVersion() const override;
    void WriteToStream(swf::TBitsEngine& be) override;

    // Dispatches on the extension: JPG and JPEG, BMP, in any case. Throws
    // swf::ESWFError; on failure the image keeps what it had.
    void LoadFromFile(const std::string& fileName);
    // A complete BMP file image; source names it in error messages.
    void LoadFromBitmapStream(std::span<const uint8_t> data, std::string_view source = {});
    // Lossless data must already be the zlib stream of the pixel layout; it is
    // written unchanged. Format 1 is 32-bit ARGB, written as format 5.
    void LoadRawData(std::span<const uint8_t> data, bool isJPEG, uint32_t width, uint32_t height,
                     uint8_t format, uint16_t colorCount, bool hasAlpha);

    const std::string& FileName() const { return FFileName; }
    bool IsJPEG() const { return FIsJPEG; }
    uint16_t Width() const { return FWidth; }
    uint16_t Height() const { return FHeight; }
    uint8_t Format() const { return FFormat; }
    uint16_t ColorCount() const { return FColorCount; }
    bool HasAlpha() const { return FHasAlpha; }
    uint32_t RowWidth() const { return FRowWidth; }
    TDataKind DataKind() const { return Kind; }

    // Progressive JPEGs are encoded again as baseline pictures.
    bool ConvertProgressive = true;

    void ReleasePayload() override;

private:
    void LoadJPEGFile(const std::string& fileName);
    void LoadBitmap(std::unique_ptr<TBMPReader> reader);
    // Clears the picture and its data; FileName and ConvertProgressive stay.
    void Reset();
    // The finished lossless data, made from the reader's pixels on first use.
    const std::vector<uint8_t>& LosslessData();
    size_t SizeHint() const override { return Data.size(); }
    void WriteJPEG(swf::TBitsEngine& be);
    void WriteLossless(swf::TBitsEngine& be);

    std::string FFileName;
    bool FIsJPEG = false;
    uint16_t FWidth = 0;
    uint16_t FHeight = 0;
    uint8_t FFormat = 0;
    uint16_t FColorCount = 0;
    bool FHasAlpha = false;
    uint32_t FRowWidth = 0;

    TDataKind Kind = TDataKind::None;
    std::vector<uint8_t> Data; // JPEG bytes or finished lossless data
    std::unique_ptr<TBMPReader> Reader;
};

} // namespace flash
