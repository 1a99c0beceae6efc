#include "publish/HtmlOutput.h"

#include "project/ProgramFolders.h"
#include "swf/SWFError.h"
#include "swf/Streams.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>

namespace publish {

namespace fs = std::filesystem;

namespace {

// The player's package holds a few dozen files of some tens of megabytes; a
// folder far beyond that is not the player.
constexpr size_t MaxWebPlayerFiles = 1000;
constexpr uintmax_t MaxWebPlayerBytes = uintmax_t(512) << 20;
constexpr const char* TempFolderPattern = ".tmp-XXXXXX";

[[noreturn]] void Fail(const std::string& what, const std::error_code& error) {
    throw swf::ESWFError(what + ": " + error.message());
}

// What mkdir would give a new folder: everything the user's umask allows.
mode_t NewFolderMode() {
    constexpr mode_t AllAccess = 0777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return AllAccess & ~mask;
}

void CopyTree(const fs::path& source, const fs::path& target) {
    std::error_code error;
    fs::recursive_directory_iterator it(source, error);
    if (error)
        Fail("Cannot read the web player folder \"" + source.string() + "\"", error);
    size_t files = 0;
    uintmax_t bytes = 0;
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error)
            Fail("Cannot read the web player folder \"" + source.string() + "\"", error);
        if (++files > MaxWebPlayerFiles)
            throw swf::ESWFError("The web player folder \"" + source.string() +
                                 "\" holds more than " + std::to_string(MaxWebPlayerFiles) +
                                 " files");
        const fs::path to = target / fs::relative(it->path(), source);
        if (it->is_directory(error)) {
            if (!fs::create_directory(to, error) && error)
                Fail("Cannot create \"" + to.string() + "\"", error);
            continue;
        }
        // Sockets, devices and broken links are no part of a player.
        if (!it->is_regular_file(error))
            continue;
        bytes += it->file_size(error);
        if (bytes > MaxWebPlayerBytes)
            throw swf::ESWFError("The web player folder \"" + source.string() +
                                 "\" is larger than " + std::to_string(MaxWebPlayerBytes >> 20) +
                                 " MiB");
        if (!fs::copy_file(it->path(), to, error))
            Fail("Cannot copy \"" + it->path().string() + "\" to \"" + to.string() + "\"", error);
    }
}

// The page's folder: "." for a page named without one.
fs::path PageFolder(const std::string& pageFolder) {
    return pageFolder.empty() ? fs::path(".") : fs::path(pageFolder);
}

fs::path WebPlayerTarget(const std::string& htmlFileName) {
    return PageFolder(fs::path(htmlFileName).parent_path().string()) / WebPlayerFolderName;
}

} // namespace

TWebPlayerCopy::TWebPlayerCopy(const std::string& sourceFolder, const std::string& pageFolder) {
    const fs::path source(sourceFolder);
    const fs::path script = source / WebPlayerScriptName;
    std::error_code error;
    if (!fs::is_regular_file(script, error))
        throw swf::ESWFError("The web player is missing: \"" + script.string() +
                             "\" does not exist");
    const fs::path folder = PageFolder(pageFolder);
    Target = folder / WebPlayerFolderName;
    // Hidden beside the page until it is complete.
    std::string hidden(".");
    hidden += WebPlayerFolderName;
    std::string pattern = (folder / hidden).string() + TempFolderPattern;
    if (::mkdtemp(pattern.data()) == nullptr)
        Fail("Cannot create a folder in \"" + folder.string() + "\"",
             std::error_code(errno, std::generic_category()));
    Temp = pattern;
    // A failed copy never gets to the destructor.
    try {
        // mkdtemp keeps the folder to its owner; a web server must read it.
        if (::chmod(Temp.c_str(), NewFolderMode()) != 0)
            Fail("Cannot open \"" + Temp.string() + "\" to readers",
                 std::error_code(errno, std::generic_category()));
        CopyTree(source, Temp);
    } catch (...) {
        fs::remove_all(Temp, error);
        throw;
    }
}

TWebPlayerCopy::~TWebPlayerCopy() {
    if (Temp.empty())
        return;
    std::error_code ignored;
    fs::remove_all(Temp, ignored);
}

void TWebPlayerCopy::Commit() {
    assert(!Temp.empty() && "committed once");
    // Another publish into the same folder may put its copy there at any
    // moment: a rename that finds a folder in place becomes an exchange, and
    // an exchange whose partner went meanwhile a rename again. After an
    // exchange the older copy sits in the temporary folder, which goes as
    // usual.
    constexpr int Attempts = 3;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (::rename(Temp.c_str(), Target.c_str()) == 0) {
            Temp.clear();
            return;
        }
        if (errno != ENOTEMPTY && errno != EEXIST && errno != ENOTDIR)
            break;
        if (::renameat2(AT_FDCWD, Temp.c_str(), AT_FDCWD, Target.c_str(), RENAME_EXCHANGE) == 0)
            return;
        if (errno != ENOENT)
            break;
    }
    Fail("Cannot put the web player in \"" + Target.string() + "\"",
         std::error_code(errno, std::generic_category()));
}

void WriteMovieFile(const std::string& fileName, std::span<const uint8_t> movie) {
    swf::TSafeFileStream stream(fileName);
    stream.Write(movie);
    stream.Commit();
}

TPublishFiles HtmlFiles(const std::string& htmlFileName, const THtmlSettings& settings) {
    TPublishFiles files;
    files.Written.push_back({htmlFileName, "the page"});
    files.Written.push_back({MoviePathForPage(htmlFileName, settings.SWFFileName), "the movie"});
    if (settings.WebPlayer)
        files.Written.push_back(
            {WebPlayerTarget(htmlFileName).string(), "the web player folder", true});
    return files;
}

THtmlOutputFiles WriteHtmlOutput(const std::string& htmlFileName, const THtmlSettings& settings,
                                 const model::TSlideShow& show, std::span<const uint8_t> movie) {
    if (!IsMovieBaseName(settings.SWFFileName))
        throw swf::ESWFError("The movie's name \"" + settings.SWFFileName +
                             "\" is not a file name: the movie must sit beside the page");
    THtmlOutputFiles files;
    files.Page = htmlFileName;
    files.Movie = MoviePathForPage(htmlFileName, settings.SWFFileName);

    std::optional<TWebPlayerCopy> player;
    if (settings.WebPlayer) {
        player.emplace(project::DataFile(WebPlayerFolderName),
                       fs::path(htmlFileName).parent_path().string());
        files.WebPlayer = player->Folder();
    }
    WriteMovieFile(files.Movie, movie);
    if (player)
        player->Commit();
    const std::string movieName = fs::path(files.Movie).filename().string();
    WriteHtmlPage(htmlFileName, HtmlPageText(show, settings.Title, movieName, settings.WebPlayer));
    return files;
}

} // namespace publish
