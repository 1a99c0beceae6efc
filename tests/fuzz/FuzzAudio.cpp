// Analyses a WAV or MP3 file (the first byte picks the extension) and loads
// it as a movie would, converting it under small bounds.
#include "flash/SoundSource.h"
#include "flash/WaveReader.h"
#include "swf/SWFError.h"

#include <cstdint>
#include <span>

namespace {

constexpr double MaxSeconds = 20;
constexpr uint64_t MaxBytes = uint64_t(8) << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const char* name = (data[0] & 1) != 0 ? "fuzz.mp3" : "fuzz.wav";
    const std::span<const uint8_t> file(data + 1, size - 1);
    // Both readers see every input; the load goes on with the chosen one.
    for (const char* analysed : {"fuzz.mp3", "fuzz.wav"}) {
        try {
            flash::TMemoryAudioInput input(file, analysed);
            flash::TWaveReader reader(input, analysed);
        } catch (const swf::ESWFError&) {
        }
    }
    flash::TSoundLoadOptions options;
    options.MaxDecodedSeconds = MaxSeconds;
    options.MaxBytes = MaxBytes;
    try {
        flash::LoadSoundSource(file, name, options);
    } catch (const swf::ESWFError&) {
    }
    return 0;
}
