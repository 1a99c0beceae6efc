#pragma once

#include "model/SlideShow.h"
#include "publish/HtmlPage.h"
#include "publish/PublishFiles.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace publish {

// A folder written in a hidden temporary folder beside its target and
// swapped in by Commit(), so an older one is replaced whole or not at all;
// without Commit() the temporary folder goes.
class TStagedFolder {
public:
    // Throws swf::ESWFError when the temporary folder cannot be made.
    explicit TStagedFolder(const std::filesystem::path& target);
    ~TStagedFolder();
    TStagedFolder(const TStagedFolder&) = delete;
    TStagedFolder& operator=(const TStagedFolder&) = delete;

    // Where the content goes until Commit().
    const std::filesystem::path& Staging() const { return Temp; }
    void Commit();
    std::string Folder() const { return Target.string(); }

private:
    std::filesystem::path Target;
    std::filesystem::path Temp;
};

// Writes the movie to fileName through a temporary file renamed over it when
// complete. Throws swf::ESWFError naming the file.
void WriteMovieFile(const std::string& fileName, const TMovieWriter& movie);

struct THtmlOutputFiles {
    std::string Page;
    std::string Movie;
    // Empty without the web player: its folder, and the offline folder that
    // lets the page play from file://.
    std::string WebPlayer;
    std::string Offline;
};

// What the HTML output writes: the page, its movie and, with the web player,
// the player's folder beside them, which is replaced whole.
TPublishFiles HtmlFiles(const std::string& htmlFileName, const THtmlSettings& settings);

// The HTML output: the movie beside the page (named by the base-name rule),
// with the web player the data folder's player in its folder beside them, our
// clock for held sound (HeldSoundScriptName) and the offline folder (the data
// folder's loader and the player's WebAssembly as data, and the movie as data
// under its file name; data of other movies there stays), and the page.
// Everything is prepared before anything is put in place, so missing player
// files or a failing movie writer leave no page and no movie; the player's
// files are checked before the movie is written. A SWF file name setting that
// is not a plain name (IsMovieBaseName) writes nothing. Throws swf::ESWFError.
THtmlOutputFiles WriteHtmlOutput(const std::string& htmlFileName, const THtmlSettings& settings,
                                 const model::TSlideShow& show, const TMovieWriter& movie);

} // namespace publish
