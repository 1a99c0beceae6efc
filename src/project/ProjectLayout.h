#pragma once

namespace project {

// The order of the stored fields, written once for every pass over them
// (reading, writing, measuring, listing). TIO offers Header, Int32, Color,
// Bool, Byte, String, Font and Enum, each called with the field and its name;
// TShow and TSlide are const for the passes that only look. The slide count
// and the slides follow the show; the caller handles them.
template <class TIO, class TShow> void TransferShow(TIO& io, TShow& show) {
    io.Header("header word");
    io.Int32(show.MovieWidth, "MovieWidth");
    io.Int32(show.MovieHeight, "MovieHeight");
    io.Int32(show.FramePerSecond, "FramePerSecond");
    io.Bool(show.AutoPlay, "AutoPlay");
    io.Bool(show.Loop, "Loop");
    io.Enum(show.BorderStyle, "BorderStyle");
    io.Color(show.BorderColor, "BorderColor");
    io.String(show.FrameImageFile, "FrameImageFile");
    io.Color(show.FrameBMPTransparentColor, "FrameBMPTransparentColor");
    io.Int32(show.LeftMargin, "LeftMargin");
    io.Int32(show.TopMargin, "TopMargin");
    io.Int32(show.RightMargin, "RightMargin");
    io.Int32(show.BottomMargin, "BottomMargin");
    io.Enum(show.BackStyle, "BackStyle");
    io.Color(show.BackColor, "BackColor");
    io.String(show.BackImageFile, "BackImageFile");
    io.Bool(show.BackSound, "BackSound");
    io.Bool(show.BackSoundLoop, "BackSoundLoop");
    io.String(show.BackSoundFile, "BackSoundFile");
    io.Enum(show.NavigatorStyle, "NavigatorStyle");
    io.Enum(show.NavigatorButtons, "NavigatorButtons");
    io.Enum(show.NavigatorAlign, "NavigatorAlign");
    io.Int32(show.NavHorizSpace, "NavHorizSpace");
    io.Int32(show.NavVertSpace, "NavVertSpace");
    io.Int32(show.NavThumbnails, "NavThumbnails");
    io.Int32(show.NavWidth, "NavWidth");
    io.Int32(show.NavHeight, "NavHeight");
    io.Int32(show.NavSpace, "NavSpace");
    io.Int32(show.NavRound, "NavRound");
    io.Font(show.NavFont, "NavFont");
    io.Color(show.NavBorderColor, "NavBorderColor");
    io.Int32(show.NavBorderWidth, "NavBorderWidth");
    io.Color(show.NavBackColor, "NavBackColor");
    io.Int32(show.NavAlpha, "NavAlpha");
}

template <class TIO, class TSlide> void TransferSlide(TIO& io, TSlide& slide) {
    io.Header("slide header word");
    io.String(slide.ImageFile, "ImageFile");
    io.Enum(slide.ImageStyle, "ImageStyle");
    io.Int32(slide.IntervalFrames, "IntervalFrames");
    io.Int32(slide.TransitionFrames, "TransitionFrames");
    io.Int32(slide.TransitionEffect, "TransitionEffect");
    io.Bool(slide.Sound, "Sound");
    io.Byte(slide.Reserved1, "Reserved1");
    io.Int32(slide.Reserved2, "Reserved2");
    io.String(slide.SoundFile, "SoundFile");
    io.String(slide.TitleText, "TitleText");
    io.Font(slide.TitleFont, "TitleFont");
    io.Enum(slide.TitleAlign, "TitleAlign");
    io.Enum(slide.TitleLayout, "TitleLayout");
    io.Int32(slide.TitleTextMargin, "TitleTextMargin");
    io.Int32(slide.TitleAlpha, "TitleAlpha");
    io.String(slide.FootText, "FootText");
    io.Font(slide.FootFont, "FootFont");
    io.Enum(slide.FootAlign, "FootAlign");
    io.Enum(slide.FootLayout, "FootLayout");
    io.Int32(slide.FootTextMargin, "FootTextMargin");
    io.Int32(slide.FootAlpha, "FootAlpha");
    io.String(slide.LinkURL, "LinkURL");
    io.String(slide.LinkTarget, "LinkTarget");
}

} // namespace project
