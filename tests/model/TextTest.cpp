/*
 * Checks the text helpers for strings read from show files. IsValidUtf8 accepts only well-formed
 * UTF-8; it rejects cut-off sequences, overlong forms, surrogates, code points above U+10FFFF and
 * stray continuation or invalid bytes. StoredTextToUtf8 keeps valid UTF-8 as it is and otherwise
 * re-encodes each byte from Windows-1252.
 */
#include "model/Text.h"

#include <gtest/gtest.h>

namespace {

using namespace model;

TEST(Text, IsValidUtf8) {
    struct TCase {
        std::string Bytes;
        bool Valid;
    };
    const TCase cases[] = {
        {"", true},
        {"plain", true},
        {"caf\xC3\xA9", true},
        {"\xE2\x82\xAC", true},     // euro sign
        {"\xF0\x9F\x93\xB7", true}, // camera, four bytes
        {"caf\xE9", false},         // Windows-1252 e acute
        {"\xC3", false},            // cut short
        {"\xE2\x82", false},
        {"\xC0\xAF", false},         // overlong slash
        {"\xE0\x80\xAF", false},     // overlong slash
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"\x80", false},             // continuation without a lead
        {"\xFF", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUtf8(c.Bytes), c.Valid) << testing::PrintToString(c.Bytes);
}

TEST(Text, StoredTextToUtf8KeepsUtf8AndReadsTheRestAsWindows1252) {
    EXPECT_EQ(StoredTextToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(StoredTextToUtf8("caf\xE9"), "caf\xC3\xA9");
    // In Windows-1252, 0x80 is the euro sign, which becomes the three bytes E2 82 AC in UTF-8.
    EXPECT_EQ(StoredTextToUtf8("\x80 5"), "\xE2\x82\xAC 5");
    EXPECT_EQ(StoredTextToUtf8("\x93quoted\x94"), "\xE2\x80\x9Cquoted\xE2\x80\x9D");
    // 0x81 has no Windows-1252 character, and here it becomes U+0081. 0xFF becomes U+00FF, two
    // bytes each.
    EXPECT_EQ(StoredTextToUtf8("\x81\xFF"), "\xC2\x81\xC3\xBF");
    // The string is built with an explicit length of 3, so the embedded NUL is part of the input
    // and must pass through.
    EXPECT_EQ(StoredTextToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

} // namespace
