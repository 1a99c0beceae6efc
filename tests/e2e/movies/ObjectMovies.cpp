// Writes movies through the object layer, checks what parvane-cli dump and
// ffmpeg read from them, and writes the pixel checks the end-to-end tests run
// in Ruffle: objects.swf (shapes, bitmaps of every kind, placements, a link
// button) and texts.swf (texts in two fonts, an event sound, a looping MP3
// stream).
#include "BMPFixture.h"
#include "JPEGFixture.h"
#include "TextCoverage.h"
#include "flash/FlashButton.h"
#include "flash/FlashFont.h"
#include "flash/FlashImage.h"
#include "flash/FlashMovie.h"
#include "flash/FlashShape.h"
#include "flash/FlashSound.h"
#include "flash/FontService.h"
#include "swf/JsonWriter.h"
#include "swf/SWFBitmaps.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <lame/lame.h>
#include <sstream>

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Taken from a build definition; each test creates the directory before it writes any movie,
// picture or plan into it.
const fs::path OutDir = PARVANE_E2E_MOVIES;

// Writes the bytes exactly as given. A failing ASSERT_TRUE here returns only from this helper: the
// test records the failure but goes on.
void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

// Runs the command through the shell and collects only its standard output; commands that need
// error text must redirect it themselves. If popen fails, the result is empty and status is left
// untouched.
std::string RunCommand(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    int rc = pclose(pipe);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return output;
}

// Every bitmap fixture is Side by Side pixels, and each is drawn into a 40 by 40 rectangle on the
// stage.
constexpr int Side = 40;

// 8-bit RLE: each row a run of 20 yellow (index 0) then 20 cyan (index 1).
Bytes YellowCyanRLE8() {
    // Compression 1 is BMP's 8-bit run-length coding, so Pixels holds (count, index) pairs rather
    // than one byte per pixel.
    bmpfixture::TBMPFile bmp;
    bmp.Width = bmp.Height = Side;
    bmp.Bits = 8;
    bmp.Compression = 1;
    bmp.Palette = {{0, 255, 255, 0}, {255, 255, 0, 0}}; // B, G, R: yellow, cyan
    bmp.ColorsUsed = 2;
    // Per row: 20 pixels of index 0, 20 of index 1, then the 0,0 end-of-line marker.
    for (int y = 0; y < Side; ++y)
        bmp.Pixels.insert(bmp.Pixels.end(), {20, 0, 20, 1, 0, 0});
    // The 0,1 marker ends the bitmap after the last row.
    bmp.Pixels.insert(bmp.Pixels.end(), {0, 1});
    return bmp.Build();
}

// 16-bit 5-5-5 magenta.
Bytes Magenta16() {
    bmpfixture::TBMPFile bmp;
    bmp.Width = bmp.Height = Side;
    bmp.Bits = 16;
    // All 1600 pixels get the same 16-bit value, written through the fixture's Put16 helper.
    for (int i = 0; i < Side * Side; ++i)
        bmpfixture::Put16(bmp.Pixels, 0x7C1F);
    return bmp.Build();
}

Bytes GreenJPEG() {
    Bytes rgb;
    // The test later checks this colour as #00C800, with a wider tolerance than the lossless
    // bitmaps because JPEG alters it.
    for (int i = 0; i < Side * Side; ++i)
        rgb.insert(rgb.end(), {0, 200, 0});
    return jpegfixture::EncodeJPEG(rgb, Side, Side, false, 95);
}

// ARGB red: rows 0-13 at alpha 255, 14-27 at 128, 28-39 at 0.
Bytes RedHalfTransparentARGB() {
    // Pixels are built in B, G, R, A order. Over the blue background, the alpha-128 band blends to
    // about #80007F: red 255*128/255 is 128 and blue 255*127/255 is 127.
    Bytes bgra;
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x)
            bgra.insert(bgra.end(), {0, 0, 255, uint8_t(y < 14 ? 255 : y < 28 ? 128 : 0)});
    // The row stride is Side*4 bytes, four bytes per pixel. The lossless data is then
    // zlib-compressed before it reaches LoadRawData.
    swf::TBitmapSource source{bgra, Side * 4, Side, Side, swf::TSourcePixels::BGRA32, false};
    return swf::ZlibCompress(swf::BuildLosslessData(source, {}, true));
}

