/*
 * Builds the page that shows the movie and the names it refers to. MoviePathForPage and
 * MovieBaseName derive the movie's path from the page's path and the setting. HtmlPageText
 * assembles the markup line by line from the show's size and colour, escaping the title with
 * EscapeHtml and the movie's name with EscapeUrlName and then EscapeHtml. WriteHtmlPage stores the
 * text, and PageTitle reads the title back by undoing EscapeHtml.
 */
#include "publish/HtmlPage.h"

#include "publish/OfflineData.h"
#include "swf/SWFTools.h"
#include "swf/Streams.h"

#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace publish {

namespace {

// Every line ends in CR LF, the last one included, so the page text always ends with a line break.
constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view MovieExtension = ".swf";
constexpr char Quote = '"';
constexpr unsigned BitsPerByte = 8;
constexpr unsigned LowByte = 0xFF;
constexpr unsigned LowNibble = 0x0F;
constexpr unsigned BitsPerNibble = 4;

// Our credit and the addresses of the plugin-free web player.
constexpr std::string_view CreditComment = "<!-- Made with Parvane -->";
constexpr std::string_view PlayerDownloadAddress = "https://ruffle.rs/";
constexpr std::string_view PluginPageAddress = "https://ruffle.rs/";
// The web player starts the movie on its own; where the browser holds sound
// back until a click it plays muted under its unmute sign, not behind a play
// button.
constexpr std::string_view PlayerSettings =
    R"(window.RufflePlayer=window.RufflePlayer||{};)"
    R"(RufflePlayer.config={autoplay:"on",unmuteOverlay:"visible"};)";

// Only '/' counts as a folder separator: "site/index.html" gives 5, and a name without a slash
// gives 0, so the text before the start is the folder with its trailing slash.
size_t NameStart(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// Writes two upper-case digits, high nibble first: 0xA5 gives "A5". The masks drop any bits above
// the low byte.
void AppendHexByte(std::string& out, unsigned value) {
    static constexpr std::string_view Digits = "0123456789ABCDEF";
    out += Digits[(value >> BitsPerNibble) & LowNibble];
    out += Digits[value & LowNibble];
}

std::string Quoted(std::string_view text) {
    std::string out;
    out += Quote;
    out += text;
    out += Quote;
    return out;
}

} // namespace

// The colour is read low byte first, so red comes out first: a resolved 0x00336699 gives 0x99,
// 0x66 and 0x33 at shifts 0, 8 and 16, so "#996633".
std::string HtmlColor(model::TColor color) {
    const swf::TColor rgb = swf::ResolveSystemColor(color);
    std::string out = "#";
    for (unsigned shift = 0; shift < 3 * BitsPerByte; shift += BitsPerByte)
        AppendHexByte(out, (rgb >> shift) & LowByte);
    return out;
}

std::string MovieBaseName(std::string_view htmlFileName, std::string_view swfFileNameSetting) {
    if (!swfFileNameSetting.empty())
        return std::string(swfFileNameSetting);
    const std::string_view name = htmlFileName.substr(NameStart(htmlFileName));
    // Only the last dot marks the extension: "site/a.b.html" gives "a.b", "show" stays "show", and
    // ".html" gives an empty name.
    const size_t dot = name.find_last_of('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

bool IsMovieBaseName(std::string_view swfFileNameSetting) {
    return swfFileNameSetting.find_first_of("/\\") == std::string_view::npos &&
           swfFileNameSetting != "." && swfFileNameSetting != "..";
}

// The page's folder part, slash included, is kept as it stands: "site/index.html" gives
// "site/index.swf" with an empty setting and "site/clip.swf" with "clip".
std::string MoviePathForPage(std::string_view htmlFileName, std::string_view swfFileNameSetting) {
    std::string path(htmlFileName.substr(0, NameStart(htmlFileName)));
    path += MovieBaseName(htmlFileName, swfFileNameSetting);
    path += MovieExtension;
    return path;
}

// Single quotes pass unchanged; the page puts escaped text only between double quotes or inside
// the TITLE element.
std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string EscapeUrlName(std::string_view name) {
    constexpr std::string_view Kept = "-._~!$&'()*+,;=@";
    constexpr std::string_view HexDigits = "0123456789ABCDEF";
    constexpr unsigned NibbleBits = 4;
    constexpr unsigned NibbleMask = 0xF;
    constexpr unsigned FirstNonAscii = 0x80;
    std::string out;
    for (const char c : name) {
        // The byte range is checked before isalnum, so a locale that counts high bytes as letters
        // cannot keep them. Each byte of a multi-byte UTF-8 character becomes its own %XX triple,
        // and "#1 a.swf" becomes "%231%20a.swf".
        const auto byte = static_cast<unsigned char>(c);
        if (byte < FirstNonAscii &&
            (std::isalnum(byte) != 0 || Kept.find(c) != std::string_view::npos)) {
            out += c;
            continue;
        }
        out += '%';
        out += HexDigits[byte >> NibbleBits];
        out += HexDigits[byte & NibbleMask];
    }
    return out;
}

std::string HtmlPageText(const model::TSlideShow& show, std::string_view title,
                         std::string_view movieFileName, bool webPlayer) {
    const std::string width = Quoted(std::to_string(show.MovieWidth));
    const std::string height = Quoted(std::to_string(show.MovieHeight));
    // The name becomes an address segment first and is then escaped for the attribute, because '&'
    // survives EscapeUrlName: "a&b c.swf" becomes "a&amp;b%20c.swf".
    const std::string movie = Quoted(EscapeHtml(EscapeUrlName(movieFileName)));
    const std::string white = Quoted("#FFFFFF");

    // With the web player the head ends on two lines of their own: the
    // player's settings, with the offline loader written in when the page is
    // opened from a folder or a disc, then our clock for held sound and the
    // player itself, which takes the browser's audio as it loads.
    const std::string titleElement = "<TITLE>" + EscapeHtml(title) + "</TITLE>";
    const std::string playerScript =
        std::string(WebPlayerFolderName) + '/' + std::string(WebPlayerScriptName);
    const std::string loaderScript =
        std::string(OfflineFolderName) + '/' + std::string(OfflineLoaderName);
    std::vector<std::string> lines;
    if (webPlayer) {
        lines.push_back("<HTML><HEAD>" + titleElement);
        // The inner closing tag is written as <\/SCRIPT> so the outer script element does not end
        // in the middle of the string. The loader's tag is only written into the page when it was
        // opened as a file.
        lines.push_back("<SCRIPT>" + std::string(PlayerSettings) +
                        R"(if(location.protocol=="file:")document.write("<SCRIPT SRC=\")" +
                        loaderScript + R"(\"><\/SCRIPT>")</SCRIPT>)");
        lines.push_back("<SCRIPT SRC=" + Quoted(std::string(HeldSoundScriptName)) +
                        "></SCRIPT><SCRIPT SRC=" + Quoted(playerScript) + "></SCRIPT></HEAD>");
    } else {
        lines.push_back("<HTML><HEAD>" + titleElement + "</HEAD>");
    }
    // Ten fixed lines follow the head in both cases, giving eleven lines without the web player
    // and thirteen with it. The movie's name and size appear both in the OBJECT parameters and in
    // the EMBED element.
    const std::array<std::string, 10> body = {
        "<!-- saved from url=(0014)about:internet -->",
        std::string(CreditComment),
        "<BODY BGCOLOR=" + Quoted(HtmlColor(show.BackColor)) + ">",
        "<p align=" + Quoted("center") + ">",
        "<OBJECT CLASSID=" + Quoted("CLSID:D27CDB6E-AE6D-11cf-96B8-444553540000"),
        "CODEBASE=" + Quoted(std::string(PlayerDownloadAddress) + "#version=6,0,29,0") +
            " ID=" + Quoted("Parvane") + " Width=" + width + " Height=" + height + ">",
        "<PARAM NAME=" + Quoted("movie") + " VALUE=" + movie +
            "> <PARAM NAME=quality VALUE=high> <PARAM NAME=bgcolor VALUE=" + white + ">",
        "<EMBED SRC=" + movie + " quality=high bgcolor=" + white + " WIDTH=" + width +
            " HEIGHT=" + height + " TYPE=" + Quoted("application/x-shockwave-flash") +
            " PLUGINSPAGE=" + Quoted(PluginPageAddress) + "></EMBED>",
        "</OBJECT></BODY>",
        "</HTML>",
    };
    lines.insert(lines.end(), body.begin(), body.end());
    std::string page;
    for (const std::string& line : lines) {
        page += line;
        page += LineEnd;
    }
    return page;
}

std::optional<std::string> PageTitle(std::string_view page) {
    constexpr std::string_view Open = "<TITLE>";
    constexpr std::string_view Close = "</TITLE>";
    const size_t start = page.find(Open);
    if (start == std::string_view::npos)
        return std::nullopt;
    // The closing tag is searched only after the opening one. Both searches are case-sensitive and
    // take the first match, so a page with "<title>" in lower case gives nothing.
    const size_t end = page.find(Close, start + Open.size());
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view escaped = page.substr(start + Open.size(), end - start - Open.size());

    // The inverse of EscapeHtml; any other text stays as it is.
    static constexpr std::array<std::pair<std::string_view, char>, 4> Entities = {{
        {"&amp;", '&'},
        {"&lt;", '<'},
        {"&gt;", '>'},
        {"&quot;", '"'},
    }};
    std::string title;
    // Decoding is one pass from left to right, and a replaced entity is not looked at again, so
    // "&amp;lt;" gives "&lt;", which is what EscapeHtml makes from that text.
    for (size_t i = 0; i < escaped.size();) {
        bool replaced = false;
        for (const auto& [entity, c] : Entities) {
            if (escaped.substr(i, entity.size()) == entity) {
                title += c;
                i += entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            title += escaped[i++];
    }
    return title;
}

void WriteHtmlPage(const std::string& fileName, std::string_view text) {
    swf::TSafeFileStream stream(fileName);
    stream.Write(text.data(), text.size());
    stream.Commit();
}

} // namespace publish
