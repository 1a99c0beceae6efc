/*
 * Checks TShowState, the show being edited, which holds the show settings and an ordered list of
 * owned slides. NewSlide appends a slide filled with fixed defaults. Reset restores every show
 * setting but leaves the slide list alone. DisposeSlide and DisposeAllSlides remove slides.
 * NewSlide and DisposeSlide both set Modified, so the tests clear that flag by hand before the
 * call under test. ResolvePath resolves stored paths against the state's own ProjectFileName.
 */
#include "model/ShowState.h"

#include <gtest/gtest.h>

namespace {

using namespace model;

// These are the defaults shared by a slide's title font, its foot font and the navigator font:
// bold Arial at size 9, black, charset 0.
void ExpectDefaultFont(const TFontValue& font) {
    EXPECT_EQ(font.Name, "Arial");
    EXPECT_EQ(font.Color, 0x000000u);
    EXPECT_EQ(font.Size, 9);
    EXPECT_EQ(font.Style, FontStyleBold);
    EXPECT_EQ(font.Charset, 0);
}

TEST(ShowState, NewSlideHasTheDefaultsAndIsAppended) {
    TShowState state;
    // The first slide is given a file name through the returned reference, so the check below can
    // show that a second NewSlide leaves it untouched.
    state.NewSlide().ImageFile = "/a.jpg";
    state.Modified = false;
    TSlideImage& slide = state.NewSlide();
    EXPECT_TRUE(state.Modified);
    ASSERT_EQ(state.Slides.size(), 2u);
    // Slides holds owning pointers, and the reference NewSlide returns is to the element it just
    // appended at the back.
    EXPECT_EQ(state.Slides.back().get(), &slide);
    EXPECT_EQ(state.Slides.front()->ImageFile, "/a.jpg");

    EXPECT_EQ(slide.ImageFile, "");
    // Enumerated defaults are compared by name, so the test does not depend on their numeric
    // values.
    EXPECT_EQ(EnumName(slide.ImageStyle), "Stretch");
    EXPECT_EQ(slide.IntervalFrames, 30);
    EXPECT_EQ(slide.TransitionFrames, 20);
    EXPECT_EQ(slide.TransitionEffect, 1);
    EXPECT_FALSE(slide.Sound);
    EXPECT_EQ(slide.Reserved1, 0);
    EXPECT_EQ(slide.Reserved2, 0);
    EXPECT_EQ(slide.SoundFile, "");
    EXPECT_EQ(slide.TitleText, "");
    ExpectDefaultFont(slide.TitleFont);
    EXPECT_EQ(EnumName(slide.TitleAlign), "Center");
    EXPECT_EQ(EnumName(slide.TitleLayout), "Top");
    EXPECT_EQ(slide.TitleTextMargin, 10);
    EXPECT_EQ(slide.TitleAlpha, 50);
    EXPECT_EQ(slide.FootText, "");
    ExpectDefaultFont(slide.FootFont);
    EXPECT_EQ(EnumName(slide.FootAlign), "Right");
    EXPECT_EQ(EnumName(slide.FootLayout), "Bottom");
    EXPECT_EQ(slide.FootTextMargin, 8);
    EXPECT_EQ(slide.FootAlpha, 50);
    EXPECT_EQ(slide.LinkURL, "");
    EXPECT_EQ(slide.LinkTarget, "_self");
}

TEST(ShowState, ResetRestoresEveryShowFieldAndKeepsTheSlides) {
    TShowState state;
    state.NewSlide();
    TSlideShow& show = state.SlideShow;
    show.MovieWidth = 640;
    show.AutoPlay = false;
    show.BackSoundLoop = false;
    show.FrameImageFile = "/f.png";
    // Even a value outside the enumeration is put back by Reset.
    show.NavigatorAlign = TNavigatorAlign(12);
    show.NavFont.Name = "Courier";
    show.NavFont.Charset = 128;
    show.NavAlpha = 7;

    state.Reset();
    // Reset leaves the one slide added above in place.
    EXPECT_EQ(state.Slides.size(), 1u);
    EXPECT_EQ(show.MovieWidth, 480);
    EXPECT_EQ(show.MovieHeight, 360);
    EXPECT_EQ(show.FramePerSecond, 30);
    EXPECT_TRUE(show.AutoPlay);
    EXPECT_TRUE(show.Loop);
    EXPECT_EQ(EnumName(show.BorderStyle), "None");
    EXPECT_EQ(show.BorderColor, 0x000000u);
    EXPECT_EQ(show.FrameImageFile, "");
    EXPECT_EQ(show.FrameBMPTransparentColor, 0xFF00FFu);
    EXPECT_EQ(show.LeftMargin, 1);
    EXPECT_EQ(show.TopMargin, 1);
    EXPECT_EQ(show.RightMargin, 1);
    EXPECT_EQ(show.BottomMargin, 1);
    EXPECT_EQ(EnumName(show.BackStyle), "ColorOnly");
    EXPECT_EQ(show.BackColor, 0xFFFFFFu);
    EXPECT_EQ(show.BackImageFile, "");
    EXPECT_FALSE(show.BackSound);
    EXPECT_TRUE(show.BackSoundLoop);
    EXPECT_EQ(show.BackSoundFile, "");
    EXPECT_EQ(EnumName(show.NavigatorStyle), "None");
    EXPECT_EQ(EnumName(show.NavigatorButtons), "PrevNext");
    EXPECT_EQ(EnumName(show.NavigatorAlign), "BottomRight");
    EXPECT_EQ(show.NavHorizSpace, 5);
    EXPECT_EQ(show.NavVertSpace, 5);
    EXPECT_EQ(show.NavThumbnails, 5);
    EXPECT_EQ(show.NavWidth, 20);
    EXPECT_EQ(show.NavHeight, 20);
    EXPECT_EQ(show.NavSpace, 2);
    EXPECT_EQ(show.NavRound, 0);
    ExpectDefaultFont(show.NavFont);
    EXPECT_EQ(show.NavBorderColor, 0x000000u);
    EXPECT_EQ(show.NavBorderWidth, 1);
    EXPECT_EQ(show.NavBackColor, 0xFFFFFFu);
    EXPECT_EQ(show.NavAlpha, 50);
}

TEST(ShowState, DisposeRemovesSlidesAndSetsModified) {
    TShowState state;
    for (const char* name : {"/1.jpg", "/2.jpg", "/3.jpg"})
        state.NewSlide().ImageFile = name;
    state.Modified = false;

    // Removes by zero-based index, and the later slides move down one place: "/3.jpg" moves from
    // index 2 to index 1.
    state.DisposeSlide(1);
    EXPECT_TRUE(state.Modified);
    ASSERT_EQ(state.Slides.size(), 2u);
    EXPECT_EQ(state.Slides[0]->ImageFile, "/1.jpg");
    EXPECT_EQ(state.Slides[1]->ImageFile, "/3.jpg");

    state.DisposeAllSlides();
    EXPECT_TRUE(state.Slides.empty());
}

TEST(ShowState, ResolvesAgainstItsProjectFile) {
    TShowState state;
    // With an empty ProjectFileName, a relative path comes back unchanged.
    EXPECT_EQ(state.ResolvePath("\\photo1.jpg"), "\\photo1.jpg");
    state.ProjectFileName = "/home/ann/Shows/trip.pvs";
    EXPECT_EQ(state.ResolvePath("\\photo1.jpg"), "/home/ann/Shows/photo1.jpg");
}

} // namespace
