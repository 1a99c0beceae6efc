#pragma once

#include "SWFTools.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace swf {

// A small streaming JSON writer for one-line descriptions of movies and tags.
// Strings that are not valid UTF-8 are taken as Windows-1252.
class TJsonWriter {
public:
    // Inside an object: Key() then one value, or a Begin*() for a nested value.
    TJsonWriter& Key(std::string_view key);
    TJsonWriter& BeginObject();
    TJsonWriter& EndObject();
    TJsonWriter& BeginArray();
    TJsonWriter& EndArray();
    TJsonWriter& Value(int64_t v);
    TJsonWriter& Value(uint64_t v);
    TJsonWriter& Value(int v) { return Value(int64_t(v)); }
    TJsonWriter& Value(unsigned v) { return Value(uint64_t(v)); }
    TJsonWriter& Value(double v);
    TJsonWriter& Value(bool v);
    TJsonWriter& Value(std::string_view v);
    TJsonWriter& Value(const char* v) { return Value(std::string_view(v)); }
    TJsonWriter& Null();

    template <typename T> TJsonWriter& Field(std::string_view key, const T& v) {
        Key(key);
        return Value(v);
    }

    // The primitive records under the format's field names.
    TJsonWriter& Rect(const TRectRec& r);
    TJsonWriter& Matrix(const TMatrixRec& m);
    TJsonWriter& ColorTransform(const TColorTransformRec& c);
    // A packed colour as "#RRGGBB" or "#RRGGBBAA".
    TJsonWriter& Color(uint32_t packed, bool withAlpha);

    const std::string& Text() const { return Out; }
    std::string Take() { return std::move(Out); }

private:
    void BeforeValue();
    void AppendString(std::string_view v);

    std::string Out;
    // true while the container on top has no element yet.
    std::vector<bool> FirstInContainer;
    bool AfterKey = false;
};

} // namespace swf
