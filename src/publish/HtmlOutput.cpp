#include "publish/HtmlOutput.h"

#include "project/ProgramFolders.h"
#include "publish/OfflineData.h"
#include "swf/SWFError.h"
#include "swf/Streams.h"
#include "swf/TempParts.h"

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
// Our page scripts (the offline loader, the clock for held sound) are a few
// kilobytes each.
constexpr size_t MaxPageScriptSize = size_t(1) << 20;
constexpr std::string_view MovieMimeType = "application/x-shockwave-flash";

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

[[noreturn]] void FailMissing(const fs::path& path) {
    throw swf::ESWFError("The web player is missing: \"" + path.string() + "\" does not exist");
}

// The data folder's folder name copied into a staged folder for target.
void StageCopy(std::optional<TStagedFolder>& staged, const fs::path& name, const fs::path& target) {
    const fs::path source(project::DataFile(name.string()));
    std::error_code error;
    if (!fs::is_directory(source, error))
        FailMissing(source);
    staged.emplace(target);
    CopyTree(source, staged->Staging());
}

// A script of ours in the data folder, read whole.
std::vector<uint8_t> ReadPageScript(const fs::path& name) {
    const fs::path script(project::DataFile(name.string()));
    std::error_code error;
    if (!fs::is_regular_file(script, error))
        FailMissing(script);
    return swf::ReadWholeFile(script.string(), MaxPageScriptSize);
}

void WritePageScript(const fs::path& file, const std::vector<uint8_t>& script) {
    swf::TSafeFileStream stream(file.string());
    stream.Write(script);
    stream.Commit();
}

// The web player's files beside a page, prepared by the constructor and
// AddMovie and put in place by Commit(): the player's folder, our clock for
// held sound and, in the offline folder, the copy of the player's data, the
// movie's data and the loader.
struct TWebPlayerFiles {
    TWebPlayerFiles(const fs::path& pageFolder, const std::string& movieName)
        : MovieName(movieName) {
        const fs::path folder = pageFolder.empty() ? fs::path(".") : pageFolder;
        const fs::path script =
            fs::path(project::DataFile(WebPlayerFolderName)) / WebPlayerScriptName;
        std::error_code error;
        if (!fs::is_regular_file(script, error))
            FailMissing(script);
        const fs::path offline(OfflineFolderName);
        Loader = ReadPageScript(offline / OfflineLoaderName);
        HeldSound = ReadPageScript(HeldSoundScriptName);
        HeldSoundFile = folder / HeldSoundScriptName;
        StageCopy(Player, WebPlayerFolderName, folder / WebPlayerFolderName);

        OfflineFolder = folder / offline;
        CreatedOffline = fs::create_directory(OfflineFolder, error);
        if (error)
            Fail("Cannot create \"" + OfflineFolder.string() + "\"", error);
        try {
            // The player's data under the player's folder name, as the
            // player asks for its files.
            StageCopy(PlayerData, offline / WebPlayerFolderName,
                      OfflineFolder / WebPlayerFolderName);
        } catch (...) {
            Discard();
            throw;
        }
    }
    ~TWebPlayerFiles() { Discard(); }
    TWebPlayerFiles(const TWebPlayerFiles&) = delete;
    TWebPlayerFiles& operator=(const TWebPlayerFiles&) = delete;

    // The movie's data, from the file that holds it.
    void AddMovie(const std::string& movieFile) {
        MovieData.emplace(OfflineFolder / MovieName);
        WriteOfflineFile(MovieData->Staging(), movieFile, MovieMimeType);
    }

    void Commit() {
        assert(MovieData && "the movie's data is staged before the commit");
        Player->Commit();
        PlayerData->Commit();
        MovieData->Commit();
        WritePageScript(OfflineFolder / OfflineLoaderName, Loader);
        WritePageScript(HeldSoundFile, HeldSound);
        Committed = true;
    }

    // An offline folder made for nothing goes again, once the staged ones in
    // it are gone.
    void Discard() {
        if (Committed || !CreatedOffline)
            return;
        PlayerData.reset();
        MovieData.reset();
        std::error_code ignored;
        fs::remove(OfflineFolder, ignored);
    }

    std::string MovieName;
    std::optional<TStagedFolder> Player;
    std::optional<TStagedFolder> PlayerData;
    std::optional<TStagedFolder> MovieData;
    std::vector<uint8_t> Loader;
    std::vector<uint8_t> HeldSound;
    fs::path HeldSoundFile;
    fs::path OfflineFolder;
    bool CreatedOffline = false;
    bool Committed = false;
};