// Alpha defaults to opaque, so most callers give only three channels.
constexpr uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return swf::MakeSWFRGBA(r, g, b, a);
}

// Stage bounds are given in twips, 20 per pixel: 240 pixels become 4800. After
// SetPixelUnits(true), later coordinates are plain pixels. The dump confirms this: a translation
// of 130, 70 appears as 2600, 1400.
std::unique_ptr<flash::TFlashMovie> NewMovie(int width, int height, float fps) {
    auto movie = std::make_unique<flash::TFlashMovie>(0, 0, width * 20, height * 20, fps, false);
    movie->SetPixelUnits(true);
    movie->SetVersion(6);
    movie->SetCompressed(true);
    return movie;
}

// One pixel expectation for the player plan. Rgb is "#RRGGBB", Tol is the allowed difference per
// channel, and Label names the check in failure messages.
struct TCheck {
    int X, Y;
    std::string Rgb;
    int Tol;
    std::string Label;
};

// The top-level object is opened but never closed through the writer. The raw extra text, which
// must start with a comma, and the closing brace are appended after Take.
std::string Plan(const std::string& movie, int width, int height, int waitFrames,
                 const std::vector<TCheck>& checks, const std::string& extra = {}) {
    swf::TJsonWriter out;
    out.BeginObject().Field("movie", movie).Field("width", width).Field("height", height);
    out.Field("waitFrames", waitFrames).Key("checks").BeginArray();
    for (const TCheck& c : checks) {
        out.BeginObject().Field("x", c.X).Field("y", c.Y).Field("rgb", c.Rgb).Field("tol", c.Tol);
        out.Field("label", c.Label).EndObject();
    }
    out.EndArray();
    std::string text = out.Take();
    return text + extra + "}";
}

// Stretches the image over a new rectangle and places it at depth. The image is returned only for
// chaining.
flash::TFlashImage& FillRect(flash::TFlashMovie& movie, flash::TFlashImage& image, int l, int t,
                             int r, int b, uint16_t depth) {
    auto& shape = movie.AddRectangle(l, t, r, b);
    shape.SetBitmapFill(image, flash::TBitmapFillMode::Fit);
    movie.PlaceObject(shape, depth);
    return image;
}

