/*
 * Checks that a sound output with no audio device stays silent and reports this only once in the
 * process, that the default device is used when there is one, and that a player sound passes its
 * movie's event and stream sounds to the mixer. A Qt message handler is installed while statics
 * are initialized, so every log message is recorded before any test runs and counts can be checked
 * across tests. Tests that need QMediaDevices or an event loop first create a QCoreApplication.
 * The test that pulls from a real device is skipped when there is no default output.
 */
#include "player/SoundOutput.h"

#include "SoundTestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMediaDevices>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace player {
namespace {

using namespace soundtest;

// Every message of the process from its start, so "once per process" can be
// checked whatever ran before.
std::vector<std::string>& Messages() {
    // A function-local static is built on first use, so Record can push into it as soon as the
    // handler is installed, whatever the static initialization order.
    static std::vector<std::string> messages;
    return messages;
}

void Record(QtMsgType, const QMessageLogContext&, const QString& text) {
    Messages().push_back(text.toStdString());
}

// Record never calls the previous handler. The returned value is only kept so it can be assigned
// at namespace scope.
[[maybe_unused]] const QtMessageHandler PreviousHandler = qInstallMessageHandler(Record);

// Counts the recorded messages that contain text anywhere, so a message with a prefix such as
// "Sound: " still matches.
int Said(const std::string& text) {
    return int(std::ranges::count_if(
        Messages(), [&](const std::string& m) { return m.find(text) != std::string::npos; }));
}

void EnsureApplication() {
    if (QCoreApplication::instance())
        return;
    // argc and argv are static because QCoreApplication keeps referring to them for as long as the
    // application object exists.
    static int argc = 1;
    static char name[] = "player_sound_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// The message is said only once per process, so the count is 1 whether this test or an earlier one
// first met the missing device.
TEST(SoundOutputTest, WithoutADeviceItIsSilentAndSaysSoOnce) {
    TSoundMixer mixer;
    const TSoundOutput first(mixer, QAudioDevice());
    const TSoundOutput second(mixer, QAudioDevice());
    EXPECT_TRUE(first.Silent());
    EXPECT_TRUE(second.Silent());
    EXPECT_EQ(Said(TSoundOutput::NoDeviceMessage), 1);
}

// The outcome is fixed only when there is no default device. Otherwise the test only asks that two
// outputs agree and that the message is said no more than once.
TEST(SoundOutputTest, DefaultDeviceOrSilence) {
    EnsureApplication();
    TSoundMixer mixer;
    const TSoundOutput output(mixer);
    // Wherever it plays, the message is said at most once.
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        EXPECT_TRUE(output.Silent());
    }
    const TSoundOutput again(mixer);
    EXPECT_EQ(again.Silent(), output.Silent());
    EXPECT_LE(Said(TSoundOutput::NoDeviceMessage), 1);
}

TEST(SoundOutputTest, ADeviceKeepsPullingTheStream) {
    EnsureApplication();
    if (QMediaDevices::defaultAudioOutput().isNull())
        GTEST_SKIP() << "no audio output device";
    const TSoundFile file(
        "music.wav",
        fixtures::MakeWav({1, 2, 44100, 16, fixtures::ToBytes(fixtures::Tone(44100, 44100, 2))}));
    TPlayerSound sound;
    // Ten frames at 10 fps, with a one-second 44.1 kHz stereo tone as the stream.
    sound.SetMovie(*StreamSoundMovie(file.Path, 10, 10));
    ASSERT_FALSE(sound.Silent());
    sound.FrameEntered(0, true);
    // Half a second of frames at 10 fps while the device pulls.
    for (int frame = 1; frame <= 5; ++frame) {
        QEventLoop wait;
        QTimer::singleShot(100, &wait, &QEventLoop::quit);
        // A local event loop that runs for 100 ms lets the device pull samples between frames.
        wait.exec();
        sound.FrameEntered(frame, true);
    }
    EXPECT_TRUE(sound.Mixer().StreamRunning());
    // After about half a second of pulling, at least a quarter second at the output rate must have
    // been consumed. This leaves room for the device's start-up delay.
    EXPECT_GE(sound.Mixer().StreamPosition(), SoundOutputRate / 4);
    sound.Halted();
    EXPECT_FALSE(sound.Mixer().StreamRunning());
}

TEST(SoundOutputTest, PlayerSoundDrivesTheMixerOfItsMovie) {
    const TSoundFile file(
        "beep.wav",
        fixtures::MakeWav({1, 1, 22050, 16, fixtures::ToBytes(fixtures::Tone(22050, 2205, 1))}));
    // A null device keeps the output silent, but the track still loads and the mixer still counts
    // events.
    TPlayerSound sound{QAudioDevice()};
    EXPECT_EQ(sound.Track(), nullptr);
    sound.SetMovie(*EventSoundMovie(file.Path, 2));
    ASSERT_NE(sound.Track(), nullptr);
    EXPECT_TRUE(sound.Track()->HasSound());
    EXPECT_TRUE(sound.Silent());
    EXPECT_EQ(Said(TSoundOutput::NoDeviceMessage), 1);

    sound.FrameEntered(0, true);
    EXPECT_EQ(sound.Mixer().EventCount(1), 1);
    // After Halted, entering frames again starts no event sound, as the zero counts that follow
    // show.
    sound.Halted();
    EXPECT_EQ(sound.Mixer().EventCount(), 0);
    sound.FrameEntered(0, true);
    sound.FrameEntered(1, false);
    EXPECT_EQ(sound.Mixer().EventCount(), 0);

    // A new movie replaces the sound; what cannot play is reported.
    sound.SetMovie(*RawMovie(
        {DefineSoundTag(1, 6, 3, true, false, 1, Bytes(8, 1)), StartSoundTag(1), ShowFrameTag()}));
    // Sound format 6 cannot be decoded: the track has no sound and the reason is logged once.
    EXPECT_FALSE(sound.Track()->HasSound());
    EXPECT_EQ(Said("Sound: sound 1: sound format 6 is not supported"), 1);
    sound.FrameEntered(0, true);
    EXPECT_EQ(sound.Mixer().EventCount(), 0);
}

TEST(SoundOutputTest, MovieWithoutSoundOpensNoOutput) {
    TPlayerSound sound{QAudioDevice()};
    const int before = Said(TSoundOutput::NoDeviceMessage);
    sound.SetMovie(*RawMovie({ShowFrameTag(), ShowFrameTag()}, 2));
    EXPECT_FALSE(sound.Track()->HasSound());
    EXPECT_TRUE(sound.Silent());
    EXPECT_EQ(sound.Track()->FrameCount, 2);
    // A movie without sound never tries to open an output, so the no-device message count stays
    // the same.
    EXPECT_EQ(Said(TSoundOutput::NoDeviceMessage), before);
}

} // namespace
} // namespace player
