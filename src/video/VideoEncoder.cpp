/*
 * Encodes ARGB pictures and interleaved 16-bit stereo sound into MP4 (H.264 and AAC) or WebM (VP9
 * and Opus) through FFmpeg. The constructor creates the container and both encoders and writes the
 * header. AddFrame and RepeatFrame convert the pictures and send them with rising timestamps.
 * AddSound resamples into a fifo and encodes whole encoder frames. Finish pads the sound to the
 * video's length, flushes both encoders and writes the trailer, once, after all frames. TState
 * owns every FFmpeg object through deleters, and each failure throws ESWFError naming the file.
 */
#include "video/VideoEncoder.h"

#include "player/SoundTrack.h"
#include "swf/SWFError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

namespace video {

namespace {

// Encoder choices per format and quality. H.264 in yuv420p and AAC play on
// every phone; VP9 and Opus are what WebM players expect.
struct TCodecChoice {
    const char* VideoEncoder;
    const char* AudioEncoder;
    const char* Muxer;
    int AudioRate; // Opus takes 48 kHz only
};

// AAC runs at the player's own output rate, so its resampler changes only the sample format and
// layout.
constexpr TCodecChoice Mp4Codecs{"libx264", "aac", "mp4", player::SoundOutputRate};
constexpr TCodecChoice WebmCodecs{"libvpx-vp9", "libopus", "webm", 48000};

// Any format other than MP4 is encoded as WebM.
const TCodecChoice& CodecsOf(TVideoFormat format) {
    return format == TVideoFormat::MP4 ? Mp4Codecs : WebmCodecs;
}

// By quality Low, Medium, High.
struct TQualityChoice {
    const char* X264Preset;
    const char* X264Crf;
    const char* Vp9Crf;
    const char* Vp9CpuUsed;
    int64_t AacBitRate;
    int64_t OpusBitRate;
};

// Indexed by the quality's enum value, so the rows must stay in Low, Medium, High order. A lower
// CRF gives better pictures and larger files.
constexpr std::array<TQualityChoice, 3> Qualities{{
    {"veryfast", "28", "40", "6", 96000, 64000},
    {"fast", "23", "33", "5", 128000, 96000},
    {"medium", "18", "24", "4", 192000, 128000},
}};

// The frames x264 looks ahead over, and holds: its default keeps some 400 MB
// of a 1920x1080 encode in memory, this about 250 MB.
constexpr const char* X264Memory = "rc-lookahead=10:sync-lookahead=0";
// The same for libvpx, which holds its look-ahead frames likewise.
constexpr const char* Vp9LagInFrames = "10";

const TQualityChoice& QualityOf(TVideoQuality quality) {
    return Qualities[static_cast<size_t>(quality)];
}

// The buffer is zero-initialised, so it is terminated even if av_strerror writes nothing.
std::string AvError(int code) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(code, text.data(), text.size());
    return text.data();
}

// Adapts FFmpeg's free functions, which take T** and null the pointer, to unique_ptr deleters;
// only the deleter's local copy is nulled.
template <typename T, void (*Free)(T**)> struct TAvFree {
    void operator()(T* p) const { Free(&p); }
};
using TCodecContext =
    std::unique_ptr<AVCodecContext, TAvFree<AVCodecContext, avcodec_free_context>>;
using TFrame = std::unique_ptr<AVFrame, TAvFree<AVFrame, av_frame_free>>;
using TPacket = std::unique_ptr<AVPacket, TAvFree<AVPacket, av_packet_free>>;
using TResampler = std::unique_ptr<SwrContext, TAvFree<SwrContext, swr_free>>;

// avformat_free_context does not close the I/O context, so the output file is closed here first
// when it was opened.
struct TFormatFree {
    void operator()(AVFormatContext* p) const {
        if (p->pb)
            avio_closep(&p->pb);
        avformat_free_context(p);
    }
};
struct TScalerFree {
    void operator()(SwsContext* p) const { sws_freeContext(p); }
};
struct TFifoFree {
    void operator()(AVAudioFifo* p) const { av_audio_fifo_free(p); }
};

} // namespace

