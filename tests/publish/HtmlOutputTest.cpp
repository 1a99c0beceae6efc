// The HTML output as files: the movie beside the page, and the web player's
// folder copied beside them, replacing an older one whole.
#include "publish/HtmlOutput.h"

#include "swf/SWFError.h"
#include "swf/Streams.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <map>
#include <set>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr size_t MaxRead = size_t(1) << 20;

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
        if (entry.is_regular_file())
            tree[fs::relative(entry.path(), folder).string()] = Get(entry.path());
    }
    return tree;
}

class HtmlOutputTest : public testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() /
              ("parvane-html-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        Put(Dir / "data" / "ruffle" / "ruffle.js", "player script");
        Put(Dir / "data" / "ruffle" / "core" / "player.wasm", "player code");
        fs::create_directories(Dir / "site");
        ::setenv("PARVANE_DATA_DIR", (Dir / "data").c_str(), 1);
        Show.MovieWidth = 200;
        Show.MovieHeight = 100;
    }
    void TearDown() override {
        ::unsetenv("PARVANE_DATA_DIR");
        fs::remove_all(Dir);
    }

    publish::THtmlOutputFiles Write(bool webPlayer, const std::string& swfName = "") {
        publish::THtmlSettings settings;
        settings.SWFFileName = swfName;
        settings.WebPlayer = webPlayer;
        const std::vector<uint8_t> movie = {'S', 'W', 'F'};
        return publish::WriteHtmlOutput((Dir / "site" / "show.htm").string(), settings, Show,
                                        movie);
    }

    fs::path Dir;
    model::TSlideShow Show;
};

TEST_F(HtmlOutputTest, WithoutWebPlayerThePageIsTheElevenLines) {
    const publish::THtmlOutputFiles files = Write(false, "intro");
    EXPECT_EQ(files.Movie, (Dir / "site" / "intro.swf").string());
    EXPECT_TRUE(files.WebPlayer.empty());
    EXPECT_EQ(Tree(Dir / "site"),
              (std::map<std::string, std::string>{
                  {"intro.swf", "SWF"},
                  {"show.htm", publish::HtmlPageText(Show, "Slide Show", "intro.swf")}}));
}

TEST_F(HtmlOutputTest, WebPlayerReplacesAnOlderCopyWhole) {
    Put(Dir / "site" / "ruffle" / "ruffle.js", "old script");
    Put(Dir / "site" / "ruffle" / "stale.js", "old file");
    const publish::THtmlOutputFiles files = Write(true);
    EXPECT_EQ(files.WebPlayer, (Dir / "site" / "ruffle").string());
    EXPECT_EQ(Tree(Dir / "site"),
              (std::map<std::string, std::string>{
                  {"show.swf", "SWF"},
                  {"ruffle/ruffle.js", "player script"},
                  {"ruffle/core/player.wasm", "player code"},
                  {"show.htm", publish::HtmlPageText(Show, "Slide Show", "show.swf", true)}}));
    // No temporary folder is left beside the page.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir / "site"), {}), 3);
    // Readable by a web server running as another user, as the umask allows.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(fs::status(Dir / "site" / "ruffle").permissions(),
              fs::perms(0777 & ~mask));
}

TEST_F(HtmlOutputTest, PageWithWebPlayerLoadsItInTheHead) {
    const std::string page = publish::HtmlPageText(Show, "T", "show.swf", true);
    const std::string plain = publish::HtmlPageText(Show, "T", "show.swf");
    const std::string head = "<HTML><HEAD><TITLE>T</TITLE>\r\n"
                             "<SCRIPT SRC=\"ruffle/ruffle.js\"></SCRIPT></HEAD>\r\n";
    ASSERT_EQ(page.substr(0, head.size()), head);
    // The rest is the plain page from its second line on.
    EXPECT_EQ(page.substr(head.size()), plain.substr(plain.find("\r\n") + 2));
}

TEST_F(HtmlOutputTest, MissingWebPlayerWritesNothing) {
    fs::remove(Dir / "data" / "ruffle" / "ruffle.js");
    try {
        Write(true);
        FAIL() << "no exception";
    } catch (const swf::ESWFError& e) {
        EXPECT_NE(std::string(e.what()).find("ruffle.js"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_empty(Dir / "site"));
}

TEST(PageTitle, ReadsBackWhatThePageWrote) {
    for (const char* title : {"Slide Show", "", "Tom & \"Jerry\" <3>", "&amp; as typed"})
        EXPECT_EQ(publish::PageTitle(publish::HtmlPageText({}, title, "a.swf")), title);
    EXPECT_FALSE(publish::PageTitle("<HTML><TITLE>cut off"));
    EXPECT_FALSE(publish::PageTitle(""));
}

} // namespace
