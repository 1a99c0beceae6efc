/*
 * Turns a .wav or .mp3 sound into a TSoundSource that a movie can use, either by carrying its
 * bytes as they are or by converting them. Load analyses the input with TWaveReader, and PlanSound
 * picks carrying or conversion from the format and rate. A carried sound records only offsets,
 * sizes and, for MP3, the start of every frame. For conversion, DecodeWave (libsndfile) or
 * DecodeMPEG (mpg123) pushes interleaved 16-bit samples into one TSoundConverter, which resamples
 * with soxr to a SWF rate and either stores little-endian PCM or encodes MP3 with LAME. The
 * converter needs Start once before any Push, and Finish once after the last Push.
 */
#include "SoundSource.h"

#include "swf/SWFError.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <lame/lame.h>
#include <limits>
#include <memory>
#include <mpg123.h>
#include <sndfile.h>
#include <soxr.h>

namespace flash {

namespace {

// Indexed by SWF rate code: code 0 is 5.5 kHz and code 3 is 44.1 kHz.
constexpr std::array<uint32_t, 4> SWFRates = {SWFRate5k, SWFRate11k, SWFRate22k, SWFRate44k};
// Rates from here up to SWFRate5k all count as rate code 0.
constexpr uint32_t MinRate5k = 5500;
// MP3 in a movie starts at rate code 1 (11025 Hz), so NearestSWFRate skips index 0 for it.
constexpr size_t FirstMP3RateCode = 1;
constexpr uint16_t BitsPCM8 = 8;
constexpr uint16_t BitsPCM16 = 16;
constexpr unsigned MaxSWFChannels = 2;
constexpr size_t BytesPerSample16 = 2;
constexpr uint32_t BitsPerByte = 8;
constexpr double BitsPerKilobit = 1000;
// Carried MP3 data is walked up to a day of frames at most.
constexpr double MaxCarriedSeconds = 24 * 3600;

// Decoding works in chunks of about this many samples.
constexpr size_t DecodeChunkSamples = 65536;
// Bytes of input handed to mpg123 in each feed call.
constexpr size_t FeedChunkBytes = 64 * 1024;
// Extra room in each resampler output buffer past the rate ratio.
constexpr size_t ResampleSlack = 64;

// The range that SourceBitrate clamps an MP3 bitrate to, in kbit/s.
constexpr int MinMP3Bitrate = 8;
constexpr int MaxMP3Bitrate = 320;
constexpr int LameQuality = 7; // LAME: fast, a load converts at every movie build
// LAME's bound on its output for n input samples: 1.25 n + 7200 bytes.
constexpr size_t LameSlackBytes = 7200;
// The 1.25 factor of LAME's bound, written as 5/4 so it stays in integers.
constexpr size_t LameFactorNum = 5;
constexpr size_t LameFactorDen = 4;

// Fails the input when a 64-bit count does not fit the 32-bit fields of a sound tag; what names
// the counted thing in the message.
uint32_t CheckedU32(TAudioInput& input, uint64_t value, const char* what) {
    if (value > std::numeric_limits<uint32_t>::max())
        input.Fail(std::string("the sound has too many ") + what);
    return uint32_t(value);
}

// ---------------------------------------------------------------------------
// Carrying a file as it is.

bool IsPlainPCM(const TWaveReader& r) {
    // True only for the PCM tag, directly or inside the extensible format, with 8 or 16 bits, one
    // or two channels, and a block size with no padding; for example, stereo 16-bit data needs
    // BlockAlign 4.
    const bool pcm =
        r.FormatTag == TWaveReader::PCMTag ||
        (r.FormatTag == TWaveReader::ExtensibleTag && r.SubFormatTag == TWaveReader::PCMTag);
    return pcm && (r.BitsPerSample == BitsPCM8 || r.BitsPerSample == BitsPCM16) &&
           (r.Channels == 1 || r.Channels == MaxSWFChannels) &&
           r.BlockAlign == r.Channels * r.BitsPerSample / BitsPerByte;
}

// Describes a carried PCM sound by offsets into the original bytes; nothing is read or copied
// here.
TSoundSource CarryPCM(TAudioInput& input, const TWaveReader& r, const TSoundPlan& plan) {
    TSoundSource s;
    s.SoundFormat = SoundFormatPCM;
    s.RateCode = plan.RateCode;
    s.SampleRate = r.SampleRate;
    s.Is16Bit = r.BitsPerSample != BitsPCM8;
    s.IsStereo = r.Channels == MaxSWFChannels;
    s.SampleCount = CheckedU32(input, r.SampleCount, "samples");
    // Whole sample frames only: a trailing part of one would shift a stream.
    s.DataOffset = r.DataOffset;
    // SampleCount was derived from DataSize in whole frames, so a 1001-byte stereo 16-bit data
    // chunk gives 250 frames and a DataSize of 1000.
    s.DataSize = CheckedU32(input, r.SampleCount * r.BlockAlign, "bytes");
    return s;
}

// Describes a carried MP3 sound and scans its data for the start of every frame.
TSoundSource CarryMP3(TAudioInput& input, const TWaveReader& r, const TSoundPlan& plan) {
    TSoundSource s;
    s.SoundFormat = SoundFormatMP3;
    s.RateCode = plan.RateCode;
    s.SampleRate = r.SampleRate;
    s.Is16Bit = true;
    s.IsStereo = r.Channels == MaxSWFChannels;
    s.SampleCount = CheckedU32(input, r.SampleCount, "samples");
    s.SamplesPerFrame = r.SamplesPerFrame;
    s.BytesPerFrame = r.BytesPerFrame;
    s.FrameCount = CheckedU32(input, r.FrameCount, "frames");
    s.DataOffset = r.DataOffset;
    s.DataSize = CheckedU32(input, r.DataSize, "bytes");
    TAudioInputRange data(input, r.DataOffset, r.DataSize);
    // The scan stops after a day's worth of frames; for example, 44100 Hz with 1152 samples per
    // frame allows 3,307,500 frames.
    const auto maxFrames = size_t(MaxCarriedSeconds * r.SampleRate / r.SamplesPerFrame);
    s.FrameOffsets = ScanMPEGFrames(data, r.FirstFrameOffset, r.MPEGHeader, maxFrames);
    assert(!s.FrameOffsets.empty() && "the frame search saw a whole first frame");
    return s;
}

// ---------------------------------------------------------------------------
// Converting: decoders push 16-bit samples, the converter resamples them and
// keeps PCM or encodes MP3.

struct TSoxrDeleter {
    void operator()(soxr_t s) const { soxr_delete(s); }
};
using TSoxrPtr = std::unique_ptr<std::remove_pointer_t<soxr_t>, TSoxrDeleter>;

struct TLameDeleter {
    void operator()(lame_global_flags* l) const { lame_close(l); }
};
using TLamePtr = std::unique_ptr<lame_global_flags, TLameDeleter>;

// Collects decoded 16-bit samples and turns them into converted sound data held in FOut. Start
// fixes the input format, the output rate, the size bound, the resampler and, for ReencodeMP3, the
// LAME encoder. Push resamples and hands frames to Emit, which counts them against the bound and
// then either appends little-endian PCM or calls Encode. Finish drains the resampler and the
// encoder and describes the result.
class TSoundConverter {
public:
    TSoundConverter(TAudioInput& input, TSoundHandling handling, int mp3Bitrate,
                    const TSoundLoadOptions& options)
        : FInput(input), FHandling(handling), FBitrate(mp3Bitrate), FOptions(options) {
        assert(handling != TSoundHandling::Carry && "a carried sound is not converted");
    }