struct TVideoEncoder::TState {
    std::string FileName;
    TEncoderSettings Settings;
    std::unique_ptr<AVFormatContext, TFormatFree> Format;
    TCodecContext Video;
    TCodecContext Audio;
    AVStream* VideoStream = nullptr;
    AVStream* AudioStream = nullptr;
    std::unique_ptr<SwsContext, TScalerFree> Scaler;
    TResampler Resampler;
    std::unique_ptr<AVAudioFifo, TFifoFree> Fifo;
    TFrame Picture;
    TFrame Sound;
    TPacket Packet;
    // Presentation time of the next picture, in frames, since the video time base is 1/FrameRate.
    int64_t NextFrame = 0;
    bool HavePicture = false;
    int64_t SoundTarget = 0; // samples at the codec's rate the sound lasts
    int64_t SoundQueued = 0; // samples put into the fifo
    int64_t SoundSent = 0;   // samples handed to the encoder
    bool Finished = false;

    // Example message: Cannot write "x.mp4": writing failed: followed by FFmpeg's text for the
    // code.
    [[noreturn]] void Fail(const std::string& what, int code) const {
        throw swf::ESWFError("Cannot write \"" + FileName + "\": " + what + ": " + AvError(code),
                             swf::TErrorKind::OutputFile);
    }
    // FFmpeg reports failure as a negative AVERROR code; zero and positive counts pass.
    void Check(int code, const char* what) const {
        if (code < 0)
            Fail(what, code);
    }

    TCodecContext OpenCodec(const char* name, AVStream*& stream);
    void OpenVideo();
    void OpenAudio();
    void Drain(AVCodecContext* codec, AVStream* stream);
    void Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame);
    void QueueSound(const uint8_t** input, int inputFrames);
    void EncodeSound(bool last);
};

// Each encoder gets its own stream in the container; the stream is owned by Format and freed with
// it.
TCodecContext TVideoEncoder::TState::OpenCodec(const char* name, AVStream*& stream) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        throw swf::ESWFError("Cannot write \"" + FileName + "\": the encoder " + name +
                                 " is not in this FFmpeg",
                             swf::TErrorKind::OutputFile);
    TCodecContext context(avcodec_alloc_context3(codec));
    stream = avformat_new_stream(Format.get(), nullptr);
    if (!context || !stream)
        Fail("out of memory", AVERROR(ENOMEM));
    // Containers such as MP4 want the codec's setup data in the file header rather than inside the
    // stream.
    if (Format->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return context;
}