TEST(ObjectMovies, ShapesBitmapsPlacementsAndAButton) {
    auto movie = NewMovie(240, 180, 12);
    // Background at depth 1. Every later object takes a higher depth, so it is drawn on top of
    // this blue.
    auto& background = movie->AddRectangle(0, 0, 240, 180);
    background.SetSolidFill(Rgba(0, 0, 255));
    movie->PlaceObject(background, 1);

    auto& red = movie->AddRectangle(10, 10, 50, 50);
    red.SetSolidFill(Rgba(255, 0, 0));
    // The 2-pixel black outline straddles the edge at x 10. Its check therefore uses tolerance 40,
    // where edge blending shifts the colour.
    red.SetLineStyle(2, Rgba(0, 0, 0));
    movie->PlaceObject(red, 2);

    fs::create_directories(OutDir);
    WriteFile(OutDir / "green.jpg", GreenJPEG());
    // The JPEG is loaded from a file path, while the other bitmaps are loaded from bytes in
    // memory.
    FillRect(*movie, movie->AddImage((OutDir / "green.jpg").string()), 60, 10, 100, 50, 3);
    auto& rle = movie->AddImage();
    rle.LoadFromBitmapStream(YellowCyanRLE8());
    FillRect(*movie, rle, 110, 10, 150, 50, 4);
    auto& magenta = movie->AddImage();
    magenta.LoadFromBitmapStream(Magenta16());
    FillRect(*movie, magenta, 160, 10, 200, 50, 5);
    auto& argb = movie->AddImage();
    argb.LoadRawData(RedHalfTransparentARGB(), false, Side, Side, 1, 0, true);
    FillRect(*movie, argb, 10, 70, 50, 110, 6);

    // A 20 x 20 red square scaled twice over; a 30 x 10 green bar turned 90
    // degrees (x' = y + 130, y' = 70 - x: it stands on (130, 70)); a white
    // square turned cyan by its colour transform.
    auto& square = movie->AddRectangle(0, 0, 20, 20);
    square.SetSolidFill(Rgba(255, 0, 0));
    auto& scaled = movie->PlaceObject(square, 7);
    // Scaled by 2, the 20 by 20 square spans 60..100 by 70..110 after translation. The check at
    // (90,105) falls inside it; the one at (105,105) falls just outside, on the background.
    scaled.SetScale(2, 2);
    scaled.SetTranslate(60, 70);
    auto& bar = movie->AddRectangle(0, 0, 30, 10);
    bar.SetSolidFill(Rgba(0, 255, 0));
    auto& turned = movie->PlaceObject(bar, 8);
    turned.SetRotate(90);
    // With x in 0..30 and y in 0..10, the bar covers x' 130..140 and y' 40..70. Point (135,55)
    // lies inside. The unturned spot 130..160 by 70..80 keeps the background colour, which
    // (150,75) checks.
    turned.SetTranslate(130, 70);
    auto& white = movie->AddRectangle(160, 70, 200, 110);
    white.SetSolidFill(Rgba(255, 255, 255));
    // Adding -255 to red turns white (255,255,255) into cyan (0,255,255). The dump shows this as
    // RedAddTerm -255.
    movie->PlaceObject(white, 9).ColorTransform().SetAddR(-255);

    auto& face = movie->AddRectangle(10, 130, 60, 170);
    face.SetSolidFill(Rgba(255, 255, 0));
    // The face spans 10..60 by 130..170. The plan clicks it at (35,150), and the release action
    // must then open target.html in _blank; the dump lists that condition as OverDownToOverUp.
    auto& button = movie->AddButton(false, true);
    button.AddRecord(face, 15, 1);
    button.ReleaseActions().GetURL("target.html", "_blank");
    movie->PlaceObject(button, 10);

    // With Stop on its only frame, the movie holds still, so the plan's checks after 2 frames see
    // a fixed picture.
    movie->FrameActions().Stop();
    movie->ShowFrame();
    movie->MakeStream();
    movie->SaveToFile((OutDir / "objects.swf").string());

    WriteText(OutDir / "objects.json",
              Plan("objects.swf", 240, 180, 2,
                   {{5, 5, "#0000FF", 8, "background"},
                    {30, 30, "#FF0000", 8, "red shape"},
                    {10, 30, "#000000", 40, "its line"},
                    {80, 30, "#00C800", 24, "JPEG"},
                    {120, 30, "#FFFF00", 8, "RLE8, left"},
                    {140, 30, "#00FFFF", 8, "RLE8, right"},
                    {180, 30, "#FF00FF", 8, "16-bit"},
                    {30, 75, "#FF0000", 8, "ARGB opaque"},
                    {30, 90, "#80007F", 8, "ARGB half transparent"},
                    {30, 105, "#0000FF", 8, "ARGB transparent"},
                    {90, 105, "#FF0000", 8, "scaled square"},
                    {105, 105, "#0000FF", 8, "beside the scaled square"},
                    {135, 55, "#00FF00", 8, "turned bar"},
                    {150, 75, "#0000FF", 8, "where the bar was before turning"},
                    {180, 90, "#00FFFF", 8, "colour transform"},
                    {35, 150, "#FFFF00", 8, "button"}},
                   R"(,"steps":[{"click":[35,150],"waitFrames":2}],)"
                   R"("expectNavigations":[{"url":"target.html","target":"_blank"}])"));

    // Parses the written movie back through the command-line dump and looks for each tag or field
    // as a JSON fragment. The two lossless format values stand for the RLE8 and 16-bit images.
    int status = 0;
    std::string dump = RunCommand(
        std::string(PARVANE_CLI) + " dump " + (OutDir / "objects.swf").string(), &status);
    EXPECT_EQ(status, 0) << dump;
    for (const char* expected :
         {R"("name":"DefineBitsJPEG2")", R"("BitmapFormat":3,"BitmapWidth":40)",
          R"("BitmapFormat":4,"BitmapWidth":40)", R"("name":"DefineBitsLossless2")",
          R"("UrlString":"target.html","TargetString":"_blank")",
          R"("Conditions":["OverDownToOverUp"])", R"("ScaleX":2,"ScaleY":2)",
          R"("TranslateX":2600,"TranslateY":1400)", R"("RedAddTerm":-255)",
          R"({"Code":7,"Name":"Stop"})"})
        EXPECT_NE(dump.find(expected), std::string::npos) << expected << "\n" << dump;
}

