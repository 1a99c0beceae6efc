#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace publish {

// A page opened from a folder or a disc (file://) may not fetch() the files
// beside it; it finds them instead as data in script files, which browsers
// load from file://. These live in the offline folder beside the page: its
// loader script, the web player's WebAssembly files under the player's folder
// name, and the movie under its file name. The file "<path>" beside the page
// is answered by the folder "offline/<path>/" holding 1.js, 2.js, ...
inline constexpr std::string_view OfflineFolderName = "offline";
inline constexpr std::string_view OfflineLoaderName = "loader.js";

// How a file's bytes are stored: as they are, or deflated (zlib) first, for
// files that shrink well; both are base64 text in the scripts.
enum class TOfflineEncoding { Plain, Deflate };

// Bytes of the stored data per script, so that no script gets too large for
// a browser to load as one text.
inline constexpr size_t OfflinePartBytes = size_t(4) << 20;

// Writes bytes as the parts 1.js, 2.js, ... into folder, which must exist,
// each one call parvaneOfflinePart(info, base64) where info gives the part's
// number, the number of parts, the file's size and MIME type and the
// encoding. Throws swf::ESWFError naming the file that failed.
void WriteOfflineData(const std::filesystem::path& folder, std::span<const uint8_t> bytes,
                      std::string_view mimeType, TOfflineEncoding encoding);
// The same, plain, for the bytes of a file, read one part at a time so that a
// large file is never held whole.
void WriteOfflineFile(const std::filesystem::path& folder, const std::string& fileName,
                      std::string_view mimeType);

} // namespace publish
