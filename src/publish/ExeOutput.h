#pragma once

#include "model/SlideShow.h"
#include "publish/HtmlPage.h"
#include "publish/PublishFiles.h"
#include "swf/SWFError.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace publish {

// The player window's kind, as the stub reads it.
enum class TExeStyle : int32_t { Normal, NormalWithoutBorder, FullScreen, FullScreenFitSize };

// The key that closes the player.
enum class TExitKey : int32_t { None, Esc, Space, Enter, Any };

struct TExeSettings {
    std::string Title{DefaultTitle};
    TExeStyle Style = TExeStyle::Normal;
    TExitKey KeyForExit = TExitKey::Any;
};

// Marks an executable that carries a show: the first four bytes of its tail.
inline constexpr uint32_t ExeSignature = 0x37941FD2;
// The signature and the stub's length.
inline constexpr size_t ExeTailSize = 8;
// Five int32 settings and the title's length.
inline constexpr size_t ExeHeaderSize = 24;

// Writing an executable failed. what() is the message the user sees; Detail()
// names the file and the cause.
class EExecutableError : public swf::ESWFError {
public:
    explicit EExecutableError(std::string detail)
        : swf::ESWFError("I/O Error."), DetailText(std::move(detail)) {}
    const std::string& Detail() const { return DetailText; }

private:
    std::string DetailText;
};

// What the executable output writes, and the stub it reads.
TPublishFiles ExecutableFiles(const std::string& targetFileName, const std::string& stubFileName);

// Writes the stub, the settings, the title, the movie and the tail to
// targetFileName through a temporary file in its folder, renamed over the
// target only when complete; the result is executable. A missing stub leaves
// no file. Throws EExecutableError when a file cannot be read or written;
// other errors of the movie writer (a cancel, a show that cannot be built)
// pass as they are.
void WriteExecutable(const std::string& targetFileName, const std::string& stubFileName,
                     const TExeSettings& settings, const model::TSlideShow& show,
                     const TMovieWriter& movie);

// What the stub finds behind itself.
struct TExePayload {
    uint32_t StubSize = 0;
    model::TColor BackColor = 0;
    int32_t Style = 0; // as stored; the reader does not judge the values
    int32_t KeyForExit = 0;
    int32_t MovieWidth = 0;
    int32_t MovieHeight = 0;
    std::string Title;
    // Where the movie lies in the file, and its bytes when they were read.
    uint64_t MovieOffset = 0;
    uint64_t MovieLength = 0;
    std::vector<uint8_t> Movie;
};

// Reads the block that the tail points to. Returns nothing when the file does
// not end in the signature; throws swf::ESWFError naming fileName when the
// block does not fit the file.
std::optional<TExePayload> ParseExecutable(std::span<const uint8_t> file,
                                           const std::string& fileName);

// Reads fileName (at most maxSize bytes) and parses it.
std::optional<TExePayload> ReadExecutable(const std::string& fileName, size_t maxSize);

// The settings, the title and where the movie lies, read from the tail and
// the block's head without loading the movie. Same results and errors as
// ReadExecutable, with Movie left empty.
// shownName, when given, names the file in errors (a link's target).
std::optional<TExePayload> ReadExecutableHeader(const std::string& fileName,
                                                const std::string& shownName = {});

} // namespace publish
