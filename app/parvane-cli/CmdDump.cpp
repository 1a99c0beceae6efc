// parvane-cli dump MOVIE.swf: the header and every tag of a movie as JSON
// lines, so users and tests can look inside a published movie.
#include "Cli.h"
#include "swf/SWFDump.h"
#include "swf/SWFError.h"
#include "swf/Streams.h"

#include <iostream>

namespace cli {

namespace {
// An SWF file counts its length in 32 bits.
constexpr size_t MaxMovieFileSize = size_t(1) << 32;
// The movie is read as a stream, one tag at a time, so what it holds is
// bounded by its largest tag: one with a class up to this length (a bitmap
// of the player's largest stage is 256 MiB uncompressed).
constexpr size_t MaxTagLength = size_t(1) << 28;
} // namespace

int RunDump(const TArguments& args) {
    args.ExpectPositionals(1, 1, "MOVIE.swf");
    const std::string& fileName = args.Positionals[0];
    std::vector<uint8_t> data;
    try {
        // Its errors name the file.
        data = swf::ReadWholeFile(fileName, MaxMovieFileSize);
    } catch (const swf::ESWFError& e) {
        throw ECommandError(e.what());
    }
    try {
        swf::DumpMovieFile(
            data, [](const std::string& line) { std::cout << line << '\n'; }, MaxTagLength);
    } catch (const swf::ESWFError& e) {
        std::cout.flush();
        throw ECommandError(e.Within(fileName).what());
    }
    return ExitSuccess;
}

} // namespace cli
