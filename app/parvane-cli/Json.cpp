/*
 * TJsonWriter appends JSON text to a string the caller owns and keeps one TLevel per open
 * container. Every value first passes through BeforeValue, which writes the comma and line break
 * that the innermost level calls for. Key sets AfterKey so that the value after it stays on the
 * key's line. Open pushes a level and Close pops it. A compact level passes its one-line layout on
 * to every container opened inside it.
 */
#include "Json.h"

#include "model/Text.h"

#include <array>
#include <cassert>

namespace cli {

namespace {

constexpr size_t IndentWidth = 2;
constexpr unsigned char FirstPrintable = 0x20;
constexpr std::array<char, 16> HexDigits{'0', '1', '2', '3', '4', '5', '6', '7',
                                         '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

} // namespace

std::string JsonQuote(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        switch (ch) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(ch) < FirstPrintable) {
                auto c = static_cast<unsigned char>(ch);
                out += "\\u00";
                out += HexDigits[c >> 4];
                out += HexDigits[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

void TJsonWriter::Indent() {
    Out += '\n';
    Out.append(Levels.size() * IndentWidth, ' ');
}

void TJsonWriter::BeforeValue() {
    if (AfterKey) {
        AfterKey = false;
        return;
    }
    // A top-level value needs no separator and no indent.
    if (Levels.empty())
        return;
    TLevel& level = Levels.back();
    // Only members after the first get a comma. A compact level adds a space after it, since no
    // line break follows.
    if (!level.Empty)
        Out += level.Compact ? ", " : ",";
    if (!level.Compact)
        Indent();
    level.Empty = false;
}

void TJsonWriter::Open(char bracket, bool compact) {
    BeforeValue();
    Out += bracket;
    // Inside a compact container everything stays on one line.
    bool inCompact = !Levels.empty() && Levels.back().Compact;
    Levels.push_back(TLevel{compact || inCompact});
}

void TJsonWriter::Close(char bracket) {
    assert(!Levels.empty() && !AfterKey && "close of a JSON container that is not open");
    TLevel level = Levels.back();
    Levels.pop_back();
    // An empty container closes on its own line as "{}" or "[]". Because the level is popped
    // first, Indent puts the closing bracket at the parent's depth.
    if (!level.Compact && !level.Empty)
        Indent();
    Out += bracket;
    // The newline after the outermost container ends the document.
    if (Levels.empty())
        Out += '\n';
}

void TJsonWriter::Key(std::string_view name) {
    assert(!Levels.empty() && !AfterKey && "a JSON key outside an object");
    BeforeValue();
    Out += JsonQuote(name);
    Out += ": ";
    AfterKey = true;
}

void TJsonWriter::Int(int64_t value) {
    BeforeValue();
    Out += std::to_string(value);
}

void TJsonWriter::Bool(bool value) {
    BeforeValue();
    Out += value ? "true" : "false";
}

void TJsonWriter::String(std::string_view storedText) {
    BeforeValue();
    Out += JsonQuote(model::StoredTextToUtf8(storedText));
}

} // namespace cli
