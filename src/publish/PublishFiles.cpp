/*
 * Checks an output's file list before anything is built, in a fixed order: each written path must
 * be fit to write, then no written file may be an input of the show or of the output, then no two
 * written files may be the same file. Each failure throws ESWFError of kind OutputFile with the
 * first problem found.
 */
#include "publish/PublishFiles.h"

#include "swf/SWFError.h"

#include <filesystem>
#include <optional>

namespace publish {

namespace {

// The path as written to, for comparing outputs that may not exist yet.
std::filesystem::path Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::weakly_canonical(path, error);
    // weakly_canonical resolves the part of the path that exists and keeps the rest; if it fails,
    // the lexically normal path is compared instead.
    return error ? std::filesystem::path(path).lexically_normal() : absolute;
}

// Two outputs that are one file: the later one would replace the earlier.
std::optional<std::string> OutputOverOutput(const std::vector<project::TJobFile>& written) {
    // Tries every pair in list order; the first match refuses the later file j, naming i as the
    // role it already has.
    for (size_t i = 0; i < written.size(); ++i) {
        for (size_t j = i + 1; j < written.size(); ++j) {
            if (Absolute(written[i].Path) == Absolute(written[j].Path) ||
                project::SameFile(written[i].Path, written[j].Path))
                return "refusing to write " + written[j].Role + " \"" + written[j].Path +
                       "\": it is also " + written[i].Role;
        }
    }
    return std::nullopt;
}

} // namespace

TMovieWriter MovieBytesWriter(std::span<const uint8_t> movie) {
    return [movie](swf::TSafeFileStream& file) { file.Write(movie); };
}

TPublishFiles MovieFiles(const std::string& movieFileName) {
    // One written file, the movie, and no reads besides the show's own.
    return {{{movieFileName, "the movie"}}, {}};
}

void CheckPublishFiles(const model::TShowState& state, const TPublishFiles& files) {
    for (const project::TJobFile& file : files.Written) {
        if (const std::optional<std::string> problem =
                swf::OutputPathProblem(file.Path, file.Folder))
            throw swf::ESWFError("refusing to write " + file.Role + " \"" + file.Path +
                                     "\": " + *problem,
                                 swf::TErrorKind::OutputFile);
    }
    // The show's input files and the output's extra reads form one list for the overlap check.
    std::vector<project::TJobFile> read = project::BuildInputFiles(state);
    read.insert(read.end(), files.Read.begin(), files.Read.end());
    if (auto clash = project::OutputOverInput(files.Written, read))
        throw swf::ESWFError(*clash, swf::TErrorKind::OutputFile);
    if (auto clash = OutputOverOutput(files.Written))
        throw swf::ESWFError(*clash, swf::TErrorKind::OutputFile);
}

} // namespace publish
