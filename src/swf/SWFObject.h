#pragma once

#include "BitsEngine.h"
#include "BitsReader.h"
#include "JsonWriter.h"

#include <cstdint>
#include <string_view>

namespace swf {

// SWF tag codes, named as the format names the tags.
enum class TTagCode : uint16_t {
#define SWF_TAG(Name, Code, Make) Name = Code,
#include "SWFTags.def"
};

// The format's name of a tag code, or an empty view for codes it does not name.
std::string_view TagName(uint16_t code);

// Body lengths of 63 and more, and always the lossless bitmaps and the video
// stream, take the long header with a 32-bit length.
constexpr uint16_t ShortLengthLimit = 63;
// The header word holds the code above a 6-bit length.
constexpr int TagCodeShift = 6;
constexpr uint16_t MaxTagCode = (1u << (16 - TagCodeShift)) - 1;
constexpr bool UsesLongHeader(uint16_t code, uint32_t bodySize) {
    return bodySize >= ShortLengthLimit || code == uint16_t(TTagCode::DefineBitsLossless) ||
           code == uint16_t(TTagCode::DefineBitsLossless2) ||
           code == uint16_t(TTagCode::DefineVideoStream);
}

enum class THeaderForm { ByLength, Long };

// The one place where tag headers are written and read. Long forces the
// long form whatever the length (MP3 stream blocks use it).
void WriteTagHeader(TBitsEngine& be, uint16_t code, uint32_t bodySize,
                    THeaderForm form = THeaderForm::ByLength);

struct TTagHeader {
    uint16_t Code = 0;
    uint32_t Length = 0;
    size_t HeaderOffset = 0; // file offset of the header word
    size_t BodyOffset = 0;   // file offset of the body
};
TTagHeader ReadTagHeader(TBitsReader& reader);

enum class TObjectKind { SWFTag = 0, FlashObject = 1 };

// The root of SWF tag objects and object-layer objects.
class TBasedSWFObject {
public:
    virtual ~TBasedSWFObject() = default;
    virtual void Assign(const TBasedSWFObject& source) = 0;
    virtual TObjectKind ObjectKind() const = 0;
    virtual int MinVersion() const { return 1; }
    virtual void WriteToStream(TBitsEngine& be) = 0;
    // About how many bytes WriteToStream will write, when that is known and
    // large (a payload held in memory); 0 otherwise. Lets the movie size its
    // body once instead of growing it step by step.
    virtual size_t SizeHint() const { return 0; }
    // Frees what the object holds only to write it (a payload in memory),
    // once it has been written for the last time.
    virtual void ReleasePayload() {}
};

// The base of every tag class: WriteToStream frames the body that
// WriteTagBody produces.
class TSWFObject : public TBasedSWFObject {
public:
    explicit TSWFObject(TTagCode code) : FTagCode(uint16_t(code)) {}

    uint16_t TagCode() const { return FTagCode; }
    uint32_t BodySize() const { return FBodySize; }

    void Assign(const TBasedSWFObject& source) override;
    TObjectKind ObjectKind() const override { return TObjectKind::SWFTag; }
    void WriteToStream(TBitsEngine& be) override;
    // Parses a tag body; the reader covers exactly the body. Throws
    // ESWFError (through the reader) on data that does not fit.
    virtual void ReadFromStream(TBitsReader& reader) { (void)reader; }
    virtual void WriteTagBody(TBitsEngine& be) { (void)be; }
    // Adds the decoded fields, under the format's field names, to the JSON
    // object being written (the caller has written code, name and length).
    virtual void Describe(TJsonWriter& out) const { (void)out; }

protected:
    void SetTagCode(uint16_t code) { FTagCode = code; }

private:
    uint16_t FTagCode;
    uint32_t FBodySize = 0;
};

// Tags with an empty body.
class TSWFShowFrame final : public TSWFObject {
public:
    TSWFShowFrame() : TSWFObject(TTagCode::ShowFrame) {}
};

class TSWFEnd final : public TSWFObject {
public:
    TSWFEnd() : TSWFObject(TTagCode::End) {}
};

} // namespace swf