// A second-long tone as 16-bit mono samples.
std::vector<int16_t> Tone(uint32_t rate, double seconds) {
    // Writes rate*seconds samples of a 440 Hz sine at amplitude 8000, well inside int16 range. For
    // example, 22050 Hz for 0.5 s gives 11025 samples.
    std::vector<int16_t> pcm(size_t(rate * seconds));
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(8000 * std::sin(2 * 3.141592653589793 * 440 * double(i) / rate));
    return pcm;
}

// Builds a minimal PCM WAV file. The fmt chunk holds format 1, one channel, the rate, rate*2 bytes
// per second, 2 bytes per block and 16 bits. For 11025 samples the RIFF size is 4+8+16+8+22050 =
// 22086.
Bytes Wav(const std::vector<int16_t>& pcm, uint32_t rate) {
    using bmpfixture::Put16;
    using bmpfixture::Put32;
    Bytes fmt;
    Put16(fmt, 1);
    Put16(fmt, 1);
    Put32(fmt, rate);
    Put32(fmt, rate * 2);
    Put16(fmt, 2);
    Put16(fmt, 16);
    Bytes wav = {'R', 'I', 'F', 'F'};
    Put32(wav, uint32_t(4 + 8 + fmt.size() + 8 + pcm.size() * 2));
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(wav, uint32_t(fmt.size()));
    wav.insert(wav.end(), fmt.begin(), fmt.end());
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    Put32(wav, uint32_t(pcm.size() * 2));
    for (int16_t s : pcm)
        Put16(wav, uint16_t(s));
    return wav;
}

Bytes Mp3(const std::vector<int16_t>& pcm, uint32_t rate) {
    // Constant 64 kbit/s mono with no VBR tag frame, so the output holds only audio frames.
    lame_global_flags* l = lame_init();
    lame_set_num_channels(l, 1);
    lame_set_in_samplerate(l, int(rate));
    lame_set_out_samplerate(l, int(rate));
    lame_set_mode(l, MONO);
    lame_set_brate(l, 64);
    lame_set_bWriteVbrTag(l, 0);
    lame_init_params(l);
    // The buffer uses LAME's worst-case size, 1.25 times the samples plus 7200 bytes. Flush
    // appends the last frames after those already made, and the buffer is then cut to the bytes
    // written.
    Bytes out(pcm.size() * 5 / 4 + 7200);
    int made =
        lame_encode_buffer(l, pcm.data(), pcm.data(), int(pcm.size()), out.data(), int(out.size()));
    made += lame_encode_flush(l, out.data() + made, int(out.size()) - made);
    lame_close(l);
    out.resize(size_t(made));
    return out;
}