    // Channels stays 0 until Start, so it also serves as the started flag.
    bool Started() const { return FChannels != 0; }
    uint32_t InputRate() const { return FInRate; }
    unsigned Channels() const { return FChannels; }

    void Start(uint32_t rate, unsigned channels);
    // Interleaved samples of whole sample frames.
    void Push(std::span<const int16_t> samples);
    TSoundSource Finish();

private:
    void Emit(const int16_t* samples, size_t frames);
    void Encode(const int16_t* samples, size_t frames);

    TAudioInput& FInput;
    TSoundHandling FHandling;
    int FBitrate;
    // Held by reference, so the options must outlive the converter.
    const TSoundLoadOptions& FOptions;
    uint32_t FInRate = 0;
    uint32_t FOutRate = 0;
    unsigned FChannels = 0;
    // Bound on output frames per channel, the smaller of the seconds limit and the byte limit.
    uint64_t FMaxFrames = 0;
    // Output frames emitted so far, checked against FMaxFrames.
    uint64_t FOutFrames = 0;
    // Null when the input rate already equals the output rate; samples then pass straight to Emit.
    TSoxrPtr FResampler;
    // Null unless the handling is ReencodeMP3.
    TLamePtr FEncoder;
    // Scratch buffers reused across calls: the resampler output, and the deinterleaved channels
    // for LAME.
    std::vector<int16_t> FResampled;
    std::vector<int16_t> FLeft, FRight;
    // Holds PCM bytes or MP3 frames; Finish moves it into the result.
    std::vector<uint8_t> FOut;
};

void TSoundConverter::Start(uint32_t rate, unsigned channels) {
    assert(!Started() && channels >= 1 && channels <= MaxSWFChannels && "start once, 1-2 channels");
    // Uses the same rate range that TWaveReader checks for WAV data, applied here to libsndfile
    // and mpg123 input as well.
    if (rate < TWaveReader::MinSampleRate || rate > TWaveReader::MaxSampleRate)
        FInput.Fail("unusable sample rate of " + std::to_string(rate) + " Hz");
    FInRate = rate;
    FChannels = channels;
    const bool mp3 = FHandling == TSoundHandling::ReencodeMP3;
    // MP3 has no 5.5 kHz rate, so an 8000 Hz source becomes 5512 Hz for PCM but 11025 Hz for MP3.
    FOutRate = NearestSWFRate(rate, mp3);
    // The byte bound counts 16-bit PCM bytes even when MP3 is emitted; with the defaults, a stereo
    // 44100 Hz sound gets min(158,760,000, 536,870,912) frames, which is one hour.
    const uint64_t byFrames = uint64_t(FOptions.MaxDecodedSeconds * FOutRate);
    const uint64_t byBytes = FOptions.MaxBytes / (BytesPerSample16 * channels);
    FMaxFrames = std::min(byFrames, byBytes);
    // Only a differing rate needs soxr, set up for interleaved 16-bit input and output at high
    // quality.
    if (FInRate != FOutRate) {
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        FResampler.reset(soxr_create(FInRate, FOutRate, channels, &error, &io, &quality, nullptr));
        // error may be null even when creation fails, which is why an empty text is used then.
        if (error || !FResampler)
            FInput.Fail(std::string("cannot resample the sound: ") + (error ? error : ""));
    }
    if (!mp3)
        return;
    FEncoder.reset(lame_init());
    if (!FEncoder)
        FInput.Fail("cannot start the MP3 encoder");
    lame_global_flags* l = FEncoder.get();
    lame_set_num_channels(l, int(channels));
    lame_set_in_samplerate(l, int(FOutRate));
    lame_set_out_samplerate(l, int(FOutRate));
    // Constant bitrate at the source's bitrate, with joint stereo for two channels.
    lame_set_mode(l, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_VBR(l, vbr_off);
    lame_set_brate(l, FBitrate);
    lame_set_quality(l, LameQuality);
    // Plain frames only: a Xing frame or tags would play as noise in a stream.
    lame_set_bWriteVbrTag(l, 0);
    lame_set_write_id3tag_automatic(l, 0);
    // Fails when LAME rejects this combination of rate and bitrate.
    if (lame_init_params(l) < 0)
        FInput.Fail("the MP3 encoder refuses " + std::to_string(FOutRate) + " Hz at " +
                    std::to_string(FBitrate) + " kbit/s");
}

void TSoundConverter::Push(std::span<const int16_t> samples) {
    assert(Started() && samples.size() % FChannels == 0 && "whole frames after Start");
    const size_t frames = samples.size() / FChannels;
    if (!FResampler) {
        Emit(samples.data(), frames);
        return;
    }
    // Output room comes from the rate ratio plus slack; for example, 1000 frames from 48000 Hz to
    // 44100 Hz give 918 + 64 = 982 frames.
    const size_t room = size_t(double(frames) * FOutRate / FInRate) + ResampleSlack;
    FResampled.resize(room * FChannels);
    const int16_t* in = samples.data();
    size_t left = frames;
    // soxr may take less input than offered or fill the whole output, so it is called repeatedly.
    // The loop ends once all input is used and the last call left room in the output, or once a
    // call makes no progress.
    for (;;) {
        size_t used = 0;
        size_t made = 0;
        if (soxr_error_t error =
                soxr_process(FResampler.get(), in, left, &used, FResampled.data(), room, &made))
            FInput.Fail(std::string("cannot resample the sound: ") + error);
        Emit(FResampled.data(), made);
        in += used * FChannels;
        left -= used;
        if ((left == 0 && made < room) || (used == 0 && made == 0))
            break;
    }
}

void TSoundConverter::Emit(const int16_t* samples, size_t frames) {
    if (frames == 0)
        return;
    // Every emitted frame counts, so a resampled sound is bounded at its output rate.
    FOutFrames += frames;
    // The bound is checked before anything is stored or encoded.
    if (FOutFrames > FMaxFrames)
        FInput.Fail("the converted sound would exceed " +
                    std::to_string(int(FOptions.MaxDecodedSeconds)) + " seconds or " +
                    std::to_string(FOptions.MaxBytes) + " bytes");
    if (FEncoder) {
        Encode(samples, frames);
        return;
    }
    // PCM is written byte by byte as little-endian regardless of the host's byte order, matching
    // SoundFormatPCMLittleEndian.
    const size_t count = frames * FChannels;
    const size_t at = FOut.size();
    FOut.resize(at + count * BytesPerSample16);
    for (size_t i = 0; i < count; ++i) {
        const auto v = uint16_t(samples[i]);
        FOut[at + BytesPerSample16 * i] = uint8_t(v);
        FOut[at + BytesPerSample16 * i + 1] = uint8_t(v >> BitsPerByte);
    }
}

// Splits interleaved frames into the two buffers that lame_encode_buffer takes; for mono,
// FChannels - 1 is 0, so both buffers hold the one channel.
void TSoundConverter::Encode(const int16_t* samples, size_t frames) {
    FLeft.resize(frames);
    FRight.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        FLeft[i] = samples[i * FChannels];
        FRight[i] = samples[i * FChannels + FChannels - 1];
    }
    // LAME's worst-case output for this many frames; for example, 1152 frames give 1440 + 7200 =
    // 8640 bytes.
    const size_t room = frames * LameFactorNum / LameFactorDen + LameSlackBytes;
    const size_t at = FOut.size();
    FOut.resize(at + room);
    const int made = lame_encode_buffer(FEncoder.get(), FLeft.data(), FRight.data(), int(frames),
                                        FOut.data() + at, int(room));
    if (made < 0)
        FInput.Fail("the MP3 encoder failed (" + std::to_string(made) + ")");
    // Shrinks FOut back to the bytes LAME actually wrote.
    FOut.resize(at + size_t(made));
}

TSoundSource TSoundConverter::Finish() {
    // Without a resampler, every frame has already passed through Emit. With one, frames may still
    // sit inside soxr, so its empty check waits until after the flush.
    if (!Started() || (FOutFrames == 0 && !FResampler))
        FInput.Fail("the sound holds no samples");
    if (FResampler) {
        // Null input tells soxr the input has ended; it then returns what it held, until a call
        // makes nothing.
        FResampled.resize(DecodeChunkSamples);
        // Room in frames; 65536 samples give 32768 stereo frames or 65536 mono frames.
        const size_t room = FResampled.size() / FChannels;
        for (;;) {
            size_t used = 0;
            size_t made = 0;
            if (soxr_error_t error = soxr_process(FResampler.get(), nullptr, 0, &used,
                                                  FResampled.data(), room, &made))
                FInput.Fail(std::string("cannot resample the sound: ") + error);
            if (made == 0)
                break;
            Emit(FResampled.data(), made);
        }
        if (FOutFrames == 0)
            FInput.Fail("the sound holds no samples");
    }
    TSoundSource s;
    // FOutRate always comes from SWFRates, so the code here is never -1.
    s.RateCode = uint8_t(SWFRateCode(FOutRate));
    s.SampleRate = FOutRate;
    s.Is16Bit = true;
    s.IsStereo = FChannels == MaxSWFChannels;
    s.Converted = true;
    if (FEncoder) {
        const size_t at = FOut.size();
        // The flush is given the 7200-byte constant part of LAME's bound.
        FOut.resize(at + LameSlackBytes);
        const int made = lame_encode_flush(FEncoder.get(), FOut.data() + at, int(LameSlackBytes));
        if (made < 0)
            FInput.Fail("the MP3 encoder failed (" + std::to_string(made) + ")");
        FOut.resize(at + size_t(made));
        TMemoryAudioInput encoded(FOut, FInput.Name());
        // The encoded stream must begin with a valid frame header, because it is scanned from
        // offset 0 with that header as the pattern.
        if (FOut.size() < TMPEGHeader::Size || !TMPEGHeader::IsValid(FOut.data()))
            FInput.Fail("the MP3 encoder made no frames");
        const TMPEGHeader first = TMPEGHeader::Parse(FOut.data());
        // No frame limit is set here, since the converter's own bound already caps the length.
        s.FrameOffsets = ScanMPEGFrames(encoded, 0, first, std::numeric_limits<size_t>::max());
        s.SoundFormat = SoundFormatMP3;
        s.SamplesPerFrame = first.SamplesPerFrame();
        s.BytesPerFrame = first.FrameLength();
        // FrameOffsets ends with the end of the last frame, hence the minus one; for example, 100
        // frames of 1152 samples give a SampleCount of 115200.
        s.FrameCount = uint32_t(s.FrameOffsets.size() - 1);
        s.SampleCount = CheckedU32(FInput, uint64_t(s.FrameCount) * s.SamplesPerFrame, "samples");
    } else {
        s.SoundFormat = SoundFormatPCMLittleEndian;
        s.SampleCount = CheckedU32(FInput, FOutFrames, "samples");
    }
    s.DataSize = CheckedU32(FInput, FOut.size(), "bytes");
    // Converted data lives in Data and FileName stays empty, so the source counts as in memory.
    s.Data = std::move(FOut);
    return s;
}

// ---------------------------------------------------------------------------
// WAV decoding through libsndfile, reading our input.

struct TVirtualFile {
    // Read position for libsndfile's virtual I/O over a TAudioInput; the callbacks below receive
    // this struct as user data.
    TAudioInput& Input;
    sf_count_t Pos = 0;
};

sf_count_t VirtualLength(void* user) {
    return sf_count_t(static_cast<TVirtualFile*>(user)->Input.Size());
}

// For example, with a 100-byte input, SEEK_END with +10 lands at 100 and SEEK_SET with -5 lands at
// 0.
sf_count_t VirtualSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<TVirtualFile*>(user);
    const auto size = sf_count_t(f->Input.Size());
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = f->Pos;
    else if (whence == SEEK_END)
        base = size;
    // Stays inside [0, size] without overflow, whatever offset asks.
    if (offset < -base)
        f->Pos = 0;
    else if (offset > size - base)
        f->Pos = size;
    else
        f->Pos = base + offset;
    return f->Pos;
}

// Reads from the current position and advances by what ReadAt returned, so a short read near the
// end moves only as far as the bytes actually read.
sf_count_t VirtualRead(void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<TVirtualFile*>(user);
    if (count <= 0)
        return 0;
    const size_t read =
        f->Input.ReadAt(uint64_t(f->Pos), {static_cast<uint8_t*>(ptr), size_t(count)});
    f->Pos += sf_count_t(read);
    return sf_count_t(read);
}

// The input is only read, so writes store nothing.
sf_count_t VirtualWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t VirtualTell(void* user) {
    return static_cast<TVirtualFile*>(user)->Pos;
}

struct TSndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

// Decodes any format libsndfile reads from the input into 16-bit samples, pushing chunks of about
// 65536 samples; with 6 channels, a chunk is 10922 frames.
void DecodeWave(TAudioInput& input, TSoundConverter& converter) {
    SF_VIRTUAL_IO io{VirtualLength, VirtualSeek, VirtualRead, VirtualWrite, VirtualTell};
    TVirtualFile file{input};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, TSndfileCloser> sf(sf_open_virtual(&io, SFM_READ, &info, &file));
    if (!sf)
        input.Fail(std::string("cannot decode the WAV data: ") + sf_strerror(nullptr));
    if (info.channels < 1)
        input.Fail("the WAV format has no channels");
    // Clips floating-point data to the 16-bit range when libsndfile converts it.
    sf_command(sf.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const auto channels = unsigned(info.channels);
    const unsigned kept = std::min(channels, MaxSWFChannels);
    // A negative rate becomes 0, which Start rejects as unusable.
    converter.Start(uint32_t(std::max(info.samplerate, 0)), kept);
    const size_t chunkFrames = std::max<size_t>(1, DecodeChunkSamples / channels);
    std::vector<int16_t> buffer(chunkFrames * channels);
    for (;;) {
        const sf_count_t frames = sf_readf_short(sf.get(), buffer.data(), sf_count_t(chunkFrames));
        if (frames <= 0)
            break;
        // More than two channels: the front pair is kept.
        if (kept != channels)
            for (size_t i = 0; i < size_t(frames); ++i)
                for (unsigned c = 0; c < kept; ++c)
                    buffer[i * kept + c] = buffer[i * channels + c];
        // Frames were compacted in place to kept channels; this works front to back because the
        // write position i * kept + c never passes the read position i * channels + c.
        converter.Push({buffer.data(), size_t(frames) * kept});
    }
}

// ---------------------------------------------------------------------------
// MPEG decoding through mpg123, fed from our input.

struct TMpg123Closer {
    void operator()(mpg123_handle* h) const { mpg123_delete(h); }
};

// Decodes MPEG audio by feeding mpg123 64 KiB at a time and draining its output after each feed;
// the first format report starts the converter.
void DecodeMPEG(TAudioInput& input, TSoundConverter& converter) {
    // The function-local static runs mpg123_init once per process, and its result is checked on
    // every call.
    static const int initialised = mpg123_init();
    if (initialised != MPG123_OK)
        input.Fail("cannot start the MPEG audio decoder");
    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, TMpg123Closer> mh(mpg123_new(nullptr, &error));
    if (!mh)
        input.Fail(std::string("cannot start the MPEG audio decoder: ") +
                   mpg123_plain_strerror(error));
    mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Clears all output formats, then allows signed 16-bit mono or stereo at every rate mpg123
    // supports, so the decoded samples match what the converter takes.
    mpg123_format_none(mh.get());
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(mh.get()) != MPG123_OK)
        input.Fail("cannot start the MPEG audio decoder");

    std::vector<uint8_t> feed(FeedChunkBytes);
    std::vector<int16_t> pcm(DecodeChunkSamples);
    bool broken = false;
    for (uint64_t pos = 0; pos < input.Size() && !broken;) {
        const size_t got = input.ReadAt(pos, feed);
        if (got == 0)
            break;
        pos += got;
        if (mpg123_feed(mh.get(), feed.data(), got) != MPG123_OK)
            break;
        for (;;) {
            size_t done = 0;
            const int ret = mpg123_read(mh.get(), pcm.data(), pcm.size() * sizeof(int16_t), &done);
            // Output is pushed only once the converter has started, and the byte count is cut to
            // whole frames; for example, 10 bytes of stereo give 5 samples, cut to 4.
            if (done > 0 && converter.Started())
                converter.Push({pcm.data(), done / sizeof(int16_t) / converter.Channels() *
                                                converter.Channels()});
            if (ret == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0;
                int encoding = 0;
                mpg123_getformat(mh.get(), &rate, &channels, &encoding);
                if (channels < 1 || channels > int(MaxSWFChannels) || rate <= 0)
                    input.Fail("the MPEG audio has an unusable format");
                // The first format report starts the converter; any later report must repeat the
                // same rate and channel count.
                if (!converter.Started())
                    converter.Start(uint32_t(rate), unsigned(channels));
                else if (uint32_t(rate) != converter.InputRate() ||
                         unsigned(channels) != converter.Channels())
                    input.Fail("the MPEG audio changes its sample rate or channels");
                // After a format report, reading continues at once to collect the decoded data.
                continue;
            }
            // MPG123_OK means more output may be waiting, so reading goes on.
            if (ret == MPG123_OK)
                continue;
            // NEED_MORE and DONE end the inner loop so that more input is fed; any other code is a
            // decoding error.
            if (ret != MPG123_NEED_MORE && ret != MPG123_DONE) {
                // A damaged stream keeps what was decoded before the damage.
                if (!converter.Started())
                    input.Fail(std::string("cannot decode the MPEG audio: ") +
                               mpg123_strerror(mh.get()));
                // Setting broken also ends the outer feed loop.
                broken = true;
            }
            break;
        }
    }
}

// The original's bitrate, the average one of a VBR file, within LAME's range.
int SourceBitrate(const TWaveReader& r) {
    // For VBR, the average comes from the data size and duration; for example, 1,000,000 bytes
    // over 100 s give 80 kbit/s. A result outside 8 to 320 is clamped.
    double kbps = r.Bitrate;
    if (r.VBRFound && r.VBRBytes > 0 && r.Duration > 0)
        kbps = r.VBRBytes * double(BitsPerByte) / r.Duration / BitsPerKilobit;
    return int(std::lround(std::clamp<double>(kbps, MinMP3Bitrate, MaxMP3Bitrate)));
}

// Analyses and plans the sound, then either describes the data in place or decodes and converts
// it.
TSoundSource Load(TAudioInput& input, const std::string& name, const TSoundLoadOptions& options) {
    const TWaveReader reader(input, name);
    const TSoundPlan plan = PlanSound(reader, name);
    if (plan.Handling == TSoundHandling::Carry) {
        // A carried sound is bounded only by its data size, since it is never decoded.
        if (reader.DataSize > options.MaxBytes)
            input.Fail("the sound data is larger than " + std::to_string(options.MaxBytes) +
                       " bytes");
        return reader.IsMPEG() ? CarryMP3(input, reader, plan) : CarryPCM(input, reader, plan);
    }
    // The analysed duration rejects an overlong sound before any decoding; the converter still
    // checks the actual output.
    if (reader.Duration > options.MaxDecodedSeconds)
        input.Fail("the sound lasts longer than the " +
                   std::to_string(int(options.MaxDecodedSeconds)) +
                   " seconds a converted sound may last");
    TSoundConverter converter(input, plan.Handling, SourceBitrate(reader), options);
    if (!reader.IsMPEG()) {
        DecodeWave(input, converter);
    } else if (reader.FormatTag == TWaveReader::MP3FileTag) {
        DecodeMPEG(input, converter);
    } else {
        TAudioInputRange data(input, reader.DataOffset, reader.DataSize);
        DecodeMPEG(data, converter);
    }
    return converter.Finish();
}

} // namespace

