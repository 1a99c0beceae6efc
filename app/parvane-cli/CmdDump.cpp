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
} // namespace

int RunDump(const TArguments& args) {
    args.ExpectPositionals(1, 1, "MOVIE.swf");
    const std::string& fileName = args.Positionals[0];
    try {
        std::vector<uint8_t> data = swf::ReadWholeFile(fileName, MaxMovieFileSize);
        swf::TSWFFile file = swf::ReadSWFFile(data);
        swf::DumpMovie(file, [](const std::string& line) { std::cout << line << '\n'; });
    } catch (const swf::ESWFError& e) {
        std::cout.flush();
        std::string message = e.what();
        // Errors of the file system name the file already.
        if (message.find(fileName) == std::string::npos)
            message = fileName + ": " + message;
        throw ECommandError(message);
    }
    return ExitSuccess;
}

} // namespace cli
