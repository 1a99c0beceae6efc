// Synthesises the demo show's background music, a twelve-second tune of bell
// tones over a soft bass and chord pad in C major, and encodes it as a mono
// MP3 that a movie can stream. The tune ends where it began, so it loops.
// The output is the same on every run with the same encoder version.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <lame/lame.h>
#include <numbers>
#include <span>
#include <vector>

namespace {

constexpr int SampleRate = 22050;
constexpr int BitrateKbps = 48;
constexpr int EncoderQuality = 2; // 0 best, 9 fastest
constexpr double BeatsPerMinute = 120;
constexpr double SecondsPerBeat = 60 / BeatsPerMinute;
constexpr double BeatsPerBar = 4;
constexpr int Bars = 6;
constexpr double Seconds = Bars * BeatsPerBar * SecondsPerBeat;
constexpr int SampleCount = static_cast<int>(Seconds * SampleRate);
// Loudest sample after mixing, leaving the encoder headroom.
constexpr double PeakLevel = 0.8;
constexpr double MaxSample = 32767;
// The loop point must not click.
constexpr double EdgeFadeSeconds = 0.05;

constexpr int MidiA4 = 69;
constexpr double FrequencyA4 = 440;
constexpr double SemitonesPerOctave = 12;

double Frequency(int midiNote) {
    return FrequencyA4 * std::pow(2.0, (midiNote - MidiA4) / SemitonesPerOctave);
}

// How a voice sounds: the weight of its first three harmonics, how fast it
// swells and dies away, and how loud it plays.
struct TVoice {
    double Harmonics[3];
    double AttackSeconds;
    double DecaySeconds; // time constant of the exponential fall
    double ReleaseSeconds;
    double Level;
};

constexpr TVoice Bell{{1.0, 0.35, 0.12}, 0.004, 0.55, 0.08, 0.50};
constexpr TVoice Bass{{1.0, 0.50, 0.05}, 0.010, 0.90, 0.10, 0.35};
constexpr TVoice Pad{{1.0, 0.15, 0.00}, 0.250, 2.50, 0.30, 0.12};

struct TNote {
    double StartBeat;
    double Beats;
    int Midi;
};

// C5 is 72. Eight bars' worth of feeling in six: C, G, Am, F, G, C.
constexpr TNote Melody[] = {
    {0, 1, 76},    {1, 1, 79},      {2, 2, 84},                  // C
    {4, 1, 83},    {5, 1, 81},      {6, 1, 79},     {7, 1, 74},  // G
    {8, 1, 84},    {9, 0.5, 83},    {9.5, 0.5, 81}, {10, 2, 76}, // Am
    {12, 1, 77},   {13, 1, 81},     {14, 1, 84},    {15, 1, 81}, // F
    {16, 1.5, 79}, {17.5, 0.5, 77}, {18, 1, 76},    {19, 1, 74}, // G
    {20, 1, 72},   {21, 1, 76},     {22, 2, 79},                 // C
};

constexpr int ChordRoots[Bars] = {48, 43, 45, 41, 43, 48}; // C3 G2 A2 F2 G2 C3
constexpr int ChordThirds[Bars] = {4, 4, 3, 4, 4, 4};      // major or minor
constexpr int FifthInterval = 7;
constexpr int PadOctaveUp = 12;

void AddNote(std::span<double> mix, const TVoice& voice, double startSeconds, double lengthSeconds,
             int midi) {
    const double frequency = Frequency(midi);
    const int first = static_cast<int>(startSeconds * SampleRate);
    const double endSeconds = lengthSeconds + voice.ReleaseSeconds;
    const int count = static_cast<int>(endSeconds * SampleRate);
    for (int i = 0; i < count && first + i < static_cast<int>(mix.size()); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        double envelope =
            std::min(1.0, t / voice.AttackSeconds) * std::exp(-t / voice.DecaySeconds);
        if (t > lengthSeconds)
            envelope *= 1 - (t - lengthSeconds) / voice.ReleaseSeconds;
        double sample = 0;
        for (int h = 0; h < 3; ++h)
            sample += voice.Harmonics[h] * std::sin(2 * std::numbers::pi * frequency * (h + 1) * t);
        mix[first + i] += voice.Level * envelope * sample;
    }
}

std::vector<double> Compose() {
    std::vector<double> mix(SampleCount, 0.0);
    for (const TNote& note : Melody)
        AddNote(mix, Bell, note.StartBeat * SecondsPerBeat, note.Beats * SecondsPerBeat, note.Midi);
    const double bar = BeatsPerBar * SecondsPerBeat;
    const double halfBar = bar / 2;
    for (int b = 0; b < Bars; ++b) {
        const int root = ChordRoots[b];
        AddNote(mix, Bass, b * bar, halfBar, root);
        AddNote(mix, Bass, b * bar + halfBar, halfBar, root + FifthInterval);
        for (int interval : {0, ChordThirds[b], FifthInterval})
            AddNote(mix, Pad, b * bar, bar, root + PadOctaveUp + interval);
    }
    return mix;
}

std::vector<int16_t> ToPcm(const std::vector<double>& mix) {
    double peak = 0;
    for (double s : mix)
        peak = std::max(peak, std::abs(s));
    const double gain = peak > 0 ? PeakLevel / peak : 0;
    const int fade = static_cast<int>(EdgeFadeSeconds * SampleRate);
    std::vector<int16_t> pcm(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) {
        const size_t fromEdge = std::min(i, mix.size() - 1 - i);
        const double edge = std::min(1.0, static_cast<double>(fromEdge) / fade);
        pcm[i] = static_cast<int16_t>(std::lround(mix[i] * gain * edge * MaxSample));
    }
    return pcm;
}

std::vector<unsigned char> Encode(std::vector<int16_t>& pcm) {
    lame_global_flags* lame = lame_init();
    if (lame == nullptr)
        return {};
    lame_set_in_samplerate(lame, SampleRate);
    lame_set_out_samplerate(lame, SampleRate);
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, BitrateKbps);
    lame_set_quality(lame, EncoderQuality);
    // No tag frame: every frame of the file is sound.
    lame_set_bWriteVbrTag(lame, 0);
    std::vector<unsigned char> mp3;
    if (lame_init_params(lame) >= 0) {
        // The worst case lame.h gives for one call.
        std::vector<unsigned char> buffer(pcm.size() * 5 / 4 + 7200);
        int n = lame_encode_buffer(lame, pcm.data(), nullptr, static_cast<int>(pcm.size()),
                                   buffer.data(), static_cast<int>(buffer.size()));
        if (n >= 0) {
            mp3.assign(buffer.begin(), buffer.begin() + n);
            n = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
            if (n >= 0)
                mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + n);
            else
                mp3.clear();
        }
    }
    lame_close(lame);
    return mp3;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-demo-music OUT.mp3\n");
        return 2;
    }
    std::vector<int16_t> pcm = ToPcm(Compose());
    std::vector<unsigned char> mp3 = Encode(pcm);
    if (mp3.empty()) {
        std::fprintf(stderr, "make-demo-music: the encoder failed\n");
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(mp3.data(), 1, mp3.size(), out) != mp3.size() ||
        std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::printf("%s: %.1f s, %zu bytes\n", argv[1], Seconds, mp3.size());
    return 0;
}
