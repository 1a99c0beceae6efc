/*
 * Builds a movie's TSoundTrack, which has three parts. It holds every DefineSound decoded to
 * interleaved 16-bit stereo at the output rate, and each frame's StartSound events. It also holds
 * the stream sound, together with the output frame at which each movie frame begins. TLoader reads
 * only the frames the movie data lists as having sound, tag by tag up to each frame's ShowFrame.
 * An error in a tag or a frame becomes a warning, and loading goes on. The PCM, ADPCM and MP3
 * (mpg123) decoders give stereo at the sound's own rate, and Resample interpolates that to the
 * output rate. One budget of output frames, shared by every sound and the stream, caps the total;
 * a sound that would exceed it throws and stays silent.
 */
#include "player/SoundTrack.h"

#include "player/MovieData.h"
#include "swf/SWFError.h"
#include "swf/SWFFile.h"
#include "swf/SWFObject.h"
#include "swf/SWFSounds.h"
#include "swf/SWFSource.h"
#include "swf/SWFTagFactory.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>
#include <mpg123.h>
#include <optional>

namespace player {

namespace {

constexpr double DefaultFrameRate = 12; // what a movie with rate 0 plays at
// Rates are held times RateScale so that half-hertz rates stay whole numbers; this is the output
// rate on that same scale.
constexpr int64_t OutputScaledRate = int64_t(SoundOutputRate) * RateScale;

constexpr uint8_t FormatPCM = uint8_t(swf::TSoundFormat::Uncompressed);
constexpr uint8_t FormatADPCM = uint8_t(swf::TSoundFormat::ADPCM);
constexpr uint8_t FormatMP3 = uint8_t(swf::TSoundFormat::MP3);
constexpr uint8_t FormatPCMLittleEndian = uint8_t(swf::TSoundFormat::UncompressedLE);

// Unsigned 8-bit samples are centred on this value.
constexpr int PCM8Bias = 128;
constexpr int PCM8Shift = 8; // 8-bit samples to the 16-bit range
constexpr int BitsPerByte = 8;
constexpr const char* OverLimit = "the decoded sound would exceed the limit of sound samples";

std::string FormatName(uint8_t format) {
    return "sound format " + std::to_string(format);
}

// Where a sample at a sound's own rate lies at the output rate.
int64_t ToOutputFrames(int64_t frames, int64_t scaledRate) {
    assert(scaledRate > 0 && "a sound rate is positive");
    // Truncates. For example, with an output scaled rate four times the sound's, input frame 3
    // lands at output frame 12.
    return frames * OutputScaledRate / scaledRate;
}

// How many output frames Resample makes of frames: every output frame up to
// the last input frame's time.
int64_t ResampledFrames(int64_t frames, int64_t scaledRate) {
    assert(scaledRate > 0 && "a sound rate is positive");
    // Rounds up, so a non-empty sound never shrinks to zero frames. For example, 2 input frames,
    // with a sound scaled rate of 3 and an output scaled rate of 4, give ceil(8 / 3) = 3 output
    // frames.
    return (frames * OutputScaledRate + scaledRate - 1) / scaledRate;
}

int64_t StereoFrames(const std::vector<int16_t>& samples) {
    // A trailing partial frame is dropped by the division.
    return int64_t(samples.size() / SoundOutputChannels);
}

} // namespace

bool TSoundTrack::HasSound() const {
    // Sounds that failed to decode stay in the map with no samples, so only non-empty ones count.
    if (Stream.Sound.Frames() > 0)
        return true;
    return std::ranges::any_of(Sounds, [](const auto& s) { return s.second->Frames() > 0; });
}

double TSoundTrack::FrameLength() const {
    // Output frames per movie frame. A frame rate of zero or below uses DefaultFrameRate instead.
    return SoundOutputRate / (FrameRate > 0 ? FrameRate : DefaultFrameRate);
}

// --- decoders ---------------------------------------------------------------------

int64_t ScaledRateOfCode(uint8_t rateCode) {
    // 5.5 kHz is an eighth of 44.1 kHz: 5512.5 Hz.
    static constexpr std::array<int64_t, 4> Rates = {11025, 22050, 44100, 88200};
    static_assert(RateScale == 2, "the table holds rates times two");
    // Codes beyond the table throw, so a bad code fails only the sound that carries it.
    if (rateCode >= Rates.size())
        throw swf::ESWFError("sound rate code " + std::to_string(rateCode) + " is unknown");
    return Rates[rateCode];
}

// Produces interleaved stereo at the output rate by linear interpolation between neighbouring
// input frames. A sound already at the output rate is copied unchanged.
std::vector<int16_t> Resample(std::span<const int16_t> stereo, int64_t scaledRate) {
    assert(stereo.size() % SoundOutputChannels == 0 && "whole stereo frames");
    // A zero or negative rate is rejected here, before it can become a divisor below.
    if (scaledRate <= 0)
        throw swf::ESWFError("sound rate " + std::to_string(scaledRate / RateScale) +
                             " is not usable");
    if (scaledRate == OutputScaledRate)
        return {stereo.begin(), stereo.end()};
    const int64_t inFrames = int64_t(stereo.size() / SoundOutputChannels);
    if (inFrames == 0)
        return {};
    // Output frame i lies at input position i * in / out: whole part and fraction.
    const int64_t outFrames = ResampledFrames(inFrames, scaledRate);
    std::vector<int16_t> out(size_t(outFrames) * SoundOutputChannels);
    for (int64_t i = 0; i < outFrames; ++i) {
        const int64_t at = i * scaledRate;
        const int64_t index = at / OutputScaledRate;
        const int64_t fraction = at % OutputScaledRate;
        // The last input frame has no successor, so it pairs with itself, and any output frames
        // past it hold its value.
        const int64_t next = std::min(index + 1, inFrames - 1);
        for (int c = 0; c < SoundOutputChannels; ++c) {
            const int64_t a = stereo[size_t(index * SoundOutputChannels + c)];
            const int64_t b = stereo[size_t(next * SoundOutputChannels + c)];
            // fraction / OutputScaledRate is the weight of the next frame. For example, a = 100, b
            // = 200 and a fraction of a quarter of OutputScaledRate give 125.
            out[size_t(i * SoundOutputChannels + c)] =
                int16_t(a + (b - a) * fraction / OutputScaledRate);
        }
    }
    return out;
}

// Both PCM formats are read as little-endian. 16-bit samples are signed. 8-bit samples are
// unsigned, biased by 128 and shifted up 8 bits, so byte 0 becomes -32768 and byte 255 becomes
// 32512.
std::vector<int16_t> DecodePCM(std::span<const uint8_t> data, const TSoundLayout& layout) {
    if (layout.Format != FormatPCM && layout.Format != FormatPCMLittleEndian)
        throw swf::ESWFError(FormatName(layout.Format) + " is not PCM");
    // Format 0 is in the byte order of the machine that made the movie: little-endian.
    const size_t sampleBytes = layout.Is16Bit ? 2 : 1;
    const size_t channels = layout.IsStereo ? 2 : 1;
    // Trailing bytes that do not make a whole frame are ignored.
    const size_t frames = data.size() / (sampleBytes * channels);
    std::vector<int16_t> out(frames * SoundOutputChannels);
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < SoundOutputChannels; ++c) {
            // For mono, min(c, 0) picks the one sample for both output sides.
            const size_t at = (i * channels + std::min(c, channels - 1)) * sampleBytes;
            out[i * SoundOutputChannels + c] =
                layout.Is16Bit ? int16_t(data[at] | data[at + 1] << BitsPerByte)
                               : int16_t((data[at] - PCM8Bias) * (1 << PCM8Shift));
        }
    return out;
}

