/*
 * Builds JSON text in Out one token at a time. Every method that emits a value, including Key and
 * the Begin calls, first goes through BeforeValue, which uses the FirstInContainer stack and the
 * AfterKey flag to decide whether a comma is due. Begin calls push a level and End calls pop it.
 * Strings are converted with AnsiToUtf8 and escaped as they are appended, and the record helpers
 * turn the rectangle, matrix, colour transform and colour records into nested objects.
 */
#include "JsonWriter.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace swf {

// A value right after a key takes no comma and clears the flag. Inside a container every element
// but the first gets one. At the top level nothing is written, so consecutive top-level values run
// together.
void TJsonWriter::BeforeValue() {
    if (AfterKey) {
        AfterKey = false;
        return;
    }
    if (!FirstInContainer.empty()) {
        if (!FirstInContainer.back())
            Out += ',';
        FirstInContainer.back() = false;
    }
}

TJsonWriter& TJsonWriter::Key(std::string_view key) {
    assert(!AfterKey && "a key needs a value before the next key");
    // Keys go through BeforeValue too, which places the comma between members; the value that
    // follows then sees AfterKey and adds none.
    BeforeValue();
    AppendString(key);
    Out += ':';
    AfterKey = true;
    return *this;
}

TJsonWriter& TJsonWriter::BeginObject() {
    BeforeValue();
    Out += '{';
    FirstInContainer.push_back(true);
    return *this;
}

TJsonWriter& TJsonWriter::EndObject() {
    assert(!FirstInContainer.empty() && "EndObject without BeginObject");
    FirstInContainer.pop_back();
    Out += '}';
    return *this;
}

TJsonWriter& TJsonWriter::BeginArray() {
    BeforeValue();
    Out += '[';
    FirstInContainer.push_back(true);
    return *this;
}

TJsonWriter& TJsonWriter::EndArray() {
    assert(!FirstInContainer.empty() && "EndArray without BeginArray");
    FirstInContainer.pop_back();
    Out += ']';
    return *this;
}

TJsonWriter& TJsonWriter::Value(int64_t v) {
    BeforeValue();
    Out += std::to_string(v);
    return *this;
}

TJsonWriter& TJsonWriter::Value(uint64_t v) {
    BeforeValue();
    Out += std::to_string(v);
    return *this;
}

TJsonWriter& TJsonWriter::Value(double v) {
    BeforeValue();
    if (!std::isfinite(v)) {
        Out += "null";
        return *this;
    }
    constexpr double ExactIntegerLimit = 9007199254740992.0; // 2^53
    // Integral values below 2^53 in magnitude print as integers, e.g. 3.0 as "3" and -0.0 as "0";
    // larger ones go through the %g search.
    if (v == std::trunc(v) && std::fabs(v) < ExactIntegerLimit) {
        Out += std::to_string(int64_t(v));
        return *this;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    // Prefer the shortest form that reads back to the same value.
    for (int precision = 1; precision <= 17; ++precision) {
        char candidate[32];
        std::snprintf(candidate, sizeof candidate, "%.*g", precision, v);
        // Tries 1 to 17 significant digits and keeps the first that parses back equal, e.g. 0.1
        // stops at one digit with "0.1".
        if (std::strtod(candidate, nullptr) == v) {
            Out += candidate;
            return *this;
        }
    }
    Out += buffer;
    return *this;
}

TJsonWriter& TJsonWriter::Value(bool v) {
    BeforeValue();
    Out += v ? "true" : "false";
    return *this;
}

TJsonWriter& TJsonWriter::Null() {
    BeforeValue();
    Out += "null";
    return *this;
}

TJsonWriter& TJsonWriter::Value(std::string_view v) {
    BeforeValue();
    AppendString(v);
    return *this;
}

void TJsonWriter::AppendString(std::string_view v) {
    // The text is converted to UTF-8 before escaping, so the loop works on output bytes, and
    // multibyte sequences pass through unchanged because all their bytes are 0x80 or above.
    std::string text = AnsiToUtf8(v);
    Out += '"';
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            Out += "\\\"";
            break;
        case '\\':
            Out += "\\\\";
            break;
        case '\n':
            Out += "\\n";
            break;
        case '\r':
            Out += "\\r";
            break;
        case '\t':
            Out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                Out += escaped;
            } else {
                Out += ch;
            }
        }
    }
    Out += '"';
}

TJsonWriter& TJsonWriter::Rect(const TRectRec& r) {
    BeginObject();
    Field("Xmin", r.Xmin).Field("Xmax", r.Xmax).Field("Ymin", r.Ymin).Field("Ymax", r.Ymax);
    return EndObject();
}

TJsonWriter& TJsonWriter::Matrix(const TMatrixRec& m) {
    BeginObject();
    // The scale and rotate pairs appear only when their flag is set and are converted from fixed
    // point with FixedToFloat; the translation is always written as stored.
    Field("HasScale", m.HasScale);
    if (m.HasScale)
        Field("ScaleX", FixedToFloat(m.ScaleX)).Field("ScaleY", FixedToFloat(m.ScaleY));
    Field("HasRotate", m.HasRotate);
    if (m.HasRotate)
        Field("RotateSkew0", FixedToFloat(m.RotateSkew0))
            .Field("RotateSkew1", FixedToFloat(m.RotateSkew1));
    Field("TranslateX", m.TranslateX).Field("TranslateY", m.TranslateY);
    return EndObject();
}

TJsonWriter& TJsonWriter::ColorTransform(const TColorTransformRec& c) {
    BeginObject();
    Field("HasAddTerms", c.HasAdd).Field("HasMultTerms", c.HasMult);
    if (c.HasMult) {
        // The int casts route each term through the integer Value overload.
        Field("RedMultTerm", int(c.MultR)).Field("GreenMultTerm", int(c.MultG));
        Field("BlueMultTerm", int(c.MultB));
        if (c.HasAlpha)
            Field("AlphaMultTerm", int(c.MultA));
    }
    if (c.HasAdd) {
        Field("RedAddTerm", int(c.AddR)).Field("GreenAddTerm", int(c.AddG));
        Field("BlueAddTerm", int(c.AddB));
        if (c.HasAlpha)
            Field("AlphaAddTerm", int(c.AddA));
    }
    return EndObject();
}

TJsonWriter& TJsonWriter::Color(uint32_t packed, bool withAlpha) {
    char buffer[16];
    // The lowest byte of packed is red, so 0x00332211 gives "#112233"; with alpha, the top byte is
    // appended last.
    if (withAlpha)
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", packed & 0xFF, packed >> 8 & 0xFF,
                      packed >> 16 & 0xFF, packed >> 24 & 0xFF);
    else
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", packed & 0xFF, packed >> 8 & 0xFF,
                      packed >> 16 & 0xFF);
    return Value(std::string_view(buffer));
}

} // namespace swf