// Points well inside the ink of a text and well inside its paper, in stage
// coordinates, from the same outlines the movie carries.
void TextChecks(const flash::TFontRequest& font, int pixelHeight, const std::u32string& text,
                int left, int baseline, const std::string& ink, const std::string& paper,
                std::vector<TCheck>& checks, const std::string& label) {
    // Renders the same outlines the movie embeds. Ascent is in units of 1024 per em and is scaled
    // to pixels: an ascent of 512 at 40 pixels gives 20. It places the picture's top row on the
    // stage.
    auto& service = flash::TFontService::Shared();
    flash::TTextPicture picture = service.DrawCoverage(font, pixelHeight, text);
    int ascent = int(std::lround(service.Metrics(font).Ascent * pixelHeight / 1024.0));
    using textcoverage::CoverageAllAround;
    using textcoverage::CoverageAt;
    constexpr int FullInk = 255, NoInk = 0;
    // Spread the points: each at least MinDistance from the others.
    constexpr int MinDistance = 8, Wanted = 4;
    std::vector<std::pair<int, int>> inks, papers;
    // Uses the Manhattan distance: a point nearer than 8 to one already chosen is passed over.
    auto farFrom = [](const std::vector<std::pair<int, int>>& points, int x, int y) {
        for (auto [px, py] : points)
            if (std::abs(px - x) + std::abs(py - y) < MinDistance)
                return false;
        return true;
    };
    // Scans in row order and takes the first up to four qualifying points of each kind. A paper
    // point needs no ink around it and some ink 4 pixels to its left and right, so it sits between
    // strokes rather than in the margins.
    for (int y = 0; y < picture.Height; ++y) {
        for (int x = 0; x < picture.Width; ++x) {
            if (int(inks.size()) < Wanted && farFrom(inks, x, y) &&
                CoverageAllAround(picture, x, y, 1, FullInk))
                inks.emplace_back(x, y);
            else if (int(papers.size()) < Wanted && farFrom(papers, x, y) &&
                     CoverageAllAround(picture, x, y, 2, NoInk) &&
                     CoverageAt(picture, x - 4, y) > 0 && CoverageAt(picture, x + 4, y) > 0)
                papers.emplace_back(x, y);
        }
    }
    // Maps picture coordinates to the stage: x plus the text's left edge, and y measured from the
    // baseline minus the ascent. Tolerance 64 allows for differences in edge smoothing.
    for (auto [x, y] : inks)
        checks.push_back({left + x, baseline - ascent + y, ink, 64, label + " ink"});
    for (auto [x, y] : papers)
        checks.push_back({left + x, baseline - ascent + y, paper, 64, label + " between strokes"});
    // Exactly four ink points are required. Any number of paper points from one to four is enough.
    EXPECT_EQ(int(inks.size()), Wanted) << label;
    EXPECT_GT(papers.size(), 0u) << label;
}

