/*
 * Maps tag codes to their names, writes and reads the short or long tag header, and frames each
 * tag's body. TSWFObject::WriteToStream renders the body into a memory stream through the
 * subclass's WriteTagBody. It records the body's size in FBodySize, writes the header form that
 * size calls for, and then copies the body after the header.
 */
#include "SWFObject.h"

#include "SWFError.h"

#include <array>
#include <cassert>
#include <typeinfo>

namespace swf {

namespace {

// Filled at compile time from SWFTags.def; any code the list does not name keeps an empty view.
constexpr std::array<std::string_view, MaxTagCode + 1> TagNames = [] {
    std::array<std::string_view, MaxTagCode + 1> names{};
#define SWF_TAG(Name, Code, Make) names[Code] = #Name;
#include "SWFTags.def"
    return names;
}();

} // namespace

std::string_view TagName(uint16_t code) {
    return code < TagNames.size() ? TagNames[code] : "";
}

void WriteTagHeader(TBitsEngine& be, uint16_t code, uint32_t bodySize, THeaderForm form) {
    assert(be.PendingBits() == 0 && "tags start on a byte boundary");
    assert(code <= MaxTagCode && "a tag code has 10 bits");
    // Example: a 10-byte body of code 2 packs into the single word 2<<6|10 = 138. A 100-byte body
    // writes the word 2<<6|63 and then 100 as a double word.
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
    const auto& s = static_cast<const TSWFObject&>(source);
    // A class written under more than one code (DefineShape2 or 3) keeps the
    // source's, which its fields were made for.
    FTagCode = s.FTagCode;
    FBodySize = s.FBodySize;
}

void TSWFObject::WriteToStream(TBitsEngine& be) {
    // End and ShowFrame have no body, so they skip the memory-stream pass and write a bare short
    // header.
    if (FTagCode == uint16_t(TTagCode::End) || FTagCode == uint16_t(TTagCode::ShowFrame)) {
        WriteTagHeader(be, FTagCode, 0);
        return;
    }
    TMemoryStream body;
    {
        // The inner engine is scoped so it is destroyed before the body's size is read.
        TBitsEngine bodyEngine(body);
        WriteTagBody(bodyEngine);
        assert(bodyEngine.PendingBits() == 0 && "a tag body ends on a byte boundary");
    }
    if (body.Size() > UINT32_MAX)
        throw ESWFError("The body of tag " + std::string(TagName(FTagCode)) +
                        " is larger than 4 GiB");
    FBodySize = uint32_t(body.Size());
    WriteTagHeader(be, FTagCode, FBodySize);
    if (FBodySize > 0)
        be.Target().Write(body.Data);
}

} // namespace swf