void TVideoEncoder::TState::OpenVideo() {
    const TCodecChoice& codecs = CodecsOf(Settings.Format);
    const TQualityChoice& quality = QualityOf(Settings.Quality);
    Video = OpenCodec(codecs.VideoEncoder, VideoStream);
    AVCodecContext* c = Video.get();
    c->width = Settings.Width;
    c->height = Settings.Height;
    c->time_base = {1, Settings.FrameRate};
    c->framerate = {Settings.FrameRate, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // The conversion below uses the BT.601 matrix at limited range; say so,
    // so that players do not guess BT.709 for HD sizes.
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_range = AVCOL_RANGE_MPEG;
    // Zero lets libavcodec pick the thread count.
    c->thread_count = 0;
    AVDictionary* options = nullptr;
    if (Settings.Format == TVideoFormat::MP4) {
        av_dict_set(&options, "preset", quality.X264Preset, 0);
        av_dict_set(&options, "crf", quality.X264Crf, 0);
        av_dict_set(&options, "x264-params", X264Memory, 0);
    } else {
        // With bit_rate 0 and a crf, libvpx encodes at constant quality.
        c->bit_rate = 0; // constant quality
        av_dict_set(&options, "crf", quality.Vp9Crf, 0);
        av_dict_set(&options, "deadline", "good", 0);
        av_dict_set(&options, "cpu-used", quality.Vp9CpuUsed, 0);
        av_dict_set(&options, "row-mt", "1", 0);
        av_dict_set(&options, "lag-in-frames", Vp9LagInFrames, 0);
    }
    // avcodec_open2 removes the options it used from the dictionary; the rest are freed unchecked.
    const int opened = avcodec_open2(c, c->codec, &options);
    av_dict_free(&options);
    Check(opened, "cannot open the video encoder");
    Check(avcodec_parameters_from_context(VideoStream->codecpar, c), "video stream");
    // avformat_write_header may still change the stream's time base; Drain rescales every packet,
    // so that stays correct.
    VideoStream->time_base = c->time_base;
    VideoStream->avg_frame_rate = c->framerate;

    // One picture buffer is reused for every frame; AddFrame makes it writable before overwriting
    // it.
    Picture.reset(av_frame_alloc());
    if (!Picture)
        Fail("out of memory", AVERROR(ENOMEM));
    Picture->format = c->pix_fmt;
    Picture->width = c->width;
    Picture->height = c->height;
    Check(av_frame_get_buffer(Picture.get(), 0), "frame buffer");
    // Same size in and out: only the pixel format changes, from the QImage's bytes to yuv420p.
    Scaler.reset(sws_getContext(c->width, c->height, AV_PIX_FMT_BGRA, c->width, c->height,
                                c->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!Scaler)
        Fail("cannot convert the pictures", AVERROR(EINVAL));
}

void TVideoEncoder::TState::OpenAudio() {
    const TCodecChoice& codecs = CodecsOf(Settings.Format);
    const TQualityChoice& quality = QualityOf(Settings.Quality);
    Audio = OpenCodec(codecs.AudioEncoder, AudioStream);
    AVCodecContext* c = Audio.get();
    c->sample_rate = codecs.AudioRate;
    av_channel_layout_default(&c->ch_layout, player::SoundOutputChannels);
    // The encoder's first supported sample format; the fifo and the frames use the same one.
    c->sample_fmt = c->codec->sample_fmts ? c->codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    c->bit_rate = Settings.Format == TVideoFormat::MP4 ? quality.AacBitRate : quality.OpusBitRate;
    // With a time base of one sample, SoundSent serves directly as the audio timestamp.
    c->time_base = {1, c->sample_rate};
    Check(avcodec_open2(c, c->codec, nullptr), "cannot open the audio encoder");
    Check(avcodec_parameters_from_context(AudioStream->codecpar, c), "audio stream");
    AudioStream->time_base = c->time_base;

    SwrContext* resampler = nullptr;
    AVChannelLayout stereo{};
    av_channel_layout_default(&stereo, player::SoundOutputChannels);
    // From the player's interleaved S16 stereo at SoundOutputRate to the encoder's layout, format
    // and rate, for example 48000 Hz for Opus.
    Check(swr_alloc_set_opts2(&resampler, &c->ch_layout, c->sample_fmt, c->sample_rate, &stereo,
                              AV_SAMPLE_FMT_S16, player::SoundOutputRate, 0, nullptr),
          "sound conversion");
    Resampler.reset(resampler);
    Check(swr_init(resampler), "sound conversion");
    // Starts with room for one second; av_audio_fifo_write grows it as needed.
    Fifo.reset(av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, c->sample_rate));
    Sound.reset(av_frame_alloc());
    if (!Fifo || !Sound)
        Fail("out of memory", AVERROR(ENOMEM));
    // The sound lasts exactly as long as the frames.
    SoundTarget = av_rescale(Settings.FrameCount, c->sample_rate, Settings.FrameRate);
}

void TVideoEncoder::TState::Drain(AVCodecContext* codec, AVStream* stream) {
    for (;;) {
        const int got = avcodec_receive_packet(codec, Packet.get());
        // EAGAIN means the encoder wants more input; EOF comes after a flush has drained it.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return;
        Check(got, "encoding failed");
        // Packets leave the encoder in its time base and must reach the muxer in the stream's.
        av_packet_rescale_ts(Packet.get(), codec->time_base, stream->time_base);
        Packet->stream_index = stream->index;
        // Takes the packet's reference, also on failure.
        Check(av_interleaved_write_frame(Format.get(), Packet.get()), "writing failed");
    }
}

void TVideoEncoder::TState::Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
    // A null frame starts the encoder's flush; the following Drain then collects the delayed
    // packets.
    Check(avcodec_send_frame(codec, frame), "encoding failed");
    Drain(codec, stream);
}