// The page's folder: "." for a page named without one.
fs::path PageFolder(const std::string& pageFolder) {
    return pageFolder.empty() ? fs::path(".") : fs::path(pageFolder);
}

fs::path WebPlayerTarget(const std::string& htmlFileName) {
    return PageFolder(fs::path(htmlFileName).parent_path().string()) / WebPlayerFolderName;
}

} // namespace

TStagedFolder::TStagedFolder(const fs::path& target) : Target(target) {
    const fs::path folder = Target.has_parent_path() ? Target.parent_path() : fs::path(".");
    // Hidden beside the target until it is complete.
    const std::string hidden = (folder / ("." + Target.filename().string())).string();
    swf::RemoveStaleParts(hidden);
    std::string pattern = swf::PartTemplate(hidden);
    if (::mkdtemp(pattern.data()) == nullptr)
        Fail("Cannot create a folder in \"" + folder.string() + "\"",
             std::error_code(errno, std::generic_category()));
    Temp = pattern;
    // mkdtemp keeps the folder to its owner; a web server must read it.
    if (::chmod(Temp.c_str(), NewFolderMode()) != 0) {
        const std::error_code error(errno, std::generic_category());
        std::error_code ignored;
        fs::remove_all(Temp, ignored);
        Fail("Cannot open \"" + Temp.string() + "\" to readers", error);
    }
}

TStagedFolder::~TStagedFolder() {
    if (Temp.empty())
        return;
    std::error_code ignored;
    fs::remove_all(Temp, ignored);
}

void TStagedFolder::Commit() {
    assert(!Temp.empty() && "committed once");
    // Another publish into the same folder may put its copy there at any
    // moment: a rename that finds a folder in place becomes an exchange, and
    // an exchange whose partner went meanwhile a rename again. After an
    // exchange the older folder sits in the temporary folder, which goes as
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
    Fail("Cannot put \"" + Target.string() + "\" in place",
         std::error_code(errno, std::generic_category()));
}

void WriteMovieFile(const std::string& fileName, const TMovieWriter& movie) {
    swf::TSafeFileStream stream(fileName);
    movie(stream);
    stream.Commit();
}

TPublishFiles HtmlFiles(const std::string& htmlFileName, const THtmlSettings& settings) {
    TPublishFiles files;
    files.Written.push_back({htmlFileName, "the page"});
    files.Written.push_back({MoviePathForPage(htmlFileName, settings.SWFFileName), "the movie"});
    if (settings.WebPlayer) {
        const fs::path folder = PageFolder(fs::path(htmlFileName).parent_path().string());
        files.Written.push_back(
            {WebPlayerTarget(htmlFileName).string(), "the web player folder", true});
        files.Written.push_back(
            {(folder / HeldSoundScriptName).string(), "the web player's clock for held sound"});
        // The offline folder's copies of the player's data and of the movie
        // are replaced whole too.
        const fs::path offline = folder / OfflineFolderName;
        const std::string movieName =
            fs::path(MoviePathForPage(htmlFileName, settings.SWFFileName)).filename().string();
        files.Written.push_back(
            {(offline / WebPlayerFolderName).string(), "the web player's offline data", true});
        files.Written.push_back({(offline / movieName).string(), "the movie's offline data", true});
    }
    return files;
}

THtmlOutputFiles WriteHtmlOutput(const std::string& htmlFileName, const THtmlSettings& settings,
                                 const model::TSlideShow& show, const TMovieWriter& movie) {
    if (!IsMovieBaseName(settings.SWFFileName))
        throw swf::ESWFError("The movie's name \"" + settings.SWFFileName +
                             "\" is not a file name: the movie must sit beside the page");
    THtmlOutputFiles files;
    files.Page = htmlFileName;
    files.Movie = MoviePathForPage(htmlFileName, settings.SWFFileName);
    const std::string movieName = fs::path(files.Movie).filename().string();

    // The player's files are checked and copied before the movie is made.
    std::optional<TWebPlayerFiles> player;
    if (settings.WebPlayer) {
        player.emplace(fs::path(htmlFileName).parent_path(), movieName);
        files.WebPlayer = player->Player->Folder();
        files.Offline = player->OfflineFolder.string();
    }
    swf::TSafeFileStream movieFile(files.Movie);
    movie(movieFile);
    if (player)
        player->AddMovie(movieFile.WorkingFileName());
    movieFile.Commit();
    if (player)
        player->Commit();
    WriteHtmlPage(htmlFileName, HtmlPageText(show, settings.Title, movieName, settings.WebPlayer));
    return files;
}

} // namespace publish
