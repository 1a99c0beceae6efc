/*
 * Connects a TSoundMixer to a Qt audio sink. The sink reads from a sequential QIODevice, and
 * Mixer.Mix fills every read. The sink starts only on a device that accepts the mixer's rate,
 * channel count and 16-bit samples. A failure to start, or a later open or fatal error, leaves the
 * output silent and prints the no-device warning once per process. TPlayerSound joins the pieces:
 * SetMovie loads the track, gives it to the mixer and opens an output the first time a movie has
 * sound, while frame and halt calls pass straight to the mixer.
 */
#include "player/SoundOutput.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QtGlobal>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace player {

namespace {

// Bytes in one output frame: a 16-bit sample for each channel.
constexpr qint64 FrameBytes = qint64(sizeof(int16_t)) * SoundOutputChannels;
constexpr qint64 BurstBuffers = 2;

void SayNoDevice() {
    static std::once_flag once;
    // call_once prints the warning a single time, however many outputs go silent.
    std::call_once(once, [] { qWarning("%s", TSoundOutput::NoDeviceMessage); });
}

// What the sink reads: the mixer, endlessly.
class TMixerDevice final : public QIODevice {
public:
    explicit TMixerDevice(TSoundMixer& mixer) : Mixer(mixer) {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        // Reports a very large amount as always readable, so the sink never waits for data; Mix
        // writes zeros whenever nothing sounds.
        return std::numeric_limits<int32_t>::max() + QIODevice::bytesAvailable();
    }

protected:
    // Only whole frames are produced. For example, with 4-byte frames a request of 10 bytes yields
    // 2 frames and returns 8.
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 frames = maxSize / FrameBytes;
        // The sink's buffer need not be aligned for int16_t.
        Buffer.resize(size_t(frames) * SoundOutputChannels);
        Mixer.Mix(Buffer.data(), int(frames));
        std::memcpy(data, Buffer.data(), size_t(frames * FrameBytes));
        return frames * FrameBytes;
    }
    // The device only supplies samples, so writes are refused.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    TSoundMixer& Mixer;
    std::vector<int16_t> Buffer;
};

} // namespace

struct TSoundOutput::TImpl {
    TSoundMixer& Mixer;
    TMixerDevice Source;
    std::unique_ptr<QAudioSink> Sink;
    // Starts true and turns false only after the sink has started without error.
    bool Silent = true;

    explicit TImpl(TSoundMixer& mixer) : Mixer(mixer), Source(mixer) {}

    void Start(const QAudioDevice& device);
    // Silent is set before the sink stops. The stop can fire stateChanged, and the handler's
    // !Silent check then keeps it from calling GoSilent again.
    void GoSilent() {
        Silent = true;
        if (Sink)
            Sink->stop();
        SayNoDevice();
    }
};

void TSoundOutput::TImpl::Start(const QAudioDevice& device) {
    if (device.isNull()) {
        GoSilent();
        return;
    }
    QAudioFormat format;
    format.setSampleRate(SoundOutputRate);
    format.setChannelCount(SoundOutputChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    // Int16 at the mixer's own rate and channel count is the only format tried, because Mix
    // produces nothing else.
    if (!device.isFormatSupported(format)) {
        GoSilent();
        return;
    }
    Sink = std::make_unique<QAudioSink>(device, format);
    // The source must be open before the sink starts reading from it.
    Source.open(QIODevice::ReadOnly);
    Sink->start(&Source);
    if (Sink->error() != QAudio::NoError) {
        GoSilent();
        return;
    }
    Silent = false;
    // The sink pulls in bursts, the first about twice its buffer, so the
    // mixer runs up to that far ahead of what is heard.
    Mixer.SetLatency(BurstBuffers * Sink->bufferSize() / FrameBytes);
    // A device that goes away later leaves the movie playing without sound.
    QObject::connect(Sink.get(), &QAudioSink::stateChanged, Sink.get(), [this](QAudio::State) {
        const QAudio::Error error = Sink->error();
        // Only open and fatal errors silence the output, and only once.
        if (!Silent && (error == QAudio::OpenError || error == QAudio::FatalError))
            GoSilent();
    });
}

TSoundOutput::TSoundOutput(TSoundMixer& mixer)
    : TSoundOutput(mixer, QMediaDevices::defaultAudioOutput()) {}

TSoundOutput::TSoundOutput(TSoundMixer& mixer, const QAudioDevice& device)
    : D(std::make_unique<TImpl>(mixer)) {
    D->Start(device);
}

TSoundOutput::~TSoundOutput() {
    // Stops the sink explicitly, before TImpl and its source are destroyed.
    if (D->Sink)
        D->Sink->stop();
}

bool TSoundOutput::Silent() const {
    // True when the device was null, could not take the format or failed to start, or when an open
    // or fatal error came later.
    return D->Silent;
}

// --- TPlayerSound ---------------------------------------------------------------------

TPlayerSound::TPlayerSound(const TSoundLimits& limits) : Limits(limits) {}

TPlayerSound::TPlayerSound(const QAudioDevice& device, const TSoundLimits& limits)
    : Limits(limits), Device(device), DefaultDevice(false) {}

TPlayerSound::~TPlayerSound() {
    // The sink stops pulling before the mixer goes.
    Output.reset();
}

// The mixer receives the new track before any output exists, so the first Mix already sees it. The
// output is created only once; later movies reuse it, whether or not they have sound.
void TPlayerSound::SetMovie(const TPlayerMovie& movie) {
    auto track = std::make_shared<TSoundTrack>(LoadSoundTrack(movie, Limits));
    for (const std::string& warning : track->Warnings)
        qWarning("Sound: %s", warning.c_str());
    T = std::move(track);
    M.SetTrack(T);
    if (!Output && T->HasSound())
        Output = DefaultDevice ? std::make_unique<TSoundOutput>(M)
                               : std::make_unique<TSoundOutput>(M, Device);
}

void TPlayerSound::FrameEntered(int frame, bool played) {
    M.FrameEntered(frame, played);
}

void TPlayerSound::Halted() {
    M.Halt();
}

bool TPlayerSound::Silent() const {
    // No output at all means either that no movie with sound has been set yet or that the output
    // went silent.
    return !Output || Output->Silent();
}

} // namespace player
