#pragma once

#include "model/SlideShow.h"
#include "publish/HtmlPage.h"
#include "publish/PublishFiles.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace publish {

// The web player's folder copied beside a page. The copy is made in a
// temporary folder there and swapped in by Commit(), so an older copy is
// replaced whole or not at all; without Commit() the temporary folder goes.
class TWebPlayerCopy {
public:
    // Copies sourceFolder, which must hold the player's script. Throws
    // swf::ESWFError naming the folder or file that failed.
    TWebPlayerCopy(const std::string& sourceFolder, const std::string& pageFolder);
    ~TWebPlayerCopy();
    TWebPlayerCopy(const TWebPlayerCopy&) = delete;
    TWebPlayerCopy& operator=(const TWebPlayerCopy&) = delete;

    void Commit();
    std::string Folder() const { return Target.string(); }

private:
    std::filesystem::path Target;
    std::filesystem::path Temp;
};

// Writes bytes to fileName through a temporary file renamed over it when
// complete. Throws swf::ESWFError naming the file.
void WriteMovieFile(const std::string& fileName, std::span<const uint8_t> movie);

struct THtmlOutputFiles {
    std::string Page;
    std::string Movie;
    std::string WebPlayer; // empty without the web player
};

// What the HTML output writes: the page, its movie and, with the web player,
// the player's folder beside them, which is replaced whole.
TPublishFiles HtmlFiles(const std::string& htmlFileName, const THtmlSettings& settings);

// The HTML output: the movie beside the page (named by the base-name rule),
// with the web player the data folder's player in its folder beside them, and
// the page. The player is copied before anything is written, so missing
// player files leave no page and no movie. A SWF file name setting that is
// not a plain name (IsMovieBaseName) writes nothing. Throws swf::ESWFError.
THtmlOutputFiles WriteHtmlOutput(const std::string& htmlFileName, const THtmlSettings& settings,
                                 const model::TSlideShow& show, std::span<const uint8_t> movie);

} // namespace publish