namespace {

// Most significant bit first, as SWF packs ADPCM.
class TBitSource {
public:
    explicit TBitSource(std::span<const uint8_t> data) : Data(data) {}
    // Bits not yet read. Read asserts that the caller has checked this before reading.
    uint64_t Left() const { return Data.size() * BitsPerByte - Pos; }
    uint32_t Read(int n) {
        assert(uint64_t(n) <= Left() && "the caller checks the bits left");
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++Pos)
            v = v << 1 | ((Data[Pos / BitsPerByte] >> (BitsPerByte - 1 - Pos % BitsPerByte)) & 1);
        return v;
    }

private:
    std::span<const uint8_t> Data;
    uint64_t Pos = 0;
};

constexpr std::array<int, 89> ADPCMSteps = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Step index changes by code magnitude, for 2 to 5 bits per code.
constexpr std::array<std::array<int, 16>, 4> ADPCMIndexSteps = {{
    {-1, 2},
    {-1, -1, 2, 4},
    {-1, -1, -1, -1, 2, 4, 6, 8},
    {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16},
}};

constexpr int ADPCMCodeSizeBits = 2;
constexpr int ADPCMMinCodeBits = 2;
constexpr int ADPCMFirstSampleBits = 16;
constexpr int ADPCMIndexBits = 6;
constexpr int ADPCMPacketFrames = 4096; // the first one plus 4095 coded

