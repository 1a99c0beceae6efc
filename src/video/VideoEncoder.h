#pragma once

// One video file being encoded and muxed with the FFmpeg libraries: frames
// as pictures, sound as 44.1 kHz stereo samples. Writes the file named; the
// caller owns where that is (a temporary file) and removes it on failure.

#include "video/VideoOutput.h"

#include <QImage>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace video {

struct TEncoderSettings {
    TVideoFormat Format = TVideoFormat::MP4;
    TVideoQuality Quality = TVideoQuality::Medium;
    int Width = 0; // even
    int Height = 0;
    int FrameRate = 0;
    // The sound is cut, or filled with silence, to this many frames' time.
    int FrameCount = 0;
};

class TVideoEncoder {
public:
    // Opens the encoders and the file and writes the header. fileName is
    // for messages; the file written is path. Throws swf::ESWFError.
    TVideoEncoder(const std::string& path, const std::string& fileName,
                  const TEncoderSettings& settings);
    ~TVideoEncoder();
    TVideoEncoder(const TVideoEncoder&) = delete;
    TVideoEncoder& operator=(const TVideoEncoder&) = delete;

    // The next frame, Width by Height, ARGB32 (premultiplied, opaque).
    void AddFrame(const QImage& picture);
    // The last frame once more, without converting it again.
    void RepeatFrame();
    // Interleaved stereo 16-bit samples at the player's output rate.
    void AddSound(std::span<const int16_t> stereo);
    // Flushes the encoders, writes the trailer and closes the file.
    void Finish();

private:
    struct TState;
    void SendFrame();
    std::unique_ptr<TState> S;
};

} // namespace video
