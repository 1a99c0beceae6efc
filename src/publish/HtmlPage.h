#pragma once

#include "model/SlideShow.h"

#include <optional>
#include <string>
#include <string_view>

namespace publish {

inline constexpr std::string_view DefaultTitle = "Slide Show";

// The settings of the HTML output, kept by the publish dialog while it is open.
struct THtmlSettings {
    std::string Title{DefaultTitle};
    std::string SWFFileName; // base name of the movie; empty: the page's own name
    // Put the web player beside the page, for browsers without the plugin.
    bool WebPlayer = false;
};

// The web player's folder in the data folder and beside a page, and the
// script in it that the page loads.
inline constexpr std::string_view WebPlayerFolderName = "ruffle";
inline constexpr std::string_view WebPlayerScriptName = "ruffle.js";
// Our script in the data folder and beside a page that the page loads before
// the web player: it keeps the show on time while the browser holds the sound
// back until a click, which would otherwise keep a show with music waiting.
inline constexpr std::string_view HeldSoundScriptName = "held-sound.js";

// "#RRGGBB" of a 0x00BBGGRR colour; system colours resolve first.
std::string HtmlColor(model::TColor color);

// The movie's base name: the SWF file name setting as typed when it is not
// empty, otherwise the page's file name without its extension.
std::string MovieBaseName(std::string_view htmlFileName, std::string_view swfFileNameSetting);

// Whether a SWF file name setting keeps the movie beside its page: empty, or
// a name with no folder separator that is not "." or "..".
bool IsMovieBaseName(std::string_view swfFileNameSetting);

// The movie file that sits beside the page: the page's folder, the base name
// and ".swf".
std::string MoviePathForPage(std::string_view htmlFileName, std::string_view swfFileNameSetting);

// Replaces &, <, > and " by their entities, so a title or a file name cannot
// break the markup it is written into.
std::string EscapeHtml(std::string_view text);

// A file name as one segment of a relative address: every byte but letters,
// digits and "-._~!$&'()*+,;=@" percent-encoded, so '#', '?', '%' and ':' stay
// part of the name.
std::string EscapeUrlName(std::string_view name);

// The complete page: eleven lines, each ending in CR LF. movieFileName is the
// movie's file name without a folder. With webPlayer the head ends on two
// lines of its own (thirteen lines): the player's settings with the offline
// loader, loaded only when the page is opened as a file, and the web player
// from its folder beside the page.
std::string HtmlPageText(const model::TSlideShow& show, std::string_view title,
                         std::string_view movieFileName, bool webPlayer = false);

// The title of a page that HtmlPageText wrote, unescaped; nothing when the
// text holds no complete TITLE element.
std::optional<std::string> PageTitle(std::string_view page);

// Writes text to fileName through a temporary file renamed over it when
// complete. Throws swf::ESWFError naming the file.
void WriteHtmlPage(const std::string& fileName, std::string_view text);

} // namespace publish
