#pragma once

// Whole-tag vectors written from the format: a tag object, the bytes it must
// write (header included) and its description. The same vector is read back
// through the family's factory and must give an equal object.

#include "swf/BitsEngine.h"
#include "swf/BitsReader.h"
#include "swf/JsonWriter.h"
#include "swf/SWFObject.h"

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
using TagCreator = std::unique_ptr<TSWFObject> (*)(uint16_t code, uint8_t swfVersion);

struct TagCase {
    std::string Name;
    std::function<std::unique_ptr<TSWFObject>()> Make;
    std::function<bool(const TSWFObject&, const TSWFObject&)> Equal;
    Bytes Expected;
    std::string Json; // Describe's fields inside one object
};

// Parameterised test names print the case name, not its bytes.
inline void PrintTo(const TagCase& c, std::ostream* os) {
    *os << c.Name;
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
            [](const TSWFObject& a, const TSWFObject& b) {
                return typeid(a) == typeid(T) && typeid(b) == typeid(T) &&
                       static_cast<const T&>(a) == static_cast<const T&>(b);
            },
            std::move(expected), std::move(json)};
}

inline Bytes WriteTag(TSWFObject& tag) {
    TMemoryStream out;
    TBitsEngine be(out);
    tag.WriteToStream(be);
    return out.Data;
}

// Reads one whole tag; the body must be consumed exactly.
inline std::unique_ptr<TSWFObject> ReadTag(const Bytes& bytes, TagCreator create,
                                           uint8_t swfVersion = 6) {
    TBitsReader reader(bytes);
    TTagHeader header = ReadTagHeader(reader);
    EXPECT_EQ(header.Length, reader.Remaining());
    auto tag = create(header.Code, swfVersion);
    if (!tag) {
        ADD_FAILURE() << "no class for tag code " << header.Code;
        return nullptr;
    }
    TBitsReader body(reader.ReadBytes(header.Length), header.BodyOffset);
    tag->ReadFromStream(body);
    EXPECT_EQ(body.Remaining(), 0u);
    return tag;
}

// Reads a body alone, for the tests of malformed bodies.
inline void ReadBody(uint16_t code, const Bytes& body, TagCreator create) {
    auto tag = create(code, 6);
    ASSERT_NE(tag, nullptr);
    TBitsReader reader(body);
    tag->ReadFromStream(reader);
}

inline std::string DescribeTag(const TSWFObject& tag) {
    TJsonWriter out;
    out.BeginObject();
    tag.Describe(out);
    out.EndObject();
    return out.Take();
}

// The three checks of a vector, shared by the families' parameterised tests.
inline void ExpectWritesVector(const TagCase& c) {
    auto tag = c.Make();
    EXPECT_EQ(WriteTag(*tag), c.Expected);
}

inline void ExpectReadsVector(const TagCase& c, TagCreator create) {
    auto read = ReadTag(c.Expected, create);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(c.Equal(*read, *c.Make()));
    EXPECT_EQ(WriteTag(*read), c.Expected);
    EXPECT_EQ(DescribeTag(*read), c.Json);
}

} // namespace swf::testdata