// One channel's running prediction and step index. They carry from code to code within a packet
// and are reset at each packet head.
struct TADPCMChannel {
    int Predictor = 0;
    int Index = 0;

    // Each magnitude bit below the sign adds a step that halves at every bit, and a final step is
    // always added. For example, with 4-bit codes, step 16 and code 0101: 16, plus 4, plus the
    // final 2 makes 22. The sign bit is clear, so the predictor rises by 22, and the index moves
    // by 4, the entry for magnitude 5 in the 4-bit row.
    int Decode(uint32_t code, int codeBits) {
        const uint32_t sign = 1u << (codeBits - 1);
        int step = ADPCMSteps[size_t(Index)];
        // difference = (magnitude + 1/2) * step / 2^(codeBits - 2), bit by bit
        int difference = 0;
        for (uint32_t bit = sign >> 1; bit != 0; bit >>= 1, step >>= 1)
            if (code & bit)
                difference += step;
        difference += step;
        Predictor += (code & sign) ? -difference : difference;
        // Clamped to 16 bits, so a run of large codes saturates instead of wrapping.
        Predictor = std::clamp<int>(Predictor, std::numeric_limits<int16_t>::min(),
                                    std::numeric_limits<int16_t>::max());
        Index += ADPCMIndexSteps[size_t(codeBits - ADPCMMinCodeBits)][code & (sign - 1)];
        // Kept inside the step table, so the next lookup stays in range.
        Index = std::clamp<int>(Index, 0, int(ADPCMSteps.size()) - 1);
        return Predictor;
    }
};

} // namespace

// Reads a 2-bit code size (2 to 5 bits per code), then packets. Each packet holds, per channel, a
// raw 16-bit first sample and a 6-bit step index, followed by up to 4095 coded frames. Decoding
// stops once maxFrames stereo frames are out, or when the bits left cannot hold a whole packet
// head or frame, so a short tail is dropped.
std::vector<int16_t> DecodeADPCM(std::span<const uint8_t> data, bool stereo, int64_t maxFrames) {
    TBitSource bits(data);
    if (bits.Left() < uint64_t(ADPCMCodeSizeBits))
        return {};
    const int codeBits = int(bits.Read(ADPCMCodeSizeBits)) + ADPCMMinCodeBits;
    const int channels = stereo ? 2 : 1;
    const uint64_t packetHeadBits = uint64_t(ADPCMFirstSampleBits + ADPCMIndexBits) * channels;
    const uint64_t frameBits = uint64_t(codeBits) * channels;
    std::vector<int16_t> out;
    std::array<TADPCMChannel, 2> state;
    auto put = [&](int c) {
        // A mono sample goes to both sides; a stereo frame fills its own.
        const auto v = int16_t(state[size_t(c)].Predictor);
        out.push_back(v);
        if (channels == 1)
            out.push_back(v);
    };
    while (bits.Left() >= packetHeadBits && StereoFrames(out) < maxFrames) {
        for (int c = 0; c < channels; ++c) {
            const uint32_t first = bits.Read(ADPCMFirstSampleBits);
            // The 16 bits are taken as a signed sample.
            state[size_t(c)].Predictor = int16_t(uint16_t(first));
            // Six bits reach only index 63 of the step table.
            state[size_t(c)].Index = int(bits.Read(ADPCMIndexBits));
            put(c);
        }
        for (int i = 1;
             i < ADPCMPacketFrames && bits.Left() >= frameBits && StereoFrames(out) < maxFrames;
             ++i)
            for (int c = 0; c < channels; ++c) {
                state[size_t(c)].Decode(bits.Read(codeBits), codeBits);
                put(c);
            }
    }
    return out;
}

namespace {

struct TMpg123Deleter {
    void operator()(mpg123_handle* h) const { mpg123_delete(h); }
};

constexpr size_t MP3FeedBytes = 64 * 1024;
constexpr size_t MP3ReadSamples = 16 * 1024;

[[noreturn]] void FailMP3(const std::string& what) {
    throw swf::ESWFError("MP3: " + what);
}

} // namespace