TEST(ObjectMovies, TextsInTwoFontsAndSounds) {
    constexpr int Width = 320, Height = 140, Frames = 24;
    auto movie = NewMovie(Width, Height, 12);
    auto& paper = movie->AddRectangle(0, 0, Width, Height);
    paper.SetSolidFill(Rgba(255, 255, 255));
    movie->PlaceObject(paper, 1);

    fs::create_directories(OutDir);
    WriteFile(OutDir / "beep.wav", Wav(Tone(22050, 0.5), 22050));
    WriteFile(OutDir / "music.mp3", Mp3(Tone(22050, 1.0), 22050));
    auto& beep = movie->AddSound((OutDir / "beep.wav").string());
    ASSERT_TRUE(beep.LoadError.empty()) << beep.LoadError;
    // The background sound becomes the movie's stream sound. The dump must show it as
    // SoundStreamHead2 with compression 2, the SWF code for MP3, and it loops.
    auto& music = movie->BackgroundSound();
    music.LoadFromFile((OutDir / "music.mp3").string());
    music.Loop = true;
    // The event sound appears as DefineSound plus a StartSound on this frame.
    movie->StartSound(beep);

    std::vector<TCheck> checks = {{2, 2, "#FFFFFF", 8, "paper"}};
    struct TLine {
        flash::TFontRequest Font;
        std::u32string Text;
        uint32_t Color;
        std::string Ink;
        int Top;
    };
    // Arial is requested bold; DejaVu Sans supplies the Cyrillic line in red. The fields line up
    // with Name, Bold and Italic as used in logFont below.
    const std::vector<TLine> lines = {
        {{"Arial", true, false}, U"Hello", Rgba(0, 0, 0), "#000000", 8},
        {{"DejaVu Sans", false, false}, U"Привет", Rgba(200, 0, 0), "#C80000", 70},
    };
    constexpr int PixelHeight = 40, Left = 12;
    uint16_t depth = 4;
    for (const TLine& line : lines) {
        flash::TLogFont logFont{line.Font.Name, -PixelHeight, line.Font.Bold, line.Font.Italic};
        auto& font = movie->AddFont(logFont, true);
        int bottom = line.Top + PixelHeight * 2;
        // The two texts go to depths 4 and 5, above the paper at depth 1.
        movie->PlaceObject(
            movie->AddText(line.Text, line.Color, font, {Left, line.Top, Width - 10, bottom}),
            depth++);
        // The baseline sits one ascent below the text's top. TextChecks derives its own ascent
        // from the font service's metrics, so both must agree for the points to land on the
        // glyphs. The dump's TextHeight of 800 is 40 pixels in twips.
        int ascent = int(std::lround(font.Ascent() * PixelHeight / 1024.0));
        TextChecks(line.Font, PixelHeight, line.Text, Left, line.Top + ascent, line.Ink, "#FFFFFF",
                   checks, std::string(line.Font.Name));
    }
    // Shows the frames before the final one, so the sounds have time to play before Stop ends the
    // movie.
    movie->ShowFrame(Frames - 1);
    movie->FrameActions().Stop();
    movie->ShowFrame();
    movie->MakeStream();
    movie->SaveToFile((OutDir / "texts.swf").string());
    WriteText(OutDir / "texts.json", Plan("texts.swf", Width, Height, 3, checks));

    // ffmpeg decodes the stream sound; it reads only uncompressed movies of this size.
    movie->SetCompressed(false);
    // texts.swf on disk stays compressed; this second file is only for ffmpeg.
    movie->SaveToFile((OutDir / "texts-plain.swf").string());
    int status = 0;
    // Decodes the audio to raw 16-bit mono and counts the bytes with wc. The status reported is
    // that of the whole pipeline.
    std::string probe = RunCommand("ffmpeg -v error -i " + (OutDir / "texts-plain.swf").string() +
                                       " -map 0:a -f s16le -ac 1 - 2>&1 | wc -c",
                                   &status);
    if (RunCommand("command -v ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg is not installed";
    // 22050*2/2 is 22050 bytes, which is 11025 16-bit samples: half a second at 22050 Hz.
    EXPECT_GT(std::stol(probe), 22050 * 2 / 2) << "at least half a second of audio";

    std::string dump =
        RunCommand(std::string(PARVANE_CLI) + " dump " + (OutDir / "texts.swf").string(), &status);
    EXPECT_EQ(status, 0) << dump;
    for (const char* expected :
         {R"("name":"SoundStreamHead2")", R"("StreamSoundCompression":2)",
          R"("name":"DefineSound")", R"("name":"StartSound")", R"("FontName":"Arial")",
          R"("FontName":"DejaVu Sans")", R"("name":"DefineText")", R"("TextHeight":800)"})
        EXPECT_NE(dump.find(expected), std::string::npos) << expected << "\n" << dump;
}

} // namespace
