#pragma once

#include <string>
#include <string_view>

namespace model {

// Texts are held as the bytes stored; on this system they are UTF-8. Texts
// from files made on Windows may hold Windows-1252 bytes instead.

bool IsValidUtf8(std::string_view bytes);

// Every byte taken as a Windows-1252 character.
std::string Windows1252ToUtf8(std::string_view bytes);

// A stored text as UTF-8: unchanged when it is valid UTF-8, otherwise read
// as Windows-1252.
std::string StoredTextToUtf8(std::string_view bytes);

} // namespace model
