#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Writes indented JSON into a string. Containers opened as compact keep their
// members on one line. Strings are the stored bytes: valid UTF-8 is kept,
// anything else is read as Windows-1252.
class TJsonWriter {
public:
    explicit TJsonWriter(std::string& out) : Out(out) {}

    void BeginObject(bool compact = false) { Open('{', compact); }
    void EndObject() { Close('}'); }
    void BeginArray(bool compact = false) { Open('[', compact); }
    void EndArray() { Close(']'); }
    void Key(std::string_view name);
    void Int(int64_t value);
    void Bool(bool value);
    void String(std::string_view storedText);

private:
    struct TLevel {
        bool Compact;
        bool Empty = true;
    };

    void Open(char bracket, bool compact);
    void Close(char bracket);
    // Separator and indent before a value, unless it follows its key.
    void BeforeValue();
    void Indent();

    std::string& Out;
    std::vector<TLevel> Levels;
    bool AfterKey = false;
};

// text as a quoted JSON string; text must be UTF-8.
std::string JsonQuote(std::string_view text);

} // namespace cli
