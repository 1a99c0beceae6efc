#pragma once

#include <QByteArray>
#include <QImage>
#include <span>

namespace icon {

// The sizes a Windows icon entry can describe: its width and height bytes hold
// 1 to 255, and 0 stands for 256.
inline constexpr int MinIconSize = 1;
inline constexpr int MaxIconSize = 256;

// The bytes of a Windows icon file holding the images in the given order, each
// as a 32-bit bottom-up BMP with straight alpha and the AND mask older readers
// use for transparency (set where alpha is 0).
QByteArray WriteIco(std::span<const QImage> images);

} // namespace icon