// Returns 0 for 5500 to 5512 Hz, 1 to 3 for exactly 11025, 22050 or 44100 Hz, and -1 otherwise;
// for example, 48000 Hz gives -1.
int SWFRateCode(uint32_t sampleRate) {
    if (sampleRate >= MinRate5k && sampleRate <= SWFRate5k)
        return 0;
    for (size_t code = 1; code < SWFRates.size(); ++code)
        if (sampleRate == SWFRates[code])
            return int(code);
    return -1;
}

// Picks the rate at the smallest absolute distance; for example, 8000 Hz gives 5512 (2488 away,
// against 3025 for 11025), or 11025 when the sound is for MP3.
uint32_t NearestSWFRate(uint32_t sampleRate, bool forMP3) {
    uint32_t best = 0;
    for (size_t code = forMP3 ? FirstMP3RateCode : 0; code < SWFRates.size(); ++code) {
        const uint32_t rate = SWFRates[code];
        const auto distance = [sampleRate](uint32_t r) {
            return r > sampleRate ? r - sampleRate : sampleRate - r;
        };
        // Ties go to the higher rate.
        if (best == 0 || distance(rate) <= distance(best))
            best = rate;
    }
    return best;
}

TSoundPlan PlanSound(const TWaveReader& reader, const std::string& fileName) {
    // SampleRate stays 0 for a file whose extension TWaveReader did not take.
    if (reader.SampleRate == 0)
        throw swf::ESWFError(fileName + ": not a .wav or .mp3 sound file");
    TSoundPlan plan;
    const int code = SWFRateCode(reader.SampleRate);
    if (reader.IsMPEG()) {
        // Layer 3 at 11025, 22050 or 44100 Hz is carried, other layer 3 rates are re-encoded as
        // MP3, and layers 1 and 2 become PCM; code 0 is excluded because MP3 has no 5.5 kHz rate.
        const bool layer3 = reader.MPEGHeader.Layer == TMPEGHeader::Layer3;
        if (layer3 && code > 0)
            plan.Handling = TSoundHandling::Carry;
        else
            plan.Handling = layer3 ? TSoundHandling::ReencodeMP3 : TSoundHandling::DecodeToPCM;
    } else {
        // WAV PCM is carried only in a plain layout at a rate that has a code; for example, 16-bit
        // stereo at 48000 Hz is decoded to PCM at 44100 Hz.
        plan.Handling =
            IsPlainPCM(reader) && code >= 0 ? TSoundHandling::Carry : TSoundHandling::DecodeToPCM;
    }
    plan.TargetRate =
        plan.Handling == TSoundHandling::Carry
            ? reader.SampleRate
            : NearestSWFRate(reader.SampleRate, plan.Handling == TSoundHandling::ReencodeMP3);
    // A carried sound keeps its own rate code; a converted one takes the code of its target rate.
    plan.RateCode = uint8_t(code >= 0 ? code : SWFRateCode(plan.TargetRate));
    return plan;
}

TSoundSource LoadSoundSource(const std::string& fileName, const TSoundLoadOptions& options) {
    TFileAudioInput input(fileName);
    TSoundSource s = Load(input, fileName, options);
    // A carried sound is read from the file later at DataOffset, so FileName is kept; a converted
    // sound already holds its data.
    if (!s.Converted)
        s.FileName = fileName;
    return s;
}

TSoundSource LoadSoundSource(std::span<const uint8_t> data, const std::string& name,
                             const TSoundLoadOptions& options) {
    TMemoryAudioInput input(data, name);
    TSoundSource s = Load(input, name, options);
    if (s.Converted)
        return s;
    // Copies the carried bytes out of data, so data need not outlive the result, and makes the
    // offset relative to Data.
    s.Data.assign(data.begin() + std::ptrdiff_t(s.DataOffset),
                  data.begin() + std::ptrdiff_t(s.DataOffset + s.DataSize));
    s.DataOffset = 0;
    return s;
}

} // namespace flash
