/*
 * Checks the page text that publish builds to show a movie, and the helpers behind it. The helpers
 * cover the background colour's hex form, the movie's path taken from the page's path and a name
 * setting, escaping of the title and the movie's address, and the writer that puts the page on
 * disk. HtmlPageText takes the show, the title and the movie's name, and its output is compared
 * whole or searched for single tags.
 */
#include "publish/HtmlPage.h"

#include "swf/SWFError.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

using publish::HtmlPageText;

TEST(HtmlPageTest, ElevenLinesForASampleShow) {
    model::TSlideShow show;
    show.MovieWidth = 640;
    show.MovieHeight = 480;
    // Red sits in the low byte, so 0xF0CAA6 reaches the BODY tag as #A6CAF0, and the 640 by 480
    // size lands in both the OBJECT and the EMBED tag.
    show.BackColor = 0xF0CAA6;
    // Every line ends in CR LF, and the movie's own bgcolor parameter stays #FFFFFF whatever the
    // show's colour is.
    const std::string expected =
        "<HTML><HEAD><TITLE>Slide Show</TITLE></HEAD>\r\n"
        "<!-- saved from url=(0014)about:internet -->\r\n"
        "<!-- Made with Parvane -->\r\n"
        "<BODY BGCOLOR=\"#A6CAF0\">\r\n"
        "<p align=\"center\">\r\n"
        "<OBJECT CLASSID=\"CLSID:D27CDB6E-AE6D-11cf-96B8-444553540000\"\r\n"
        "CODEBASE=\"https://ruffle.rs/#version=6,0,29,0\" ID=\"Parvane\" Width=\"640\" "
        "Height=\"480\">\r\n"
        "<PARAM NAME=\"movie\" VALUE=\"show.swf\"> <PARAM NAME=quality VALUE=high> "
        "<PARAM NAME=bgcolor VALUE=\"#FFFFFF\">\r\n"
        "<EMBED SRC=\"show.swf\" quality=high bgcolor=\"#FFFFFF\" WIDTH=\"640\" HEIGHT=\"480\" "
        "TYPE=\"application/x-shockwave-flash\" PLUGINSPAGE=\"https://ruffle.rs/\"></EMBED>\r\n"
        "</OBJECT></BODY>\r\n"
        "</HTML>\r\n";
    EXPECT_EQ(HtmlPageText(show, "Slide Show", "show.swf"), expected);
}

TEST(HtmlPageTest, ColourIsRedGreenBlueInUpperCaseHex) {
    const struct {
        model::TColor Color;
        const char* Expected;
    } cases[] = {
        {0xFFFFFF, "#FFFFFF"},
        {0x0000FF, "#FF0000"},
        {0xF0CAA6, "#A6CAF0"},
        {0x000000, "#000000"},
        {0x0A0B0C, "#0C0B0A"},
        {0x80000002, "#99B4D1"}, // system colour: the active caption of the default scheme
    };
    // HtmlColor swaps the low and high bytes: 0x0A0B0C holds red 0C, green 0B and blue 0A, which
    // gives #0C0B0A.
    for (const auto& c : cases)
        EXPECT_EQ(publish::HtmlColor(c.Color), c.Expected) << std::hex << c.Color;
}

TEST(HtmlPageTest, EmptyTitleGivesEmptyPageTitle) {
    // A default show with an empty title still gets the TITLE element, empty, on the first line,
    // which is found by cutting at the first CR LF.
    const std::string page = HtmlPageText(model::TSlideShow{}, "", "a.swf");
    EXPECT_EQ(page.substr(0, page.find("\r\n")), "<HTML><HEAD><TITLE></TITLE></HEAD>");
}