std::vector<int16_t> DecodeMP3(std::span<const uint8_t> data, int64_t maxFrames, long& rate) {
    // The static runs mpg123_init only once per process; every later call checks that stored
    // result.
    static const int initialised = mpg123_init();
    if (initialised != MPG123_OK)
        FailMP3("the decoder cannot start");
    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, TMpg123Deleter> mh(mpg123_new(nullptr, &error));
    if (!mh)
        FailMP3(std::string("the decoder cannot start: ") + mpg123_plain_strerror(error));
    // Sample counts in the movie count every decoded sample, so no gapless trimming.
    mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO, 0);
    mpg123_param(mh.get(), MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    // Clears every accepted output format, then allows each supported rate only as stereo signed
    // 16-bit. Whatever the MP3 holds therefore comes out in the mixer's layout.
    mpg123_format_none(mh.get());
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh.get(), rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(mh.get()) != MPG123_OK)
        FailMP3(std::string("the decoder cannot start: ") + mpg123_strerror(mh.get()));

    // Stays 0 until mpg123 reports a format; the caller gets it as the sound's rate.
    rate = 0;
    std::vector<int16_t> out;
    std::vector<int16_t> chunk(MP3ReadSamples);
    size_t fed = 0;
    for (;;) {
        size_t done = 0;
        const int ret = mpg123_read(mh.get(), chunk.data(), chunk.size() * sizeof(int16_t), &done);
        if (done > 0) {
            // Samples that arrive before any format have no rate to resample by, so the sound
            // fails.
            if (rate == 0)
                FailMP3("samples came before their format");
            // Only whole stereo frames are kept from each read.
            out.insert(out.end(), chunk.begin(),
                       chunk.begin() + std::ptrdiff_t(done / sizeof(int16_t) / SoundOutputChannels *
                                                      SoundOutputChannels));
            // Checked after each read: the sound throws as soon as the total passes maxFrames.
            if (StereoFrames(out) > maxFrames)
                FailMP3("longer than " + std::to_string(maxFrames) + " samples");
        }
        if (ret == MPG123_NEW_FORMAT) {
            long newRate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(mh.get(), &newRate, &channels, &encoding);
            if (rate != 0 && newRate != rate)
                break; // a change of rate mid-sound: keep what came before it
            rate = newRate;
            continue;
        }
        if (ret == MPG123_OK)
            continue;
        if (ret == MPG123_NEED_MORE) {
            // All the data has been fed and the decoder wants more, so decoding is complete.
            if (fed == data.size())
                break;
            const size_t n = std::min(MP3FeedBytes, data.size() - fed);
            if (mpg123_feed(mh.get(), data.data() + fed, n) != MPG123_OK)
                FailMP3(mpg123_strerror(mh.get()));
            fed += n;
            continue;
        }
        if (ret == MPG123_DONE)
            break;
        // Damage: what was decoded before it plays.
        if (out.empty())
            FailMP3(std::string("cannot decode: ") + mpg123_strerror(mh.get()));
        break;
    }
    // Non-empty data that decoded to nothing is an error. Empty data simply yields no samples.
    if (!data.empty() && out.empty())
        FailMP3("no MPEG audio frames found");
    return out;
}

// --- the movie's sound ----------------------------------------------------------------

namespace {

// A SoundStreamBlock's raw body, and the frame it was found in.
struct TStreamBlock {
    int Frame = 0;
    std::vector<uint8_t> Body;
};

// Holds one decode budget across all sounds and the stream, so every decode draws from the same
// limit. Head and Blocks collect the stream while frames are scanned, and the stream is decoded in
// one piece once all frames are read.
class TLoader {
public:
    TLoader(const TPlayerMovie& movie, const TSoundLimits& limits, TSoundTrack& track)
        : Movie(movie), Budget(limits.MaxDecodedFrames), Track(track) {}

