/*
 * Maps tag codes to their object classes through the SWFTags.def table, and reads a raw tag's body
 * into a new object of that class. Both ReadTagObject overloads pass the work to ReadTagBody,
 * which creates the object and gives it a bit reader over the body. Any ESWFError that escapes is
 * rethrown through Within with the tag's TagLabel, so the message names the failing tag and its
 * offset. Codes with no class give null and their body is not read.
 */
#include "SWFTagFactory.h"

#include "SWFBitmaps.h"
#include "SWFButtons.h"
#include "SWFDisplayList.h"
#include "SWFError.h"
#include "SWFFonts.h"
#include "SWFShapes.h"
#include "SWFSounds.h"

namespace swf {

std::unique_ptr<TSWFObject> CreateTagObject(uint16_t code, uint8_t swfVersion) {
    (void)swfVersion;
    // The cases come from SWFTags.def: each SWF_TAG(Name, Code, Make) entry becomes a case for
    // TTagCode::Name that returns its Make expression.
    switch (TTagCode(code)) {
#define SWF_TAG(Name, Code, Make)                                                                  \
    case TTagCode::Name:                                                                           \
        return Make;
#include "SWFTags.def"
    }
    // A code with no entry in the table falls out of the switch and gets null.
    return nullptr;
}

std::unique_ptr<TSWFObject> ReadTagObject(const TSWFFile& file, const TRawTag& tag) {
    return ReadTagObject(file.Version, tag, file.Body(tag));
}

std::unique_ptr<TSWFObject> ReadTagObject(uint8_t swfVersion, const TRawTag& tag,
                                          std::span<const uint8_t> body) {
    try {
        return ReadTagBody(swfVersion, tag, body);
    } catch (const ESWFError& e) {
        throw e.Within(TagLabel(tag));
    }
}

std::unique_ptr<TSWFObject> ReadTagBody(uint8_t swfVersion, const TRawTag& tag,
                                        std::span<const uint8_t> body) {
    auto object = CreateTagObject(tag.Code, swfVersion);
    // An unknown code returns null at this point, before any reader is built over its body.
    if (!object)
        return nullptr;
    TBitsReader reader(body, tag.BodyOffset);
    object->ReadFromStream(reader);
    return object;
}

std::string TagLabel(const TRawTag& tag) {
    std::string_view name = TagName(tag.Code);
    // The number stands in for a code that has no name: code 1000 at header offset 42 gives "Tag
    // 1000 at offset 42".
    return "Tag " + (name.empty() ? std::to_string(tag.Code) : std::string(name)) + " at offset " +
           std::to_string(tag.HeaderOffset);
}

} // namespace swf
