#pragma once

// The pictures of the data folder's FrameImages and BackImages folders. Each
// entry's name is its file name without the extension, which the editor's
// strips show as the caption.
#include <QImage>
#include <QSize>
#include <span>

namespace art {

// Pictures are drawn at this stage size; the movie stretches them to its own.
inline constexpr QSize PictureSize(640, 480);

struct TArtwork {
    const char* Name;
    QImage (*Draw)();
};

// Frames: transparent in the middle, where the slides show through.
std::span<const TArtwork> FramePictures();
// Backgrounds: opaque.
std::span<const TArtwork> BackPictures();

} // namespace art