TEST(HtmlPageTest, BaseNameRule) {
    const struct {
        const char* Html;
        const char* Setting;
        const char* MoviePath;
    } cases[] = {
        {"/out/show.htm", "", "/out/show.swf"},
        {"/out/show.htm", "intro", "/out/intro.swf"},
        {"/out/show.htm", "intro.swf", "/out/intro.swf.swf"}, // taken as typed
        {"/out/my.show.htm", "", "/out/my.show.swf"},
        {"/out.d/show", "", "/out.d/show.swf"}, // a dot in the folder is no extension
        {"show.htm", "", "show.swf"},
    };
    // The movie keeps the page's folder and takes the setting as its name, or else the page's name
    // without its last extension, then gets .swf: my.show.htm gives my.show.swf.
    for (const auto& c : cases)
        EXPECT_EQ(publish::MoviePathForPage(c.Html, c.Setting), c.MoviePath)
            << c.Html << " + " << c.Setting;
    // MovieBaseName gives that same name with no folder and no extension.
    EXPECT_EQ(publish::MovieBaseName("/out/show.htm", ""), "show");
}

TEST(HtmlPageTest, EscapesTitleAndMovieNameInMarkup) {
    // Only &, <, > and the double quote are replaced; the space stays as it is.
    EXPECT_EQ(publish::EscapeHtml(R"(a&b<c>"d" e)"), "a&amp;b&lt;c&gt;&quot;d&quot; e");
    // The title takes entities, while the quote in the movie's name becomes %22 in both the PARAM
    // and the EMBED address.
    const std::string page = HtmlPageText(model::TSlideShow{}, "Tom & \"Jerry\" <3", "x\"y.swf");
    EXPECT_NE(page.find("<TITLE>Tom &amp; &quot;Jerry&quot; &lt;3</TITLE>"), std::string::npos);
    EXPECT_NE(page.find("VALUE=\"x%22y.swf\">"), std::string::npos);
    EXPECT_NE(page.find("<EMBED SRC=\"x%22y.swf\" "), std::string::npos);
}

// A name that reads as an address's fragment, query, escape or scheme would
// make the page ask for another file.
TEST(HtmlPageTest, MovieNameInTheAddressesIsThatFile) {
    const struct {
        const char* Name;
        const char* Address; // as the page's markup holds it
    } cases[] = {
        {"show#1.swf", "show%231.swf"},
        {"a?b.swf", "a%3Fb.swf"},
        {"50%.swf", "50%25.swf"},
        {"12:30.swf", "12%3A30.swf"},
        {"my show.swf", "my%20show.swf"},
        {"Tom&Jerry.swf", "Tom&amp;Jerry.swf"},
        {"\xC3\xA9t\xC3\xA9.swf", "%C3%A9t%C3%A9.swf"},
        {"a-b_c~d.swf", "a-b_c~d.swf"},
    };
    // Each name must appear encoded in both attributes. & is the one character kept as an entity,
    // each UTF-8 byte gets its own upper-case %XX, and letters, digits, -, _ and ~ stay.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string page = HtmlPageText(model::TSlideShow{}, "T", c.Name);
        const std::string quoted = std::string("\"") + c.Address + "\"";
        EXPECT_NE(page.find("VALUE=" + quoted + ">"), std::string::npos) << page;
        EXPECT_NE(page.find("<EMBED SRC=" + quoted + " "), std::string::npos) << page;
    }
}

TEST(HtmlPageTest, WriterReplacesTheFileWhole) {
    // The folder is named after the process id, so runs in parallel don't share it.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("parvane-html-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string fileName = (dir / "show.htm").string();
    {
        // The old content is longer than the new page, so a writer that overwrote in place without
        // truncating would leave its tail behind.
        std::ofstream old(fileName);
        old << "an older and much longer page that must not survive";
    }
    const std::string text = HtmlPageText(model::TSlideShow{}, "T", "show.swf");
    publish::WriteHtmlPage(fileName, text);
    // The file is read in binary mode so that the CR LF pairs compare byte for byte.
    std::ifstream in(fileName, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), text);
    // Exactly one entry means no temporary file is left beside the page.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

    // A missing folder is not created; the writer throws ESWFError instead.
    EXPECT_THROW(publish::WriteHtmlPage((dir / "missing" / "x.htm").string(), text),
                 swf::ESWFError);
    std::filesystem::remove_all(dir);
}

} // namespace
