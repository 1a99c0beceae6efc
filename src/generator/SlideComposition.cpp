#include "SlideComposition.h"

#include "Navigator.h"
#include "PictureGeometry.h"
#include "flash/FlashFont.h"
#include "flash/FlashMovie.h"
#include "flash/FlashSound.h"
#include "flash/FontService.h"
#include "swf/SWFError.h"
#include "swf/SWFTools.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

namespace generator {
namespace {

// The navigator clears this many depths beyond its slide items: the most
// buttons it shows and a spare.
constexpr int64_t NavCleanupExtraDepths = 7;
constexpr int64_t LastDepth = std::numeric_limits<uint16_t>::max();

void StartSlideSound(flash::TFlashMovie& movie, TMovieBuild& build,
                     const model::TSlideImage& slide) {
    if (!slide.Sound || slide.SoundFile.empty())
        return;
    // Loaded before it joins the movie, so a file that fails leaves no
    // empty sound behind.
    auto sound = std::make_unique<flash::TFlashSound>();
    if (!LoadSoundFile(*sound, build.State.ResolvePath(slide.SoundFile), build.Warnings))
        return;
    movie.StartSound(movie.AddCharacter(std::move(sound)));
}

void ClearNavigator(flash::TFlashMovie& movie, const model::TSlideShow& show) {
    const int64_t last =
        std::min(int64_t(NavFirstDepth) + show.NavThumbnails + NavCleanupExtraDepths, LastDepth);
    for (int64_t depth = NavFirstDepth; depth <= last; ++depth)
        movie.RemoveObject(uint16_t(depth));
}

// A static text in its own font; none for an empty text, which would define
// nothing to place. A text that lies where its record cannot reach is an
// error that names it ("Slide 2, TitleText: ...").
flash::TFlashText* AddSlideText(flash::TFlashMovie& movie, const model::TSlideShow& show,
                                const std::string& where, const std::string& text,
                                const model::TFontValue& font, model::TTextAlign align,
                                model::TTextLayout layout, int32_t margin, int32_t alpha) {
    if (text.empty())
        return nullptr;
    const swf::TWinRect rect = TextRect(show, align, layout, margin, text, font);
    const flash::TLogFont logFont{font.Name, -flash::TFontService::PixelHeightForPoints(font.Size),
                                  (font.Style & model::FontStyleBold) != 0,
                                  (font.Style & model::FontStyleItalic) != 0, font.Charset};
    flash::TFlashFont& flashFont = movie.AddFont(logFont, true);
    const uint32_t color = swf::ColorToSWFRGBA(font.Color, uint8_t(PercentToAlpha(alpha)));
    flash::TFlashText& added = movie.AddText(std::string_view(text), color, flashFont, rect);
    try {
        added.RecordOffsets();
    } catch (const swf::ESWFError& e) {
        throw e.Within(where);
    }
    return &added;
}

} // namespace

bool ComposeSlide(flash::TFlashMovie& movie, TMovieBuild& build, const model::TSlideImage& slide,
                  int32_t index) {
    const model::TSlideShow& show = build.Show();
    StartSlideSound(movie, build, slide);
    ClearNavigator(movie, show);
    PlaceNavigator(movie, build.Nav, index);

    const std::string where = "Slide " + std::to_string(index + 1) + ", ";
    flash::TFlashText* title =
        AddSlideText(movie, show, where + "TitleText", slide.TitleText, slide.TitleFont,
                     slide.TitleAlign, slide.TitleLayout, slide.TitleTextMargin, slide.TitleAlpha);
    flash::TFlashText* foot =
        AddSlideText(movie, show, where + "FootText", slide.FootText, slide.FootFont,
                     slide.FootAlign, slide.FootLayout, slide.FootTextMargin, slide.FootAlpha);
    movie.RemoveObject(TitleTextDepth);
    movie.RemoveObject(FootTextDepth);
    if (title)
        movie.PlaceObject(*title, TitleTextDepth);
    if (foot)
        movie.PlaceObject(*foot, FootTextDepth);
    return true;
}

} // namespace generator
