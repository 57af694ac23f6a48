// The program's mixer on SDL's silent "dummy" output: the cue files it takes
// and the format it converts them to, a start position past a sound's end, and
// a sound freed while it plays.

#include "fakes/wavefile.h"
#include "sound/audiooutput.h"
#include "sound/mixer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QThread>

#include <atomic>
#include <cstring>

namespace pelgor {
namespace {

std::atomic<int> finishedChannel{-1};

void noteFinished(int channel) {
    finishedChannel = channel;
}

// Waits up to a second for `done`.
template <typename Done> bool within(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 1000)
            return false;
        QThread::msleep(2);
    }
    return true;
}

class MixerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(AudioOutput::open());
        AudioOutput::wake();
        finishedChannel = -1;
        mixer::setChannelFinished(&noteFinished);
    }
    void TearDown() override { AudioOutput::close(); }
};

struct WaveCase {
    const char* name;
    int rate;
};

class WaveFormatTest : public MixerTest, public ::testing::WithParamInterface<WaveCase> {};

// Every cue becomes 44100 Hz stereo: 100 ms are 4410 frames of 4 bytes
// whatever the file's own rate.
TEST_P(WaveFormatTest, MonoCueBecomesStereoAtTheMixersRate) {
    mixer::Sound* sound = mixer::loadWav(fakes::toneWave(100, 440, 0.5, GetParam().rate));
    ASSERT_NE(sound, nullptr);
    EXPECT_NEAR(mixer::soundBytes(sound), 4410 * mixer::FrameBytes, 8 * mixer::FrameBytes);
    EXPECT_EQ(mixer::soundBytes(sound) % mixer::FrameBytes, 0);
    mixer::freeSound(sound);
}

// A cue read straight from its file is the one its bytes give, sample for
// sample, whatever the conversion it needs.
TEST_P(WaveFormatTest, CueReadFromItsFileIsTheOneItsBytesGive) {
    const QByteArray bytes = fakes::toneWave(300, 440, 0.5, GetParam().rate);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.flush());
    mixer::Sound* fromBytes = mixer::loadWav(bytes);
    mixer::Sound* fromFile = mixer::loadWavFile(file.handle(), bytes.size(), 1 << 20);
    ASSERT_NE(fromBytes, nullptr);
    ASSERT_NE(fromFile, nullptr);
    ASSERT_EQ(mixer::soundBytes(fromFile), mixer::soundBytes(fromBytes));
    EXPECT_EQ(std::memcmp(mixer::soundData(fromFile), mixer::soundData(fromBytes),
                          std::size_t(mixer::soundBytes(fromFile))),
              0);
    mixer::freeSound(fromBytes);
    mixer::freeSound(fromFile);
}

INSTANTIATE_TEST_SUITE_P(Rates, WaveFormatTest,
                         ::testing::Values(WaveCase{"cd", 44100}, WaveCase{"half", 22050},
                                           WaveCase{"quarter", 11025}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MixerTest, RefusesWhatIsNoWaveFile) {
    for (const QByteArray& bytes : {QByteArray(), QByteArray("RIFF"), QByteArray(4096, 'x'),
                                    fakes::toneWave(100, 440, 0.5).left(30)})
        EXPECT_EQ(mixer::loadWav(bytes), nullptr) << bytes.size() << " bytes";
}

// A file that has grown past the bound since it was found small enough is
// read no further than the bound: what comes back holds at most the samples
// that lie within it.
TEST_F(MixerTest, CueFileIsNeverReadPastTheBound) {
    const QByteArray bytes = fakes::toneWave(2000, 440, 0.5);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.flush());
    constexpr qint64 Header = 44, Bound = Header + 4000;
    mixer::Sound* sound = mixer::loadWavFile(file.handle(), Bound, Bound);
    if (sound != nullptr) {
        EXPECT_LE(mixer::soundBytes(sound), 2 * (Bound - Header)); // mono made stereo
    }
    mixer::freeSound(sound);
    EXPECT_EQ(mixer::loadWavFile(-1, 0, Bound), nullptr);
}

TEST_F(MixerTest, StartPastTheEndEndsAtOnceWithAReport) {
    mixer::Sound* sound = mixer::loadWav(fakes::toneWave(100, 440, 0.5));
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(mixer::play(3, sound, mixer::soundBytes(sound) * 10));
    EXPECT_TRUE(within([] { return finishedChannel == 3; }));
    EXPECT_FALSE(mixer::playing(3));
    mixer::freeSound(sound);
}

TEST_F(MixerTest, SoundFreedWhilePlayingStopsItsChannelSilently) {
    mixer::Sound* sound = mixer::loadWav(fakes::toneWave(2000, 440, 0.5));
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(mixer::play(5, sound));
    ASSERT_TRUE(mixer::playing(5));
    mixer::freeSound(sound);
    EXPECT_FALSE(mixer::playing(-1));
    QThread::msleep(50);
    EXPECT_EQ(finishedChannel, -1);
}

TEST_F(MixerTest, RefusesChannelsOutsideItsRange) {
    mixer::Sound* sound = mixer::loadWav(fakes::toneWave(100, 440, 0.5));
    ASSERT_NE(sound, nullptr);
    EXPECT_FALSE(mixer::play(-1, sound));
    EXPECT_FALSE(mixer::play(mixer::Channels, sound));
    EXPECT_FALSE(mixer::play(0, nullptr));
    mixer::freeSound(sound);
}

} // namespace
} // namespace pelgor

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
