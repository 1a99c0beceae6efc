// The HTML output as files: the movie beside the page, and the web player's
// folder and the offline folder beside them, each replacing an older one
// whole while other movies' offline data stays.
#include "publish/HtmlOutput.h"

#include "swf/SWFError.h"
#include "swf/Streams.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Caps each file read in Get at 1 MiB.
constexpr size_t MaxRead = size_t(1) << 20;

// Creates any missing parent folders first, so nested files can be placed with a single call.
void Put(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Get(const fs::path& path) {
    const std::vector<uint8_t> bytes = swf::ReadWholeFile(path.string(), MaxRead);
    return {bytes.begin(), bytes.end()};
}

// Every file below folder, relative, with its content.
std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Only regular files are listed, so folders, including empty ones, never appear in the
        // result. The relative path becomes the key.
        if (entry.is_regular_file())
            tree[fs::relative(entry.path(), folder).string()] = Get(entry.path());
    }
    return tree;
}

class HtmlOutputTest : public testing::Test {
protected:
    // The data folder holds one file for each piece the web-player output copies: the player
    // script and code, the offline loader, held-sound.js and the offline player data. The site
    // folder starts empty.
    void SetUp() override {
        Dir = fs::temp_directory_path() /
              ("parvane-html-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        Put(Dir / "data" / "ruffle" / "ruffle.js", "player script");
        Put(Dir / "data" / "ruffle" / "core" / "player.wasm", "player code");
        Put(Dir / "data" / "offline" / "loader.js", "loader script");
        Put(Dir / "data" / "held-sound.js", "clock script");
        Put(Dir / "data" / "offline" / "ruffle" / "core" / "player.wasm" / "1.js", "player data");
        fs::create_directories(Dir / "site");
        ::setenv("PARVANE_DATA_DIR", (Dir / "data").c_str(), 1);
        Show.MovieWidth = 200;
        Show.MovieHeight = 100;
    }
    void TearDown() override {
        ::unsetenv("PARVANE_DATA_DIR");
        fs::remove_all(Dir);
    }

    // An empty movie name makes the movie take the page's name with .swf, so show.htm gives
    // show.swf. A name without an extension gets .swf added, so "intro" gives intro.swf.
    publish::THtmlOutputFiles Write(bool webPlayer, const std::string& swfName = "",
                                    const std::string& page = "show.htm") {
        publish::THtmlSettings settings;
        settings.SWFFileName = swfName;
        settings.WebPlayer = webPlayer;
        const std::vector<uint8_t> movie = {'S', 'W', 'F'};
        return publish::WriteHtmlOutput((Dir / "site" / page).string(), settings, Show,
                                        publish::MovieBytesWriter(movie));
    }

    fs::path Dir;
    model::TSlideShow Show;
};

TEST_F(HtmlOutputTest, WithoutWebPlayerThePageIsTheElevenLines) {
    const publish::THtmlOutputFiles files = Write(false, "intro");
    EXPECT_EQ(files.Movie, (Dir / "site" / "intro.swf").string());
    // Without the web player, only the movie and the page are written, and no player folder is
    // reported.
    EXPECT_TRUE(files.WebPlayer.empty());
    EXPECT_EQ(Tree(Dir / "site"),
              (std::map<std::string, std::string>{
                  {"intro.swf", "SWF"},
                  {"show.htm", publish::HtmlPageText(Show, "Slide Show", "intro.swf")}}));
}

// The movie "SWF" as offline data: one part of three bytes, base64 "U1dG".
constexpr std::string_view MovieData =
    "parvaneOfflinePart({\"part\":1,\"parts\":1,\"size\":3,"
    "\"type\":\"application/x-shockwave-flash\",\"encoding\":\"plain\"},\"U1dG\");\n";

// Stale files inside ruffle, offline/ruffle and offline/show.swf disappear because each of these
// folders is replaced whole. offline/other.swf belongs to another page and must survive untouched.
TEST_F(HtmlOutputTest, WebPlayerReplacesOlderCopiesWhole) {
    Put(Dir / "site" / "ruffle" / "ruffle.js", "old script");
    Put(Dir / "site" / "ruffle" / "stale.js", "old file");
    Put(Dir / "site" / "offline" / "ruffle" / "stale.wasm" / "1.js", "old data");
    Put(Dir / "site" / "offline" / "show.swf" / "9.js", "old movie data");
    Put(Dir / "site" / "offline" / "other.swf" / "1.js", "another page's movie");
    const publish::THtmlOutputFiles files = Write(true);
    EXPECT_EQ(files.WebPlayer, (Dir / "site" / "ruffle").string());
    EXPECT_EQ(files.Offline, (Dir / "site" / "offline").string());
    EXPECT_EQ(Tree(Dir / "site"),
              (std::map<std::string, std::string>{
                  {"show.swf", "SWF"},
                  {"ruffle/ruffle.js", "player script"},
                  {"ruffle/core/player.wasm", "player code"},
                  {"held-sound.js", "clock script"},
                  {"offline/loader.js", "loader script"},
                  {"offline/ruffle/core/player.wasm/1.js", "player data"},
                  {"offline/show.swf/1.js", std::string(MovieData)},
                  {"offline/other.swf/1.js", "another page's movie"},
                  {"show.htm", publish::HtmlPageText(Show, "Slide Show", "show.swf", true)}}));
    // No temporary folder is left beside the page or in the offline folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir / "site"), {}), 5);
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir / "site" / "offline"), {}), 4);
    // Readable by a web server running as another user, as the umask allows.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const char* folder : {"ruffle", "offline/ruffle", "offline/show.swf"})
        EXPECT_EQ(fs::status(Dir / "site" / folder).permissions(), fs::perms(0777 & ~mask))
            << folder;
}

