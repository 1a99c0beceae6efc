#include "SWFObject.h"

#include "SWFError.h"

#include <array>
#include <cassert>
#include <typeinfo>

namespace swf {

namespace {

constexpr std::array<std::string_view, 94> TagNames = [] {
    std::array<std::string_view, 94> names{};
    names[0] = "End";
    names[1] = "ShowFrame";
    names[2] = "DefineShape";
    names[4] = "PlaceObject";
    names[5] = "RemoveObject";
    names[6] = "DefineBits";
    names[7] = "DefineButton";
    names[8] = "JPEGTables";
    names[9] = "SetBackgroundColor";
    names[10] = "DefineFont";
    names[11] = "DefineText";
    names[12] = "DoAction";
    names[13] = "DefineFontInfo";
    names[14] = "DefineSound";
    names[15] = "StartSound";
    names[17] = "DefineButtonSound";
    names[18] = "SoundStreamHead";
    names[19] = "SoundStreamBlock";
    names[20] = "DefineBitsLossless";
    names[21] = "DefineBitsJPEG2";
    names[22] = "DefineShape2";
    names[23] = "DefineButtonCxform";
    names[24] = "Protect";
    names[26] = "PlaceObject2";
    names[28] = "RemoveObject2";
    names[32] = "DefineShape3";
    names[33] = "DefineText2";
    names[34] = "DefineButton2";
    names[35] = "DefineBitsJPEG3";
    names[36] = "DefineBitsLossless2";
    names[37] = "DefineEditText";
    names[39] = "DefineSprite";
    names[43] = "FrameLabel";
    names[45] = "SoundStreamHead2";
    names[46] = "DefineMorphShape";
    names[48] = "DefineFont2";
    names[56] = "ExportAssets";
    names[57] = "ImportAssets";
    names[58] = "EnableDebugger";
    names[59] = "DoInitAction";
    names[60] = "DefineVideoStream";
    names[61] = "VideoFrame";
    names[62] = "DefineFontInfo2";
    names[64] = "EnableDebugger2";
    names[65] = "ScriptLimits";
    names[66] = "SetTabIndex";
    names[69] = "FileAttributes";
    names[70] = "PlaceObject3";
    names[71] = "ImportAssets2";
    names[73] = "DefineFontAlignZones";
    names[74] = "CSMTextSettings";
    names[75] = "DefineFont3";
    names[76] = "SymbolClass";
    names[77] = "Metadata";
    names[78] = "DefineScalingGrid";
    names[82] = "DoABC";
    names[83] = "DefineShape4";
    names[84] = "DefineMorphShape2";
    names[86] = "DefineSceneAndFrameLabelData";
    names[87] = "DefineBinaryData";
    names[88] = "DefineFontName";
    names[89] = "StartSound2";
    names[90] = "DefineBitsJPEG4";
    names[91] = "DefineFont4";
    names[93] = "EnableTelemetry";
    return names;
}();

} // namespace

std::string_view TagName(uint16_t code) {
    return code < TagNames.size() ? TagNames[code] : "";
}

void WriteTagHeader(TBitsEngine& be, uint16_t code, uint32_t bodySize, THeaderForm form) {
    assert(be.PendingBits() == 0 && "tags start on a byte boundary");
    assert(code <= MaxTagCode && "a tag code has 10 bits");
    if (form == THeaderForm::Long || UsesLongHeader(code, bodySize)) {
        be.WriteWord(uint16_t(code << TagCodeShift | ShortLengthLimit));
        be.WriteDWord(bodySize);
    } else {
        be.WriteWord(uint16_t(code << TagCodeShift | bodySize));
    }
}

TTagHeader ReadTagHeader(TBitsReader& reader) {
    TTagHeader header;
    header.HeaderOffset = reader.FileOffset();
    uint16_t word = reader.ReadWord();
    header.Code = word >> TagCodeShift;
    header.Length = word & ShortLengthLimit;
    if (header.Length == ShortLengthLimit)
        header.Length = reader.ReadDWord();
    header.BodyOffset = reader.FileOffset();
    return header;
}

void TSWFObject::Assign(const TBasedSWFObject& source) {
    assert(typeid(source) == typeid(*this) && "Assign copies an object of the same class");
    BodySize_ = static_cast<const TSWFObject&>(source).BodySize_;
}

void TSWFObject::WriteToStream(TBitsEngine& be) {
    if (TagCode_ == uint16_t(TTagCode::End) || TagCode_ == uint16_t(TTagCode::ShowFrame)) {
        WriteTagHeader(be, TagCode_, 0);
        return;
    }
    TMemoryStream body;
    {
        TBitsEngine bodyEngine(body);
        WriteTagBody(bodyEngine);
        assert(bodyEngine.PendingBits() == 0 && "a tag body ends on a byte boundary");
    }
    if (body.Size() > UINT32_MAX)
        throw ESWFError("The body of tag " + std::string(TagName(TagCode_)) +
                        " is larger than 4 GiB");
    BodySize_ = uint32_t(body.Size());
    WriteTagHeader(be, TagCode_, BodySize_);
    if (BodySize_ > 0)
        be.Target().Write(body.Data);
}

} // namespace swf
