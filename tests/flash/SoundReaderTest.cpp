/*
 * Tests for the WAV and MPEG audio analysers and for LoadSoundSource, which either carries a
 * file's audio into a movie as is or converts it. Inputs are built in memory by the fixtures
 * (MakeWav, Frames, Header, Tone, EncodeMP3) or written by libsndfile. They then go through
 * TMemoryAudioInput into TWaveReader and TMPEGaudio, whose public fields are checked, or through
 * LoadSoundSource into a TSoundSource. Converted output is checked by measuring the tone's
 * frequency in the decoded samples, and MP3 output is also decoded again with mpg123. Tests that
 * write temporary files remove them at the end.
 */
#include "SoundFixtures.h"
#include "flash/MPEGaudio.h"
#include "flash/SoundSource.h"
#include "flash/WaveReader.h"
#include "swf/SWFError.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <lame/lame.h>
#include <mpg123.h>
#include <numbers>
#include <sndfile.h>
#include <string>
#include <vector>

namespace {

using namespace fixtures;
using flash::TSoundSource;
using flash::TWaveReader;

// Reads little-endian 16-bit samples and drops an odd trailing byte. For example {0x34, 0x12}
// gives 0x1234, and {0xFF, 0xFF} wraps to -1.
std::vector<int16_t> FromBytes(const Bytes& b) {
    std::vector<int16_t> pcm(b.size() / 2);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(b[2 * i] | b[2 * i + 1] << 8);
    return pcm;
}

// The tone's frequency from the upward swings of the first channel through a
// band around zero (so that codec noise near zero counts no extra crossing),
// away from the edges where resamplers and codecs ramp.
double Frequency(const std::vector<int16_t>& pcm, unsigned channels, uint32_t rate) {
    // A swing counts only once it goes below -Band and then above +Band. This hysteresis keeps
    // ripple around zero from adding crossings.
    constexpr double Band = Amplitude / 4;
    const size_t frames = pcm.size() / channels;
    size_t first = 0;
    size_t last = 0;
    int crossings = 0;
    bool low = false;
    // Only the middle three quarters of the frames are scanned, and only the first channel is
    // read, by striding over interleaved frames.
    for (size_t i = frames / 8; i < frames - frames / 8; ++i) {
        const int16_t v = pcm[i * channels];
        if (v < -Band) {
            low = true;
        } else if (low && v > Band) {
            low = false;
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    // With fewer than two crossings no whole period lies between them, so 0 is returned, which
    // fails any frequency check.
    if (crossings < 2)
        return 0;
    // crossings - 1 whole periods span last - first frames. For example, 11 crossings at frames
    // 1000 and 2000 at 44100 Hz give 10 * 44100 / 1000 = 441 Hz.
    return double(crossings - 1) * rate / double(last - first);
}

// MPEG-1 Layer III, 128 kbit/s, 44100 Hz, stereo: 144 * 128000 / 44100 = 417 bytes.
const Bytes MP3Header = Header(3, 1, 9, 0, false, false);
// The padding flag is false, so no extra byte is added. The test cases below with padding give
// 418.
constexpr size_t MP3FrameLength = 417;

// Rate and Channels are set only when mpg123 reports a format. They stay 0 if nothing decodes.
struct TDecoded {
    long Rate = 0;
    int Channels = 0;
    std::vector<int16_t> Samples;
};

// Limits output to signed 16-bit at the three rates the tests expect, so the samples fit int16_t.
// The whole stream is fed at once. Reading goes on while mpg123 returns OK or NEW_FORMAT, and
// stops at the first other code, which is normally the need for more input once the feed is used
// up.
TDecoded DecodeMP3(const Bytes& mp3) {
    mpg123_init();
    TDecoded d;
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(mh);
    mpg123_format(mh, 44100, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_format(mh, 22050, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_format(mh, 11025, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(mh);
    mpg123_feed(mh, mp3.data(), mp3.size());
    std::vector<int16_t> buffer(8192);
    for (;;) {
        size_t done = 0;
        // The size passed is in bytes, twice the element count. done is also in bytes, so it is
        // halved when appending.
        const int ret = mpg123_read(mh, buffer.data(), buffer.size() * 2, &done);
        // Appends before the return code is examined, so samples delivered with a final non-OK
        // code are kept.
        d.Samples.insert(d.Samples.end(), buffer.begin(), buffer.begin() + long(done / 2));
        if (ret == MPG123_NEW_FORMAT) {
            int encoding = 0;
            mpg123_getformat(mh, &d.Rate, &d.Channels, &encoding);
        } else if (ret != MPG123_OK) {
            break;
        }
    }
    mpg123_delete(mh);
    return d;
}

// A WAV file in any of libsndfile's encodings, written by libsndfile.
std::string WriteSndfile(const std::string& name, int subformat, uint32_t rate, unsigned channels,
                         const std::vector<int16_t>& pcm) {
    // libsndfile converts the 16-bit samples into the requested subformat. The frame count is the
    // sample count divided by channels.
    const std::string path = TempPath(name);
    SF_INFO info{};
    info.samplerate = int(rate);
    info.channels = int(channels);
    info.format = SF_FORMAT_WAV | subformat;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_writef_short(f, pcm.data(), sf_count_t(pcm.size() / channels));
    sf_close(f);
    return path;
}

// Returns the ESWFError message, or "no error" when the load succeeds. Any other exception type
// propagates and fails the test.
std::string ErrorOf(const Bytes& bytes, const std::string& name) {
    try {
        flash::LoadSoundSource(bytes, name);
    } catch (const swf::ESWFError& e) {
        return e.what();
    }
    return "no error";
}

// --- WAV analysis ---------------------------------------------------------

TEST(WaveReaderTest, ReadsPCMParametersAndChunks) {
    // Samples is DataBytes over the bytes per sample frame: 1764 / 4 = 441 for 16-bit stereo, and
    // 1103 / 1 = 1103 for 8-bit mono.
    struct TCase {
        uint32_t Rate;
        uint16_t Bits;
        uint16_t Channels;
        size_t DataBytes;
        bool OddChunk;
        uint64_t Samples;
    };
    const TCase cases[] = {
        {44100, 16, 2, 4 * 441, false, 441},
        {11025, 8, 1, 1103, true, 1103},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Rate);
        TWavFormat format{1, c.Channels, c.Rate, c.Bits, Bytes(c.DataBytes, 0x80), c.OddChunk};
        const Bytes wav = MakeWav(format);
        flash::TMemoryAudioInput input(wav, "t.wav");
        const TWaveReader r(input, "t.wav");
        // RIFF header 12, then optional LIST 8 + 5 + pad, "fmt " header 8.
        const uint64_t fmtAt = 12 + (c.OddChunk ? 14 : 0) + 8;
        EXPECT_EQ(r.FormatTag, 1);
        EXPECT_EQ(r.Channels, c.Channels);
        EXPECT_EQ(r.SampleRate, c.Rate);
        EXPECT_EQ(r.BitsPerSample, c.Bits);
        EXPECT_EQ(r.FmtOffset, fmtAt);
        EXPECT_EQ(r.FmtSize, 16u);
        EXPECT_EQ(r.DataOffset, fmtAt + 16 + 8);
        EXPECT_EQ(r.DataSize, c.DataBytes);
        EXPECT_EQ(r.SampleCount, c.Samples);
        EXPECT_DOUBLE_EQ(r.Duration, double(c.Samples) / c.Rate);
    }
}

TEST(WaveReaderTest, ClampsDataChunkRunningPastTheEnd) {
    // The data chunk's size field is the four bytes just before the 100 data bytes.
    Bytes wav = MakeWav({1, 1, 22050, 16, Bytes(100, 0)});
    // The data size claims 1000 bytes; 100 are there.
    wav[wav.size() - 100 - 4] = 0xE8;
    wav[wav.size() - 100 - 3] = 0x03;
    flash::TMemoryAudioInput input(wav, "cut.wav");
    const TWaveReader r(input, "cut.wav");
    // The size is clamped to the 100 bytes present, and 100 bytes of 16-bit mono hold 50 samples.
    EXPECT_EQ(r.DataSize, 100u);
    EXPECT_EQ(r.SampleCount, 50u);
}

TEST(WaveReaderTest, ExtensionDecidesTheReader) {
    const Bytes wav = MakeWav({1, 1, 22050, 16, Bytes(10, 0)});
    const Bytes mp3 = Frames(MP3Header, MP3FrameLength, 3);
    flash::TMemoryAudioInput wavInput(wav, "x");
    flash::TMemoryAudioInput mp3Input(mp3, "x");
    // The extension is matched without regard to case, and a dot in a directory name does not
    // count.
    EXPECT_EQ(TWaveReader(wavInput, "/a.b/Song.WaV").SampleRate, 22050u);
    EXPECT_EQ(TWaveReader(mp3Input, "Song.Mp3").FormatTag, TWaveReader::MP3FileTag);
    // Other extensions, or none, leave everything 0.
    for (const char* name : {"song.ogg", "song", "dir.wav/song"}) {
        const TWaveReader r(wavInput, name);
        EXPECT_EQ(r.FormatTag, 0) << name;
        EXPECT_EQ(r.SampleRate, 0u) << name;
    }
    // The reader quietly leaves fields at 0 for an unknown extension, while LoadSoundSource
    // reports it as an error.
    EXPECT_NE(ErrorOf(wav, "song.ogg").find("song.ogg: not a .wav or .mp3"), std::string::npos);
}

TEST(WaveReaderTest, DamagedFilesGiveClearErrors) {
    const Bytes good = MakeWav({1, 1, 22050, 16, Bytes(100, 0)});
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
        return b;
    };
    // Offsets in the file: fmt size 16, channels 22, rate 24, bits 34.
    Bytes noData(good.begin(), good.begin() + 36);
    Bytes noFmt = good;
    // Changes the first letter of the "fmt " chunk id at offset 12, so no chunk has that id.
    noFmt[12] = 'j';
    // A hand-built file whose "fmt " body has only 8 bytes, fewer than the 16 the reader needs.
    Bytes shortFmt = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E'};
    PutChunk(shortFmt, "fmt ", Bytes(8, 1), 8);
    PutChunk(shortFmt, "data", Bytes(4, 0), 4);
    const Bytes mp3Frames = Frames(MP3Header, MP3FrameLength, 2);
    const struct {
        const char* Name;
        Bytes File;
        const char* Message;
    } cases[] = {
        {"empty.wav", {}, "not a RIFF WAVE file"},
        {"aiff.wav", patched(8, {'A', 'I', 'F', 'F'}), "not a RIFF WAVE file"},
        {"fmtpast.wav", patched(16, {0, 1, 0, 0}), "\"fmt \" chunk runs past the end"},
        {"shortfmt.wav", shortFmt, "\"fmt \" chunk is too short"},
        {"nochannels.wav", patched(22, {0, 0}), "no channels"},
        {"nobits.wav", patched(34, {0, 0}), "0 bits per sample"},
        {"rate0.wav", patched(24, {0, 0, 0, 0}), "unusable sample rate of 0 Hz"},
        {"ratehuge.wav", patched(24, {0, 0, 0, 1}), "unusable sample rate of 16777216 Hz"},
        {"nodata.wav", noData, "no \"data\" chunk"},
        {"nofmt.wav", noFmt, "no \"fmt \" chunk"},
        // One header and half a frame: the frame cannot be confirmed.
        {"cut.mp3", Bytes(mp3Frames.begin(), mp3Frames.begin() + 200), "no MPEG audio frame"},
        {"twoheaders.mp3", Bytes(mp3Frames.begin(), mp3Frames.begin() + MP3FrameLength + 3),
         "no MPEG audio frame"},
        {"empty.mp3", {}, "no MPEG audio frame"},
        {"text.mp3", Bytes(5000, 'a'), "no MPEG audio frame"},
    };
    for (const auto& c : cases) {
        const std::string error = ErrorOf(c.File, c.Name);
        // Each message starts with the file name and ": ".
        EXPECT_NE(error.find(std::string(c.Name) + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.Message), std::string::npos) << c.Name << ": " << error;
    }
}

// --- MPEG analysis --------------------------------------------------------

TEST(MPEGaudioTest, HeaderTablesAndFrameLength) {
    // The lengths follow the MPEG formulas. For example, Layer III MPEG-1: 144 * 128000 / 44100 =
    // 417, or 418 with padding. Layer I: (12 * 384000 / 48000 + 1) * 4 = 388. MPEG-2 Layer II
    // still uses 144: 144 * 160000 / 16000 + 1 = 1441.
    struct TCase {
        Bytes Bytes4;
        uint32_t Kbps, Rate, Samples, Length;
    };
    const TCase cases[] = {
        {Header(3, 1, 9, 0, false, false), 128, 44100, 1152, 417},
        {Header(3, 1, 9, 0, true, false), 128, 44100, 1152, 418},
        {Header(3, 1, 14, 2, false, true), 320, 32000, 1152, 1440},
        {Header(2, 1, 8, 0, false, false), 64, 22050, 576, 208},  // 72 * 64000 / 22050
        {Header(0, 1, 4, 0, false, true), 32, 11025, 576, 208},   // MPEG-2.5
        {Header(0, 1, 1, 2, false, true), 8, 8000, 576, 72},      // MPEG-2.5
        {Header(3, 3, 12, 1, true, false), 384, 48000, 384, 388}, // Layer I pads 4
        {Header(3, 2, 10, 2, false, false), 192, 32000, 1152, 864},
        {Header(2, 3, 14, 1, false, false), 256, 24000, 384, 512},
        {Header(2, 2, 14, 2, true, false), 160, 16000, 1152, 1441},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(flash::TMPEGHeader::IsValid(c.Bytes4.data()));
        const auto h = flash::TMPEGHeader::Parse(c.Bytes4.data());
        EXPECT_EQ(h.Bitrate(), c.Kbps);
        EXPECT_EQ(h.SampleRate(), c.Rate);
        EXPECT_EQ(h.SamplesPerFrame(), c.Samples);
        EXPECT_EQ(h.FrameLength(), c.Length) << c.Kbps << " " << c.Rate;
    }
    const Bytes invalid[] = {
        {0xFE, 0xFB, 0x90, 0x00}, // no sync
        {0xFF, 0xCB, 0x90, 0x00}, // sync bits of byte 1
        {0xFF, 0xEB, 0x90, 0x00}, // version 1
        {0xFF, 0xF9, 0x90, 0x00}, // layer 0
        {0xFF, 0xFB, 0x00, 0x00}, // free bitrate
        {0xFF, 0xFB, 0xF0, 0x00}, // bitrate 15
        {0xFF, 0xFB, 0x9C, 0x00}, // sample rate 3
        {0xFF, 0xFB, 0x90, 0x02}, // emphasis 2
    };
    for (const Bytes& b : invalid)
        EXPECT_FALSE(flash::TMPEGHeader::IsValid(b.data())) << int(b[1]) << " " << int(b[2]);
}

TEST(MPEGaudioTest, SkipsID3v2TagButCarriesWholeFile) {
    // The analyser reports a 4096-byte tag, so ID3Tag's argument is the tag's full size.
    Bytes file = ID3Tag(4096);
    // Junk with a lone sync word ahead of the stream.
    const Bytes junk = {1, 2, 0xFF, 0xFB, 0x90, 0x00, 3, 4, 5};
    file.insert(file.end(), junk.begin(), junk.end());
    const Bytes frames = Frames(MP3Header, MP3FrameLength, 20);
    file.insert(file.end(), frames.begin(), frames.end());

    flash::TMemoryAudioInput input(file, "tagged.mp3");
    const flash::TMPEGaudio mpeg(input);
    EXPECT_EQ(mpeg.ID3v2Size, 4096u);
    ASSERT_TRUE(mpeg.FrameFound);
    // FirstFramePos counts from the end of the tag: 9, not 4096 + 9.
    EXPECT_EQ(mpeg.FirstFramePos, junk.size());
    EXPECT_EQ(mpeg.FrameLength, MP3FrameLength);
    EXPECT_EQ(mpeg.FrameCount, 20u);
    // The duration comes from bytes and bitrate: 20 * 417 * 8 / 128 / 1000 = 0.52125 s, slightly
    // under 20 * 1152 / 44100.
    EXPECT_DOUBLE_EQ(mpeg.Duration, 20.0 * MP3FrameLength * 8 / 128 / 1000);

    const TWaveReader r(input, "tagged.mp3");
    EXPECT_EQ(r.DataOffset, 0u);
    EXPECT_EQ(r.DataSize, file.size());
    EXPECT_EQ(r.Channels, 2);
    EXPECT_EQ(r.BitsPerSample, 16);
    // llround(44100 * 0.52125) = llround(22987.125) = 22987.
    EXPECT_EQ(r.SampleCount, uint64_t(std::llround(44100 * mpeg.Duration)));

    const std::string path = WriteFile("tagged.mp3", file);
    const TSoundSource s = flash::LoadSoundSource(path);
    EXPECT_EQ(s.SoundFormat, flash::SoundFormatMP3);
    EXPECT_EQ(s.RateCode, 3);
    EXPECT_TRUE(s.Is16Bit);
    EXPECT_TRUE(s.IsStereo);
    EXPECT_FALSE(s.Converted);
    EXPECT_EQ(s.FileName, path);
    EXPECT_EQ(s.DataOffset, 0u);
    // The carried data is the whole file, tag and junk included, so frame offsets are absolute.
    EXPECT_EQ(s.DataSize, file.size());
    EXPECT_EQ(s.SamplesPerFrame, 1152u);
    EXPECT_EQ(s.BytesPerFrame, MP3FrameLength);
    EXPECT_EQ(s.FrameCount, 20u);
    // There is one offset per frame plus the end offset. The first offset is 4096 + 9 and the last
    // is the file size.
    ASSERT_EQ(s.FrameOffsets.size(), 21u);
    EXPECT_EQ(s.FrameOffsets.front(), 4096 + junk.size());
    EXPECT_EQ(s.FrameOffsets.back(), file.size());
    std::remove(path.c_str());
}

TEST(MPEGaudioTest, SearchesTheMiddleWhenTheStartHasNoFrame) {
    Bytes file(6000, 0);
    const Bytes frames = Frames(MP3Header, MP3FrameLength, 40);
    file.insert(file.end(), frames.begin(), frames.end());
    flash::TMemoryAudioInput input(file, "late.mp3");
    const flash::TMPEGaudio mpeg(input);
    ASSERT_TRUE(mpeg.FrameFound);
    const uint64_t middle = file.size() / 2;
    // The file is 6000 + 40 * 417 = 22680 bytes, with its middle at 11340. 5340 bytes past the
    // zeros rounds up to 13 frames, so the first frame is at 11421 and 27 frames remain.
    const uint64_t skipped = (middle - 6000 + MP3FrameLength - 1) / MP3FrameLength;
    EXPECT_EQ(mpeg.FirstFramePos, 6000 + skipped * MP3FrameLength);
    EXPECT_EQ(mpeg.FrameCount, 40 - skipped);
}

TEST(MPEGaudioTest, VBRHeadersGiveFrameCount) {
    struct TCase {
        const char* Name;
        Bytes Head;
        size_t Length;
        size_t At;
        bool Xing;
        uint32_t Samples, Rate;
    };
    // The Xing tag sits after the 4-byte header and the side information: 32 bytes for MPEG-1
    // stereo (36), 17 for mono (21) and 9 for MPEG-2 mono (13). VBRI is always at 36.
    const TCase cases[] = {
        {"Xing MPEG-1 stereo", MP3Header, MP3FrameLength, 36, true, 1152, 44100},
        {"Xing MPEG-1 mono", Header(3, 1, 9, 0, false, true), MP3FrameLength, 21, true, 1152,
         44100},
        {"Xing MPEG-2 mono", Header(2, 1, 8, 0, false, true), 208, 13, true, 576, 22050},
        {"VBRI MPEG-1 stereo", MP3Header, MP3FrameLength, 36, false, 1152, 44100},
    };
    constexpr uint32_t Claimed = 1000;
    constexpr uint32_t VBRBytes = 123456;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes file = Frames(c.Head, c.Length, 10);
        Bytes vbr;
        if (c.Xing) {
            // Flags 3 mark the frame count and the byte count as present. Both follow as
            // big-endian words.
            vbr = {'X', 'i', 'n', 'g', 0, 0, 0, 3};
            for (uint32_t v : {Claimed, VBRBytes})
                for (int shift = 24; shift >= 0; shift -= 8)
                    vbr.push_back(uint8_t(v >> shift));
        } else {
            // A version of 1 and zero delay and quality, then the byte count and the frame count,
            // both big-endian.
            vbr = {'V', 'B', 'R', 'I', 0, 1, 0, 0, 0, 0};
            for (uint32_t v : {VBRBytes, Claimed})
                for (int shift = 24; shift >= 0; shift -= 8)
                    vbr.push_back(uint8_t(v >> shift));
        }
        std::copy(vbr.begin(), vbr.end(), file.begin() + long(c.At));
        flash::TMemoryAudioInput input(file, "vbr.mp3");
        const flash::TMPEGaudio mpeg(input);
        ASSERT_TRUE(mpeg.VBRFound);
        EXPECT_EQ(mpeg.VBRFrames, Claimed);
        EXPECT_EQ(mpeg.VBRBytes, VBRBytes);
        EXPECT_EQ(mpeg.FrameCount, Claimed);
        // The claimed frames set the duration: 1000 * 1152 / 44100 is about 26.1 s, not the ten
        // frames actually present.
        EXPECT_DOUBLE_EQ(mpeg.Duration, double(Claimed) * c.Samples / c.Rate);
        // The reader lowers the count to the frames the file can hold.
        const TWaveReader r(input, "vbr.mp3");
        EXPECT_EQ(r.FrameCount, 10u);
        // The sample count still follows the claimed 1000 frames.
        EXPECT_EQ(r.SampleCount, uint64_t(Claimed) * c.Samples);
    }
}

TEST(MPEGaudioTest, MP3InsideWavIsAnalysedInTheDataChunk) {
    const Bytes frames = Frames(MP3Header, MP3FrameLength, 5);
    // Tag 85 with 0 bits per sample. The analysis covers only the data chunk, so Data equals the
    // frames and offsets start at 0.
    const Bytes wav = MakeWav({85, 2, 44100, 0, frames});
    const TSoundSource s = flash::LoadSoundSource(wav, "mp3.wav");
    EXPECT_EQ(s.SoundFormat, flash::SoundFormatMP3);
    EXPECT_EQ(s.RateCode, 3);
    EXPECT_EQ(s.FrameCount, 5u);
    EXPECT_EQ(s.Data, frames);
    ASSERT_EQ(s.FrameOffsets.size(), 6u);
    EXPECT_EQ(s.FrameOffsets[1], MP3FrameLength);
}

// --- What a movie carries and what is converted ---------------------------

TEST(SoundSourceTest, CarriesPCMAtMovieRates) {
    struct TCase {
        uint32_t Rate;
        uint16_t Bits, Channels;
        uint8_t Code;
    };
    const TCase cases[] = {
        {44100, 16, 2, 3}, {22050, 16, 1, 2}, {11025, 8, 1, 1}, {5512, 8, 2, 0}, {5500, 16, 1, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Rate);
        // A trailing byte is no whole sample frame unless frames are a byte.
        const size_t frameBytes = size_t(c.Channels * c.Bits / 8);
        const size_t samples = frameBytes == 1 ? 301 : 300;
        const Bytes wav = MakeWav({1, c.Channels, c.Rate, c.Bits, Bytes(frameBytes * 300 + 1, 7)});
        const std::string path = WriteFile("carried.wav", wav);
        const TSoundSource s = flash::LoadSoundSource(path);
        EXPECT_EQ(s.SoundFormat, flash::SoundFormatPCM);
        EXPECT_EQ(s.RateCode, c.Code);
        EXPECT_EQ(s.SampleRate, c.Rate);
        EXPECT_EQ(s.Is16Bit, c.Bits == 16);
        EXPECT_EQ(s.IsStereo, c.Channels == 2);
        EXPECT_EQ(s.SampleCount, samples);
        EXPECT_EQ(s.FileName, path);
        // 44 = RIFF header 12 + "fmt " chunk 24 + data header 8.
        EXPECT_EQ(s.DataOffset, 44u);
        EXPECT_EQ(s.DataSize, frameBytes * samples);
        EXPECT_FALSE(s.Converted);
        std::remove(path.c_str());
    }
}

TEST(SoundSourceTest, ConvertsOtherWavEncodingsToPCM) {
    struct TCase {
        const char* Name;
        int Subformat;
        uint32_t Rate;
        unsigned Channels;
        uint32_t SWFRate;
        uint8_t Code;
    };
    // In these cases SWFRate is the highest movie rate not above the source rate: 32000 gives
    // 22050 and 8000 gives 5512. Four channels become stereo.
    const TCase cases[] = {
        {"pcm16_32k", SF_FORMAT_PCM_16, 32000, 1, 22050, 2},
        {"pcm16_48k", SF_FORMAT_PCM_16, 48000, 2, 44100, 3},
        {"pcm24_44k", SF_FORMAT_PCM_24, 44100, 2, 44100, 3},
        {"float_22k", SF_FORMAT_FLOAT, 22050, 1, 22050, 2},
        {"ima_adpcm_22k", SF_FORMAT_IMA_ADPCM, 22050, 1, 22050, 2},
        {"ms_adpcm_11k", SF_FORMAT_MS_ADPCM, 11025, 2, 11025, 1},
        {"ulaw_8k", SF_FORMAT_ULAW, 8000, 1, 5512, 0},
        {"alaw_16k", SF_FORMAT_ALAW, 16000, 1, 11025, 1},
        {"pcm16_4ch", SF_FORMAT_PCM_16, 44100, 4, 44100, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const size_t frames = c.Rate / 2;
        const std::string path = WriteSndfile(std::string(c.Name) + ".wav", c.Subformat, c.Rate,
                                              c.Channels, Tone(c.Rate, frames, c.Channels));
        const TSoundSource s = flash::LoadSoundSource(path);
        EXPECT_TRUE(s.Converted);
        EXPECT_TRUE(s.InMemory());
        EXPECT_EQ(s.SoundFormat, flash::SoundFormatPCMLittleEndian);
        EXPECT_EQ(s.RateCode, c.Code);
        EXPECT_EQ(s.SampleRate, c.SWFRate);
        EXPECT_TRUE(s.Is16Bit);
        EXPECT_EQ(s.IsStereo, c.Channels >= 2);
        const unsigned channels = s.IsStereo ? 2 : 1;
        EXPECT_EQ(s.DataSize, s.Data.size());
        EXPECT_EQ(s.Data.size(), size_t(s.SampleCount) * 2 * channels);
        // Half a second at the new rate, give or take the resampler's edges
        // and an ADPCM block.
        EXPECT_NEAR(double(s.SampleCount), c.SWFRate / 2.0, c.SWFRate / 10.0);
        EXPECT_NEAR(Frequency(FromBytes(s.Data), channels, s.SampleRate), ToneHz, 2);
        std::remove(path.c_str());
    }
}

TEST(SoundSourceTest, ReencodesMP3AtOtherRates) {
    struct TCase {
        uint32_t Rate;
        unsigned Channels;
        int Kbps;
        uint32_t SWFRate;
        uint8_t Code;
        uint32_t FrameSamples;
    };
    // 48000 Hz is re-encoded at 44100 with 1152-sample frames. The lower rates become 11025 and
    // 22050 with 576-sample frames.
    const TCase cases[] = {
        {48000, 2, 128, 44100, 3, 1152},
        {16000, 1, 32, 11025, 1, 576},
        {24000, 2, 64, 22050, 2, 576},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Rate);
        // One second of tone at the source rate.
        const Bytes mp3 = EncodeMP3(Tone(c.Rate, c.Rate, c.Channels), c.Rate, c.Channels, c.Kbps);
        const TSoundSource s = flash::LoadSoundSource(mp3, "song.mp3");
        EXPECT_TRUE(s.Converted);
        EXPECT_EQ(s.SoundFormat, flash::SoundFormatMP3);
        EXPECT_EQ(s.RateCode, c.Code);
        EXPECT_EQ(s.SampleRate, c.SWFRate);
        EXPECT_EQ(s.IsStereo, c.Channels == 2);
        EXPECT_EQ(s.SamplesPerFrame, c.FrameSamples);
        ASSERT_EQ(s.FrameOffsets.size(), s.FrameCount + 1);
        EXPECT_EQ(s.FrameOffsets.back(), s.Data.size());
        EXPECT_EQ(s.SampleCount, s.FrameCount * c.FrameSamples);
        // Every frame starts with a header of the new stream, at the bitrate
        // of the original.
        for (size_t i = 0; i < s.FrameCount; ++i) {
            const auto h = flash::TMPEGHeader::Parse(&s.Data[s.FrameOffsets[i]]);
            ASSERT_EQ(h.SampleRate(), c.SWFRate);
            ASSERT_EQ(h.Bitrate(), uint32_t(c.Kbps));
            ASSERT_EQ(s.FrameOffsets[i + 1] - s.FrameOffsets[i], h.FrameLength());
        }
        // Decoding again checks that the new stream plays at the movie rate with the original
        // channel count and pitch.
        const TDecoded d = DecodeMP3(s.Data);
        EXPECT_EQ(d.Rate, long(c.SWFRate));
        EXPECT_EQ(d.Channels, int(c.Channels));
        EXPECT_NEAR(Frequency(d.Samples, c.Channels, c.SWFRate), ToneHz, 2);
    }
}

TEST(SoundSourceTest, DecodesMPEGLayer2ToPCM) {
    // MPEG-1 Layer II, 192 kbit/s, 48000 Hz: 576-byte frames; silent bodies.
    const Bytes frames = Frames(Header(3, 2, 10, 1, false, false), 576, 50);
    for (const char* name : {"layer2.mp3", "layer2.wav"}) {
        SCOPED_TRACE(name);
        const Bytes file =
            std::string(name).ends_with(".wav") ? MakeWav({80, 2, 48000, 0, frames}) : frames;
        const TSoundSource s = flash::LoadSoundSource(file, name);
        EXPECT_EQ(s.SoundFormat, flash::SoundFormatPCMLittleEndian);
        EXPECT_EQ(s.RateCode, 3);
        EXPECT_TRUE(s.IsStereo);
        // 50 * 1152 samples resampled from 48000 to 44100 give 52920, with a tolerance of one
        // frame's samples.
        EXPECT_NEAR(double(s.SampleCount), 50 * 1152 * 44100.0 / 48000, 1152);
    }
}

TEST(SoundSourceTest, BoundsConvertedSounds) {
    // One second at 32000 Hz, a rate that must be converted, so the 0.5 s bound applies.
    const Bytes wav = MakeWav({1, 1, 32000, 16, ToBytes(Tone(32000, 32000, 1))});
    flash::TSoundLoadOptions options;
    options.MaxDecodedSeconds = 0.5;
    try {
        flash::LoadSoundSource(wav, "long.wav", options);
        FAIL() << "a sound over the bound was converted";
    } catch (const swf::ESWFError& e) {
        EXPECT_NE(std::string(e.what()).find("long.wav: the sound lasts longer"), std::string::npos)
            << e.what();
    }
    // The byte bound is kept while converting.
    options = {};
    // Even at 22050 Hz mono 16-bit the output is about 44100 bytes, well above 10000.
    options.MaxBytes = 10000;
    EXPECT_THROW(flash::LoadSoundSource(wav, "big.wav", options), swf::ESWFError);
}

TEST(SoundSourceTest, UndecodableWavIsAnError) {
    // ADPCM that libsndfile cannot open: a "fmt " chunk without its extension.
    const Bytes wav = MakeWav({2, 1, 22050, 4, Bytes(256, 0x11)});
    const std::string error = ErrorOf(wav, "adpcm.wav");
    EXPECT_NE(error.find("adpcm.wav: "), std::string::npos) << error;
    // The load must throw rather than succeed.
    EXPECT_EQ(error.find("no error"), std::string::npos);
}

} // namespace
