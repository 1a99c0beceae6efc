#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace generator {

// What is wrong with a PNG file that libpng would stop on (signature, chunk
// names, lengths, the CRC of a critical chunk, IHDR, PLTE, IDAT and IEND, and
// image data that does not inflate to the image's rows), or nothing. libpng prints such errors to
// stderr itself before the image reader sees them, so damaged files are turned away here with a
// message of ours instead.
std::optional<std::string> PngDamage(std::span<const uint8_t> file);

} // namespace generator
