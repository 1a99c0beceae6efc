#pragma once

// Whole-tag vectors written from the format: a tag object, the bytes it must
// write (header included) and its description. ExpectRoundTrip is the one
// check every tag family runs over its table: the object writes the bytes,
// the bytes read back through the factory to an equal object, and a clone and
// an Assign give an object equal in every field. A field that Assign leaves
// out shows here as long as one case sets it; ExpectAssignCopiesAll covers
// the fields no case sets.

#include "swf/BitsEngine.h"
#include "swf/BitsReader.h"
#include "swf/JsonWriter.h"
#include "swf/SWFObject.h"
#include "swf/SWFTagFactory.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

namespace swf::testdata {

using Bytes = std::vector<uint8_t>;
using TagMaker = std::function<std::unique_ptr<TSWFObject>()>;

struct TagCase {
    std::string Name;
    TagMaker Make;
    // Same class and every field equal.
    std::function<bool(const TSWFObject&, const TSWFObject&)> Equal;
    Bytes Expected;
    // Describe's fields inside one object; empty where the family's tests
    // check descriptions apart (the read object is then described as Make's).
    std::string Json;
    // What reading Expected gives where that is not Make's object (a flag the
    // writer settles itself, a name converted on the way).
    TagMaker ReadBack = {};
    // The movie version the bytes are read with.
    uint8_t Version = 6;
    // Copies, from the source to a new copy, the fields Assign leaves alone
    // by design (a shape's id is the movie's to give); null where there are none.
    std::function<void(TSWFObject& copy, const TSWFObject& source)> AssignLeaves = {};
};

// Parameterised test names print the case name, not its bytes.
inline void PrintTo(const TagCase& c, std::ostream* os) {
    *os << c.Name;
}

// Equal for tags of one class: the first of Bases the tag derives from
// compares them (its operator== compares the fields of the derived classes).
template <typename Base, typename... More> bool SameTag(const TSWFObject& a, const TSWFObject& b) {
    if (typeid(a) != typeid(b))
        return false;
    if (auto* base = dynamic_cast<const Base*>(&a))
        return *base == static_cast<const Base&>(b);
    if constexpr (sizeof...(More) > 0)
        return SameTag<More...>(a, b);
    else
        return false;
}

template <typename T>
TagCase MakeTagCase(std::string name, std::function<void(T&)> fill, Bytes expected,
                    std::string json) {
    return {std::move(name),
            [fill] {
                auto tag = std::make_unique<T>();
                fill(*tag);
                return tag;
            },
            SameTag<T>, std::move(expected), std::move(json)};
}

// A tag's bytes from its code and body: the header word holds the code above
// a 6-bit length, 63 meaning that a 32-bit length follows.
inline Bytes TagBytes(uint16_t code, const Bytes& body) {
    constexpr size_t LongLength = 63;
    bool isLong = body.size() >= LongLength;
    uint16_t word = uint16_t(code << 6 | (isLong ? LongLength : body.size()));
    Bytes out = {uint8_t(word), uint8_t(word >> 8)};
    if (isLong) {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(uint8_t(body.size() >> shift));
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A case whose vector is the body alone.
inline TagCase BodyCase(std::string name, uint16_t code, TagMaker make,
                        std::function<bool(const TSWFObject&, const TSWFObject&)> equal,
                        const Bytes& body, TagMaker readBack = {}, uint8_t swfVersion = 6) {
    return {std::move(name),     std::move(make), std::move(equal), TagBytes(code, body), "",
            std::move(readBack), swfVersion};
}

inline Bytes WriteTag(TSWFObject& tag) {
    TMemoryStream out;
    TBitsEngine be(out);
    tag.WriteToStream(be);
    return out.Data;
}

// The body alone, as WriteTagBody gives it.
inline Bytes WriteBody(TSWFObject& tag) {
    TMemoryStream out;
    TBitsEngine be(out);
    tag.WriteTagBody(be);
    EXPECT_EQ(be.PendingBits(), 0);
    return out.Data;
}

// Reads one whole tag; the body must be consumed exactly.
inline std::unique_ptr<TSWFObject> ReadTag(const Bytes& bytes, uint8_t swfVersion = 6) {
    TBitsReader reader(bytes);
    TTagHeader header = ReadTagHeader(reader);
    EXPECT_EQ(header.Length, reader.Remaining());
    auto tag = CreateTagObject(header.Code, swfVersion);
    if (!tag) {
        ADD_FAILURE() << "no class for tag code " << header.Code;
        return nullptr;
    }
    TBitsReader body(reader.ReadBytes(header.Length), header.BodyOffset);
    tag->ReadFromStream(body);
    EXPECT_EQ(body.Remaining(), 0u);
    return tag;
}

// Reads a body alone, for the tests of malformed bodies; throws what the
// reader throws.
inline std::unique_ptr<TSWFObject> ReadBody(uint16_t code, const Bytes& body,
                                            uint8_t swfVersion = 6) {
    auto tag = CreateTagObject(code, swfVersion);
    if (!tag) {
        ADD_FAILURE() << "no class for tag code " << code;
        return nullptr;
    }
    TBitsReader reader(body);
    tag->ReadFromStream(reader);
    return tag;
}

inline std::string DescribeTag(const TSWFObject& tag) {
    TJsonWriter out;
    out.BeginObject();
    tag.Describe(out);
    out.EndObject();
    return out.Take();
}

// A tag's copy as the factory makes it: a new object of its code with the
// source assigned.
inline std::unique_ptr<TSWFObject> CloneTag(const TSWFObject& source, uint8_t swfVersion) {
    auto copy = CreateTagObject(source.TagCode(), swfVersion);
    if (copy)
        copy->Assign(source);
    return copy;
}

// The one check of a tag case (see the top of this file).
inline void ExpectRoundTrip(const TagCase& c) {
    auto source = c.Make();
    EXPECT_EQ(WriteTag(*source), c.Expected) << "written";

    auto read = ReadTag(c.Expected, c.Version);
    ASSERT_NE(read, nullptr);
    auto wanted = c.ReadBack ? c.ReadBack() : c.Make();
    EXPECT_TRUE(c.Equal(*read, *wanted)) << "read back";
    EXPECT_EQ(WriteTag(*read), c.Expected) << "written again";
    EXPECT_EQ(DescribeTag(*read), c.Json.empty() ? DescribeTag(*wanted) : c.Json) << "described";

    auto clone = CloneTag(*source, c.Version);
    ASSERT_NE(clone, nullptr);
    if (c.AssignLeaves)
        c.AssignLeaves(*clone, *source);
    EXPECT_TRUE(c.Equal(*clone, *source)) << "cloned";
    EXPECT_EQ(WriteTag(*clone), c.Expected) << "clone written";
    EXPECT_EQ(DescribeTag(*clone), DescribeTag(*source)) << "clone described";

    // Assigned over an object that holds the same already: lists are
    // replaced, not added to.
    auto target = c.Make();
    target->Assign(*source);
    EXPECT_TRUE(c.Equal(*target, *source)) << "assigned over itself";
    EXPECT_EQ(WriteTag(*target), c.Expected) << "assigned copy written";
}

// For the fields the vectors leave at their defaults: source sets every
// field away from what blank (a new object of its class) holds, and blank,
// once source is assigned to it, equals source, writes its bytes and
// describes alike.
inline void
ExpectAssignCopiesAll(TSWFObject& source, std::unique_ptr<TSWFObject> blank,
                      const std::function<bool(const TSWFObject&, const TSWFObject&)>& equal) {
    ASSERT_FALSE(equal(*blank, source)) << "the blank object is not blank";
    blank->Assign(source);
    EXPECT_TRUE(equal(*blank, source)) << "assigned";
    EXPECT_EQ(WriteTag(*blank), WriteTag(source)) << "assigned copy written";
    EXPECT_EQ(DescribeTag(*blank), DescribeTag(source)) << "assigned copy described";
}

} // namespace swf::testdata