    void Scan();

private:
    template <typename T> std::unique_ptr<T> Read(const swf::TRawTag& tag);
    std::vector<uint8_t> Body(const swf::TRawTag& tag) const {
        return Movie.Source().Body(tag, Movie.Data().Limits.MaxTagBytes);
    }
    void ReadTag(const swf::TRawTag& tag, int frame);
    void Warn(const std::string& what, const std::string& message) {
        Track.Warnings.push_back(what + ": " + message);
    }
    // Resamples a decoded sound, its size taken from the budget; throws
    // when the budget does not reach.
    TDecodedSound ToOutput(const std::vector<int16_t>& native, int64_t scaledRate);
    void DefineSound(const swf::TRawTag& tag);
    void DecodeSound(const swf::TSWFDefineSound& define, TDecodedSound& sound);
    void StartSound(const swf::TRawTag& tag, int frame);
    void LoadStream();
    // The stream's data at the output rate; blockStart gets, for every block,
    // where its frame begins in the stream's own samples.
    TDecodedSound DecodeStream(std::vector<int64_t>& blockStart, int64_t& scaledRate);

    const TPlayerMovie& Movie;
    int64_t Budget;
    TSoundTrack& Track;
    std::unique_ptr<swf::TSWFSoundStreamHead> Head;
    std::vector<TStreamBlock> Blocks;
};

// Parses the tag through the tag factory and casts the result to T. Ownership passes to the typed
// pointer only after the cast, so the object is never held by two owners.
template <typename T> std::unique_ptr<T> TLoader::Read(const swf::TRawTag& tag) {
    std::unique_ptr<swf::TSWFObject> object =
        swf::ReadTagObject(Movie.Source().Header().Version, tag, Body(tag));
    auto* typed = dynamic_cast<T*>(object.get());
    assert(typed && "the tag factory makes the class of the code");
    object.release();
    return std::unique_ptr<T>(typed);
}

// The resampled size is checked against the budget before resampling, so an over-limit sound
// throws without building its samples. For example, with a budget of 1000, 1200 frames throw,
// while 800 frames leave 200.
TDecodedSound TLoader::ToOutput(const std::vector<int16_t>& native, int64_t scaledRate) {
    if (native.empty())
        return {};
    const int64_t frames = ResampledFrames(StereoFrames(native), scaledRate);
    if (frames > Budget)
        throw swf::ESWFError(OverLimit, swf::TErrorKind::Limit);
    Budget -= frames;
    return {Resample(native, scaledRate)};
}

void TLoader::Scan() {
    const TPlayerMovieData& data = Movie.Data();
    Track.FrameCount = data.FrameCount();
    Track.FrameRate = data.FrameRate;
    // Every frame gets an event list before any tag is read, because StartSound indexes the list
    // by frame.
    Track.FrameEvents.assign(size_t(Track.FrameCount), {});
    for (const int frame : data.SoundFrames) {
        swf::TTagCursor cursor(Movie.Source(), data.FrameStarts[size_t(frame)]);
        try {
            // A frame ends at its ShowFrame or at End. An error from the cursor loses only the
            // rest of that frame.
            while (const std::optional<swf::TRawTag> tag = cursor.Next()) {
                if (tag->Code == uint16_t(swf::TTagCode::ShowFrame) ||
                    tag->Code == uint16_t(swf::TTagCode::End))
                    break;
                ReadTag(*tag, frame);
            }
        } catch (const swf::ESWFError& e) {
            Warn("frame " + std::to_string(frame + 1), e.what());
        }
    }
    // The stream is decoded only after every frame is scanned, so it has all its blocks.
    if (Head)
        LoadStream();
}

// An error in one tag becomes a warning that names the tag's offset, and scanning continues with
// the next tag.
void TLoader::ReadTag(const swf::TRawTag& tag, int frame) {
    try {
        switch (swf::TTagCode(tag.Code)) {
        case swf::TTagCode::DefineSound:
            DefineSound(tag);
            break;
        case swf::TTagCode::StartSound:
            StartSound(tag, frame);
            break;
        case swf::TTagCode::SoundStreamHead:
        case swf::TTagCode::SoundStreamHead2:
            if (Head)
                Warn("stream sound", "a second stream head is ignored");
            else
                Head = Read<swf::TSWFSoundStreamHead>(tag);
            break;
        case swf::TTagCode::SoundStreamBlock:
            // Blocks seen before any stream head are not kept.
            if (Head)
                Blocks.push_back({frame, Body(tag)});
            break;
        default:
            break;
        }
    } catch (const swf::ESWFError& e) {
        Warn("sound tag at " + std::to_string(tag.HeaderOffset), e.what());
    }
}

void TLoader::DefineSound(const swf::TRawTag& tag) {
    const auto define = Read<swf::TSWFDefineSound>(tag);
    const std::string what = "sound " + std::to_string(define->SoundId);
    if (Track.Sounds.contains(define->SoundId)) {
        Warn(what, "defined twice; the first definition plays");
        return;
    }
    // A sound that cannot be decoded stays silent, so its StartSounds still find it.
    auto sound = std::make_shared<TDecodedSound>();
    // The entry is made before decoding, so a failed decode still leaves an empty sound in the
    // map.
    Track.Sounds[define->SoundId] = sound;
    try {
        DecodeSound(*define, *sound);
    } catch (const swf::ESWFError& e) {
        sound->Samples.clear();
        Warn(what, e.what());
    }
}

void TLoader::DecodeSound(const swf::TSWFDefineSound& define, TDecodedSound& sound) {
    const std::span<const uint8_t> data = define.Data;
    switch (define.SoundFormat) {
    case FormatPCM:
    case FormatPCMLittleEndian:
    case FormatADPCM: {
        // Throws for an unknown rate code before any decoding is done.
        const int64_t scaledRate = ScaledRateOfCode(define.SoundRate);
        const std::vector<int16_t> native =
            define.SoundFormat == FormatADPCM
                ? DecodeADPCM(data, define.SoundType, define.SoundSampleCount)
                : DecodePCM(data, {define.SoundFormat, define.SoundRate, define.SoundSize,
                                   define.SoundType});
        sound = ToOutput(native, scaledRate);
        break;
    }
    case FormatMP3: {
        long rate = 0;
        // The MP3 is bounded by the budget left, and its rate comes from the MPEG data, not from
        // the tag.
        std::vector<int16_t> native = DecodeMP3(data, Budget, rate);
        // SeekSamples: the encoder's delay, skipped at the start.
        const size_t skip = std::min<size_t>(
            size_t(std::max<int>(0, define.SeekSamples)) * SoundOutputChannels, native.size());
        native.erase(native.begin(), native.begin() + std::ptrdiff_t(skip));
        // Empty data gives no samples and rate 0; ToOutput returns early on empty input before the
        // rate is used.
        sound = ToOutput(native, int64_t(rate) * RateScale);
        break;
    }
    default:
        throw swf::ESWFError(FormatName(define.SoundFormat) + " is not supported");
    }
}

// A loop count below 1 plays once. A missing in point starts at 0, and a missing out point becomes
// -1, meaning the sound's end. An out point at or before the in point drops the event with a
// warning.
void TLoader::StartSound(const swf::TRawTag& tag, int frame) {
    const auto start = Read<swf::TSWFStartSound>(tag);
    TSoundEvent event;
    event.SoundId = start->SoundId;
    event.Stop = start->SyncStop;
    event.NoMultiple = start->SyncNoMultiple;
    event.Loops = start->HasLoops() ? std::max<int>(1, start->LoopCount()) : 1;
    event.InPoint = start->HasInPoint() ? int64_t(start->InPoint()) : 0;
    event.OutPoint = start->HasOutPoint() ? int64_t(start->OutPoint()) : -1;
    if (event.OutPoint >= 0 && event.OutPoint <= event.InPoint) {
        Warn("sound " + std::to_string(event.SoundId), "its out point is not after its in point");
        return;
    }
    Track.FrameEvents[size_t(frame)].push_back(event);
}

// For MP3, the blocks' MPEG data is joined and decoded once. Each block starts at the running
// total of sample counts before it, moved by its seek. For PCM and ADPCM, each block is decoded
// alone and starts where the samples decoded so far end. A block that yields nothing keeps -1.
TDecodedSound TLoader::DecodeStream(std::vector<int64_t>& blockStart, int64_t& scaledRate) {
    const uint8_t format = Head->StreamSoundCompression;
    blockStart.assign(Blocks.size(), -1);
    if (format == FormatMP3) {
        // Each block: samples (word), seek (signed word), MPEG frames. The frames
        // are decoded as one stream, since a frame may use bits of the ones before.
        constexpr size_t Prefix = swf::MP3StreamBlockPrefixSize;
        std::vector<uint8_t> mpeg;
        int64_t written = 0;
        for (size_t i = 0; i < Blocks.size(); ++i) {
            const std::span<const uint8_t> body = Blocks[i].Body;
            if (body.size() < Prefix) {
                Warn("stream block of frame " + std::to_string(Blocks[i].Frame),
                     "shorter than its sample count and seek");
                continue;
            }
            // Little-endian word, read as unsigned.
            const int samples = body[0] | body[1] << BitsPerByte;
            const auto seek = int16_t(uint16_t(body[2] | body[3] << BitsPerByte));
            // A block of zero samples gets no start, and its MPEG data is not appended.
            if (samples == 0)
                continue;
            // For example, blocks of 1152 samples with seek 0, then seek -100: the second block
            // starts at 1052. A start below 0 is floored to 0.
            blockStart[i] = std::max<int64_t>(0, written + seek);
            written += samples;
            mpeg.insert(mpeg.end(), body.begin() + Prefix, body.end());
        }
        long rate = 0;
        // Decoded with whatever budget is left; the rate comes back from the MPEG data.
        const std::vector<int16_t> native = DecodeMP3(mpeg, Budget, rate);
        scaledRate = int64_t(rate) * RateScale;
        return ToOutput(native, scaledRate);
    }
    if (format != FormatPCM && format != FormatPCMLittleEndian && format != FormatADPCM)
        throw swf::ESWFError(FormatName(format) + " is not supported");
    scaledRate = ScaledRateOfCode(Head->StreamSoundRate);
    std::vector<int16_t> native;
    for (size_t i = 0; i < Blocks.size(); ++i) {
        std::vector<int16_t> block;
        if (format == FormatADPCM) {
            // Blocks hold the head's samples per frame; a head without a count sets no bound.
            const int64_t perBlock = Head->StreamSoundSampleCount > 0
                                         ? Head->StreamSoundSampleCount
                                         : std::numeric_limits<int64_t>::max();
            block = DecodeADPCM(Blocks[i].Body, Head->StreamSoundType, perBlock);
        } else {
            block = DecodePCM(Blocks[i].Body, {format, Head->StreamSoundRate, Head->StreamSoundSize,
                                               Head->StreamSoundType});
        }
        if (block.empty())
            continue;
        // Taken before the block is appended: the frame index in native where this block's samples
        // begin.
        blockStart[i] = StereoFrames(native);
        // The budget is checked on native frames as blocks accumulate, and again on the resampled
        // size in ToOutput.
        if (StereoFrames(native) + StereoFrames(block) > Budget)
            throw swf::ESWFError(OverLimit, swf::TErrorKind::Limit);
        native.insert(native.end(), block.begin(), block.end());
    }
    return ToOutput(native, scaledRate);
}

void TLoader::LoadStream() {
    std::vector<int64_t> blockStart;
    int64_t scaledRate = 0;
    try {
        Track.Stream.Sound = DecodeStream(blockStart, scaledRate);
    } catch (const swf::ESWFError& e) {
        Warn("stream sound", e.what());
        // A failed stream is dropped whole, and FrameStart stays empty.
        Track.Stream.Sound = {};
        return;
    }
    // With no samples, FrameStart stays empty, so SeekStream finds no stream start for any frame.
    if (Track.Stream.Sound.Frames() == 0)
        return;
    // A frame without a block of its own (before the stream's next block, or
    // after its last) runs on from the last frame that had one.
    std::vector<int64_t>& starts = Track.Stream.FrameStart;
    starts.assign(size_t(Track.FrameCount), -1);
    // When a frame holds several blocks, its first block with samples sets its start.
    for (size_t i = 0; i < Blocks.size(); ++i)
        if (blockStart[i] >= 0 && starts[size_t(Blocks[i].Frame)] < 0)
            starts[size_t(Blocks[i].Frame)] = ToOutputFrames(blockStart[i], scaledRate);
    const double frameLength = Track.FrameLength();
    int known = -1;
    for (int f = 0; f < Track.FrameCount; ++f) {
        if (starts[size_t(f)] >= 0) {
            known = f;
            continue;
        }
        if (known >= 0)
            starts[size_t(f)] = starts[size_t(known)] + std::llround((f - known) * frameLength);
    }
}

} // namespace

TSoundTrack LoadSoundTrack(const TPlayerMovie& movie, const TSoundLimits& limits) {
    TSoundTrack track;
    // ESWFErrors raised while loading are caught in Scan, ReadTag or LoadStream and end up as the
    // track's Warnings.
    TLoader(movie, limits, track).Scan();
    return track;
}

} // namespace player