// Converts to the encoder's rate and format and queues at most what the
// sound may still last.
void TVideoEncoder::TState::QueueSound(const uint8_t** input, int inputFrames) {
    AVCodecContext* c = Audio.get();
    // An upper bound on the samples the conversion can produce, including what the resampler still
    // holds.
    const int room = swr_get_out_samples(Resampler.get(), inputFrames);
    Check(room, "sound conversion");
    uint8_t** converted = nullptr;
    // At least one sample is allocated, so the allocation stays valid when room is zero, as at the
    // final flush.
    Check(av_samples_alloc_array_and_samples(&converted, nullptr, c->ch_layout.nb_channels,
                                             std::max(room, 1), c->sample_fmt, 0),
          "out of memory");
    // Null input with zero frames makes the resampler release the samples it was holding back.
    const int made = swr_convert(Resampler.get(), converted, room, input, inputFrames);
    int queued = 0;
    if (made > 0) {
        // Samples beyond SoundTarget are dropped, so the sound never runs past the last frame.
        const auto take = static_cast<int>(std::min<int64_t>(made, SoundTarget - SoundQueued));
        if (take > 0)
            queued = av_audio_fifo_write(Fifo.get(), reinterpret_cast<void**>(converted), take);
    }
    // Freed before the checks, so a failure does not leak the buffer.
    av_freep(&converted[0]);
    av_freep(&converted);
    Check(made, "sound conversion");
    Check(queued, "out of memory");
    SoundQueued += queued;
}

