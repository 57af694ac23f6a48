// The program's mixer on SDL's silent "dummy" output: the cue files it takes
// and the format it converts them to, cues played from their files, a start
// position past a sound's end, and a sound freed while it plays.

#include "fakes/wavefile.h"
#include "sound/audiooutput.h"
#include "sound/mixer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdlib>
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

// A temporary file holding `bytes`, open for reading.
void writeFile(QTemporaryFile& file, const QByteArray& bytes) {
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.flush());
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
    int channels;
};

class WaveFormatTest : public MixerTest, public ::testing::WithParamInterface<WaveCase> {
  protected:
    QByteArray wave(int milliseconds) const {
        return fakes::toneWave(milliseconds, 440, 0.5, GetParam().rate, 0, GetParam().channels);
    }
};

// Every cue becomes 44100 Hz stereo: 100 ms are 4410 frames of 4 bytes
// whatever the file's own rate.
TEST_P(WaveFormatTest, CueBecomesStereoAtTheMixersRate) {
    mixer::Sound* sound = mixer::loadWav(wave(100));
    ASSERT_NE(sound, nullptr);
    EXPECT_NEAR(mixer::soundBytes(sound), 4410 * mixer::FrameBytes, 8 * mixer::FrameBytes);
    EXPECT_EQ(mixer::soundBytes(sound) % mixer::FrameBytes, 0);
    mixer::freeSound(sound);
}

// All of a sound's samples, from `from` on, read in pieces of an odd size.
QByteArray samplesOf(const mixer::Sound* sound, qint64 from = 0) {
    QByteArray all;
    std::uint8_t piece[4 * 333];
    for (qint64 got; (got = mixer::readSound(sound, from, piece, sizeof piece)) > 0; from += got)
        all.append(reinterpret_cast<const char*>(piece), got);
    return all;
}

// The largest difference between two runs of 16-bit samples of one length;
// -1 when their lengths differ.
int largestDifference(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return -1;
    int largest = 0;
    for (qsizetype i = 0; i + 1 < a.size(); i += 2) {
        qint16 x = 0, y = 0;
        std::memcpy(&x, a.constData() + i, 2);
        std::memcpy(&y, b.constData() + i, 2);
        largest = std::max(largest, std::abs(int(x) - int(y)));
    }
    return largest;
}

// A cue opened from its file, whether it is played from the file as it is or
// converted, is the one its bytes give, sample for sample, from any frame on
// (SDL's conversion of mono may round a sample one step the other way).
TEST_P(WaveFormatTest, CueFromItsFileIsTheOneItsBytesGive) {
    const QByteArray bytes = wave(300);
    QTemporaryFile file;
    ASSERT_NO_FATAL_FAILURE(writeFile(file, bytes));
    mixer::Sound* fromBytes = mixer::loadWav(bytes);
    mixer::Sound* fromFile = mixer::loadWavFile(file.handle(), bytes.size(), 1 << 20);
    ASSERT_NE(fromBytes, nullptr);
    ASSERT_NE(fromFile, nullptr);
    ASSERT_EQ(mixer::soundBytes(fromFile), mixer::soundBytes(fromBytes));
    const QByteArray samples = samplesOf(fromFile);
    EXPECT_EQ(samples.size(), mixer::soundBytes(fromFile));
    const int difference = largestDifference(samples, samplesOf(fromBytes));
    EXPECT_LE(difference, 1);
    EXPECT_GE(difference, 0);
    EXPECT_EQ(samplesOf(fromFile, 1001 * mixer::FrameBytes), samples.mid(1001 * mixer::FrameBytes));
    mixer::freeSound(fromBytes);
    mixer::freeSound(fromFile);
}

INSTANTIATE_TEST_SUITE_P(Formats, WaveFormatTest,
                         ::testing::Values(WaveCase{"cd", 44100, 1}, WaveCase{"cdStereo", 44100, 2},
                                           WaveCase{"half", 22050, 1},
                                           WaveCase{"quarterStereo", 11025, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A cue played from its file whose file is cut short meanwhile ends where the
// file now ends, with its report, and does not wait out the length it had.
TEST_F(MixerTest, CueWhoseFileIsCutShortWhileItPlaysEndsThere) {
    const QByteArray bytes = fakes::toneWave(3000, 440, 0.5);
    QTemporaryFile file;
    ASSERT_NO_FATAL_FAILURE(writeFile(file, bytes));
    mixer::Sound* sound = mixer::loadWavFile(file.handle(), bytes.size(), 1 << 20);
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(mixer::play(4, sound));
    QThread::msleep(50);
    ASSERT_TRUE(file.resize(44 + 2 * 4410)); // the header and 100 ms
    EXPECT_TRUE(within([] { return finishedChannel == 4; }));
    EXPECT_FALSE(mixer::playing(4));
    std::uint8_t frame[mixer::FrameBytes];
    EXPECT_EQ(mixer::readSound(sound, 4410 * mixer::FrameBytes, frame, sizeof frame), 0);
    mixer::freeSound(sound);
}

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
    ASSERT_NO_FATAL_FAILURE(writeFile(file, bytes));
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