TEST_F(HtmlOutputTest, PageWithWebPlayerLoadsItInTheHead) {
    const std::string page = publish::HtmlPageText(Show, "T", "show.swf", true);
    const std::string plain = publish::HtmlPageText(Show, "T", "show.swf");
    const std::string head =
        "<HTML><HEAD><TITLE>T</TITLE>\r\n"
        "<SCRIPT>window.RufflePlayer=window.RufflePlayer||{};"
        "RufflePlayer.config={autoplay:\"on\",unmuteOverlay:\"visible\"};"
        "if(location.protocol==\"file:\")"
        "document.write(\"<SCRIPT SRC=\\\"offline/loader.js\\\"><\\/SCRIPT>\")</SCRIPT>\r\n"
        "<SCRIPT SRC=\"held-sound.js\"></SCRIPT><SCRIPT "
        "SRC=\"ruffle/ruffle.js\"></SCRIPT></HEAD>\r\n";
    // ASSERT rather than EXPECT: if the head differs, the page may be shorter than head, and the
    // substr below would throw.
    ASSERT_EQ(page.substr(0, head.size()), head);
    // The rest is the plain page from its second line on.
    EXPECT_EQ(page.substr(head.size()), plain.substr(plain.find("\r\n") + 2));
}

TEST_F(HtmlOutputTest, MissingWebPlayerWritesNothing) {
    const struct {
        fs::path Missing;
        std::string Named;
    } cases[] = {
        {"ruffle/ruffle.js", "ruffle.js"},
        {"offline/loader.js", "loader.js"},
        {"held-sound.js", "held-sound.js"},
        {"offline/ruffle", "offline/ruffle"},
    };
    for (const auto& c : cases) {
        // SetUp runs again for each case, because it clears Dir and restores all data files that
        // the previous case deleted.
        SetUp();
        fs::remove_all(Dir / "data" / c.Missing);
        try {
            Write(true);
            ADD_FAILURE() << c.Missing << ": no exception";
        } catch (const swf::ESWFError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Named), std::string::npos) << e.what();
        }
        // Whichever piece is missing, the failure happens before anything reaches the site folder.
        EXPECT_TRUE(fs::is_empty(Dir / "site")) << c.Missing;
    }
}

TEST(PageTitle, ReadsBackWhatThePageWrote) {
    // The titles include the characters that HTML escapes and a literal "&amp;", so reading a
    // title back must undo exactly the escaping the page applied.
    for (const char* title : {"Slide Show", "", "Tom & \"Jerry\" <3>", "&amp; as typed"})
        EXPECT_EQ(publish::PageTitle(publish::HtmlPageText({}, title, "a.swf")), title);
    // A title without its closing tag, or an empty page, gives no title.
    EXPECT_FALSE(publish::PageTitle("<HTML><TITLE>cut off"));
    EXPECT_FALSE(publish::PageTitle(""));
}

} // namespace
