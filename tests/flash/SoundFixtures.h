/*
 * Builds audio inputs byte by byte for the sound tests. Little-endian writers assemble RIFF WAVE
 * files and their chunks. Tone makes sine PCM for WAV data and for LAME encoding. Header and
 * Frames lay out raw MPEG audio frames, ID3Tag prefixes a tag of a chosen size, and WriteFile puts
 * any of them in the test temp directory.
 */
#pragma once

// Sound files made from their formats for the audio tests: WAV bytes,
// MPEG audio headers and frames, ID3v2 tags, and real MP3 made by LAME.

#include <cmath>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <lame/lame.h>
#include <numbers>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

constexpr double ToneHz = 1000;
constexpr double Amplitude = 12000;

// Little-endian: low byte first.
inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// The size is passed separately from the data so a test can declare a size that differs from the
// bytes. Odd-length data gets a zero pad byte that is not counted in the size.
inline void PutChunk(Bytes& b, const char* id, const Bytes& data, uint32_t size) {
    b.insert(b.end(), id, id + 4);
    Put32(b, size);
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() % 2 != 0)
        b.push_back(0);
}

struct TWavFormat {
    uint16_t Tag = 1;
    uint16_t Channels = 1;
    uint32_t Rate = 22050;
    uint16_t Bits = 16;
    Bytes Data;
    // A chunk of odd length ahead of "fmt ", to show the pad byte is skipped.
    bool OddChunkFirst = false;
};

inline Bytes MakeWav(const TWavFormat& s) {
    Bytes fmt;
    Put16(fmt, s.Tag);
    Put16(fmt, s.Channels);
    Put32(fmt, s.Rate);
    // Byte rate: 22050 × 1 × 16 / 8 = 44100 for the defaults. The block align after it is 2.
    Put32(fmt, s.Rate * s.Channels * s.Bits / 8);
    Put16(fmt, uint16_t(s.Channels * s.Bits / 8));
    Put16(fmt, s.Bits);
    Bytes body = {'W', 'A', 'V', 'E'};
    if (s.OddChunkFirst)
        PutChunk(body, "LIST", Bytes(5, 'x'), 5);
    PutChunk(body, "fmt ", fmt, uint32_t(fmt.size()));
    PutChunk(body, "data", s.Data, uint32_t(s.Data.size()));
    Bytes riff = {'R', 'I', 'F', 'F'};
    // The RIFF size counts everything after the size field, starting with "WAVE".
    Put32(riff, uint32_t(body.size()));
    riff.insert(riff.end(), body.begin(), body.end());
    return riff;
}

// Every channel of a frame gets the same sample. At 22050 Hz a 1000 Hz period is about 22 samples.
inline std::vector<int16_t> Tone(uint32_t rate, size_t frames, unsigned channels) {
    std::vector<int16_t> pcm(frames * channels);
    for (size_t i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels; ++c)
            pcm[i * channels + c] = int16_t(std::lround(
                Amplitude * std::sin(2 * std::numbers::pi * ToneHz * double(i) / rate)));
    return pcm;
}

inline Bytes ToBytes(const std::vector<int16_t>& pcm) {
    Bytes b;
    for (int16_t v : pcm)
        Put16(b, uint16_t(v));
    return b;
}

inline std::string TempPath(const std::string& name) {
    return testing::TempDir() + "audio_" + name;
}

inline std::string WriteFile(const std::string& name, const Bytes& bytes) {
    const std::string path = TempPath(name);
    // The stream is a temporary, so the file is flushed and closed at the end of the statement.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// A 4-byte MPEG audio header from its fields.
inline Bytes Header(int version, int layer, int bitrate, int rate, bool padding, bool mono) {
    // Byte 1 holds sync bits, version (bits 3–4), layer (bits 1–2) and bit 0 set for no CRC. Byte
    // 2 holds the bitrate index, sample-rate index (bits 2–3) and padding (bit 1). In byte 3,
    // channel-mode bits 11 mean mono.
    return {0xFF, uint8_t(0xE0 | version << 3 | layer << 1 | 1),
            uint8_t(bitrate << 4 | rate << 2 | (padding ? 2 : 0)), uint8_t(mono ? 0xC0 : 0x00)};
}

// count frames of the given length starting with header, zero bodies.
inline Bytes Frames(const Bytes& header, size_t length, size_t count) {
    Bytes b;
    for (size_t i = 0; i < count; ++i) {
        b.insert(b.end(), header.begin(), header.end());
        // length must be at least 4, the header size.
        b.resize(b.size() + length - header.size());
    }
    return b;
}

// An ID3v2 tag of totalSize bytes, header included, with an empty body.
inline Bytes ID3Tag(size_t totalSize) {
    // totalSize must be at least 10. The body size is stored as four 7-bit groups: a 1034-byte tag
    // has body 1024, written 0, 0, 8, 0.
    const size_t body = totalSize - 10;
    Bytes tag = {'I',
                 'D',
                 '3',
                 3,
                 0,
                 0,
                 uint8_t(body >> 21 & 0x7F),
                 uint8_t(body >> 14 & 0x7F),
                 uint8_t(body >> 7 & 0x7F),
                 uint8_t(body & 0x7F)};
    tag.resize(totalSize, 0);
    return tag;
}

// Constant-bitrate MP3 frames without a VBR frame or tags.
inline Bytes EncodeMP3(const std::vector<int16_t>& pcm, uint32_t rate, unsigned channels,
                       int kbps) {
    lame_global_flags* l = lame_init();
    lame_set_num_channels(l, int(channels));
    lame_set_in_samplerate(l, int(rate));
    lame_set_out_samplerate(l, int(rate));
    lame_set_mode(l, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(l, kbps);
    lame_set_bWriteVbrTag(l, 0);
    EXPECT_GE(lame_init_params(l), 0);
    const size_t frames = pcm.size() / channels;
    // Room for 5/4 of the frame count plus 14400 bytes, enough for both the encode and the flush.
    Bytes out(frames * 5 / 4 + 7200 * 2);
    int made = channels == 2
                   ? lame_encode_buffer_interleaved(l, const_cast<short*>(pcm.data()), int(frames),
                                                    out.data(), int(out.size()))
                   : lame_encode_buffer(l, pcm.data(), pcm.data(), int(frames), out.data(),
                                        int(out.size()));
    EXPECT_GE(made, 0);
    // The flush writes the remaining frames after the bytes already made.
    made += lame_encode_flush(l, out.data() + made, int(out.size()) - made);
    lame_close(l);
    out.resize(size_t(made));
    return out;
}

} // namespace fixtures