// Encodes every whole encoder frame queued; last also the rest.
void TVideoEncoder::TState::EncodeSound(bool last) {
    AVCodecContext* c = Audio.get();
    // An encoder that reports no fixed frame size takes any size; 1024 keeps the frames moderate.
    // AAC reports 1024 and Opus 960.
    const int frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    while (av_audio_fifo_size(Fifo.get()) >= frameSize ||
           (last && av_audio_fifo_size(Fifo.get()) > 0)) {
        // A frame shorter than frameSize happens only when last is set, for the final remainder.
        const int n = std::min(frameSize, av_audio_fifo_size(Fifo.get()));
        // An encoder that takes no short frame gets its last one filled with silence.
        const bool pad = n < frameSize && !(c->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
        av_frame_unref(Sound.get());
        Sound->nb_samples = pad ? frameSize : n;
        Sound->format = c->sample_fmt;
        Sound->sample_rate = c->sample_rate;
        Check(av_channel_layout_copy(&Sound->ch_layout, &c->ch_layout), "out of memory");
        Check(av_frame_get_buffer(Sound.get(), 0), "out of memory");
        // The whole padded frame is silenced first; the fifo read then overwrites the first n
        // samples.
        if (pad)
            av_samples_set_silence(Sound->extended_data, 0, frameSize, c->ch_layout.nb_channels,
                                   c->sample_fmt);
        if (av_audio_fifo_read(Fifo.get(), reinterpret_cast<void**>(Sound->extended_data), n) != n)
            Fail("sound conversion", AVERROR_BUG);
        // Padding is not counted in SoundSent, since nothing follows the last frame.
        Sound->pts = SoundSent;
        SoundSent += n;
        Send(c, AudioStream, Sound.get());
    }
}

TVideoEncoder::TVideoEncoder(const std::string& path, const std::string& fileName,
                             const TEncoderSettings& settings)
    : S(std::make_unique<TState>()) {
    // yuv420p halves the chroma planes, so odd sizes are rejected.
    assert(settings.Width > 0 && settings.Width % 2 == 0 && settings.Height > 0 &&
           settings.Height % 2 == 0 && "the encoders take even sizes");
    assert(settings.FrameRate > 0 && "a video has a frame rate");
    // The libraries' notices would interleave with our progress and one-line
    // errors; every failure is reported through the exception.
    av_log_set_level(AV_LOG_QUIET);
    S->FileName = fileName;
    S->Settings = settings;
    S->Packet.reset(av_packet_alloc());
    if (!S->Packet)
        S->Fail("out of memory", AVERROR(ENOMEM));
    // "file:" keeps a name with a colon from being taken for a protocol.
    const std::string url = "file:" + path;
    AVFormatContext* format = nullptr;
    S->Check(avformat_alloc_output_context2(&format, nullptr, CodecsOf(settings.Format).Muxer,
                                            url.c_str()),
             "cannot make the container");
    S->Format.reset(format);
    // Both streams must exist before the file is opened and the header written; if anything
    // throws, TState's deleters free what was already made.
    S->OpenVideo();
    S->OpenAudio();
    S->Check(avio_open(&format->pb, url.c_str(), AVIO_FLAG_WRITE), "cannot open");
    AVDictionary* options = nullptr;
    // The index in front, so that a player starts before the whole file is there.
    if (settings.Format == TVideoFormat::MP4)
        av_dict_set(&options, "movflags", "+faststart", 0);
    const int written = avformat_write_header(format, &options);
    av_dict_free(&options);
    S->Check(written, "cannot write the header");
}

TVideoEncoder::~TVideoEncoder() = default;

void TVideoEncoder::SendFrame() {
    // Each call encodes a frame of its own, so a repeated picture still takes up one frame time.
    S->Picture->pts = S->NextFrame++;
    S->Send(S->Video.get(), S->VideoStream, S->Picture.get());
}

void TVideoEncoder::AddFrame(const QImage& picture) {
    assert(picture.width() == S->Settings.Width && picture.height() == S->Settings.Height &&
           "a frame has the video's size");
    assert(picture.format() == QImage::Format_ARGB32_Premultiplied && "frames are ARGB32");
    // The encoder may still hold the last picture.
    S->Check(av_frame_make_writable(S->Picture.get()), "out of memory");
    const uint8_t* planes[] = {picture.constBits()};
    const int strides[] = {static_cast<int>(picture.bytesPerLine())};
    sws_scale(S->Scaler.get(), planes, strides, 0, picture.height(), S->Picture->data,
              S->Picture->linesize);
    S->HavePicture = true;
    SendFrame();
}

void TVideoEncoder::RepeatFrame() {
    assert(S->HavePicture && "a frame to repeat");
    SendFrame();
}

void TVideoEncoder::AddSound(std::span<const int16_t> stereo) {
    // Interleaved S16 is a single plane; a trailing sample that does not fill a frame for every
    // channel is dropped.
    const auto frames = static_cast<int>(stereo.size() / player::SoundOutputChannels);
    const auto* input = reinterpret_cast<const uint8_t*>(stereo.data());
    S->QueueSound(&input, frames);
    S->EncodeSound(false);
}

void TVideoEncoder::Finish() {
    assert(!S->Finished && "finished once");
    S->Finished = true;
    // What the resampler still holds, then silence up to the video's end.
    S->QueueSound(nullptr, 0);
    // Example: a target of 480000 samples with 479000 queued gets 1000 samples of silence.
    const int64_t missing = S->SoundTarget - S->SoundQueued;
    if (missing > 0) {
        AVCodecContext* c = S->Audio.get();
        uint8_t** silence = nullptr;
        S->Check(av_samples_alloc_array_and_samples(&silence, nullptr, c->ch_layout.nb_channels,
                                                    static_cast<int>(missing), c->sample_fmt, 0),
                 "out of memory");
        av_samples_set_silence(silence, 0, static_cast<int>(missing), c->ch_layout.nb_channels,
                               c->sample_fmt);
        const int queued = av_audio_fifo_write(S->Fifo.get(), reinterpret_cast<void**>(silence),
                                               static_cast<int>(missing));
        av_freep(&silence[0]);
        av_freep(&silence);
        S->Check(queued, "out of memory");
        S->SoundQueued += queued;
    }
    // Sends the last partial frame as well, padded if the encoder needs full frames.
    S->EncodeSound(true);
    // Audio is flushed before video; afterwards, further frames or sound are refused by the
    // encoders and throw.
    S->Send(S->Audio.get(), S->AudioStream, nullptr);
    S->Send(S->Video.get(), S->VideoStream, nullptr);
    S->Check(av_write_trailer(S->Format.get()), "cannot finish the file");
    // A write error is kept in the context; closing would not report it.
    avio_flush(S->Format->pb);
    S->Check(S->Format->pb->error, "writing failed");
    S->Check(avio_closep(&S->Format->pb), "cannot close");
}

} // namespace video
