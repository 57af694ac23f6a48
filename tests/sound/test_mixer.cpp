// The program's mixer, driven directly as the audio thread drives it: the cue
// files it takes and the format it converts them to, how cues add up, and the
// ends of plays it hands to the players' thread.

#include "fakes/wavefile.h"
#include "sound/audiooutput.h"
#include "sound/mixer.h"
#include "sound/soundcache.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtEndian>

#include <algorithm>
#include <memory>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>

// Every mutex this program locks goes through here: the test counts those
// locked on a thread that mixes.
namespace {
thread_local bool mixingThread = false;
std::atomic<int> locksWhileMixing{0};
} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    using Lock = int (*)(pthread_mutex_t*);
    static const Lock real = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    if (mixingThread)
        locksWhileMixing.fetch_add(1, std::memory_order_relaxed);
    return real(mutex);
}

namespace pelgor {
namespace {

using mixer::Mixer;
using mixer::Sound;

// A temporary file holding `bytes`, open for reading.
void writeFile(QTemporaryFile& file, const QByteArray& bytes) {
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.flush());
}

// `bytes` decoded as a cue file.
std::unique_ptr<Sound> decode(const QByteArray& bytes, qint64 bound = 1 << 20) {
    QTemporaryFile file;
    writeFile(file, bytes);
    return mixer::decodeWav(file.handle(), bytes.size(), bound);
}

// A sound of `frames` frames, every sample `left` on the left, `right` on the
// right.
Sound constant(int frames, std::int16_t left, std::int16_t right) {
    std::vector<std::int16_t> samples;
    for (int i = 0; i < frames; ++i)
        samples.insert(samples.end(), {left, right});
    return Sound(std::move(samples));
}

// `frames` frames of the mix, as the audio thread asks for them.
std::vector<std::int16_t> mixFrames(Mixer& mixer, int frames) {
    std::vector<std::int16_t> out(std::size_t(2 * frames), 12345);
    mixer.mix(out.data(), frames);
    return out;
}

// The plays whose ends the mixer hands over now.
std::vector<quint64> ends(Mixer& mixer) {
    std::vector<quint64> plays;
    mixer.takeEnds([&](int, quint64 play) { plays.push_back(play); });
    return plays;
}

bool woken(const Mixer& mixer) {
    pollfd wake{mixer.wakeDescriptor(), POLLIN, 0};
    return ::poll(&wake, 1, 0) == 1;
}

class MixerTest : public ::testing::Test {
  protected:
    // Decoding cue files takes SDL, which the output loads.
    static void SetUpTestSuite() {
        output = std::make_unique<AudioOutput>();
        ASSERT_TRUE(output->open());
    }
    static void TearDownTestSuite() { output.reset(); }
    static inline std::unique_ptr<AudioOutput> output;
};

struct WaveCase {
    const char* name;
    int rate;
    int channels;
};

class WaveFormatTest : public MixerTest, public ::testing::WithParamInterface<WaveCase> {};

// Every cue comes to the mixer's 44100 Hz, keeping its channels: 100 ms are
// 4410 frames whatever the file's own rate, and the tone keeps its level and
// pitch.
TEST_P(WaveFormatTest, CueBecomesStereoAtTheMixersRate) {
    const auto sound =
        decode(fakes::toneWave(100, 441, 0.5, GetParam().rate, 0, GetParam().channels));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->channels(), GetParam().channels);
    EXPECT_NEAR(sound->frames(), 4410, 8);
    const int step = sound->channels();
    int peak = 0;
    int crossings = 0;
    for (qint64 i = 1; i < sound->frames(); ++i) {
        peak = std::max(peak, std::abs(int(sound->samples()[step * i])));
        crossings += sound->samples()[step * (i - 1)] < 0 && sound->samples()[step * i] >= 0;
    }
    EXPECT_NEAR(peak, 16384, 800);
    EXPECT_NEAR(crossings, 44, 2);
}

INSTANTIATE_TEST_SUITE_P(Formats, WaveFormatTest,
                         ::testing::Values(WaveCase{"cd", 44100, 1}, WaveCase{"cdStereo", 44100, 2},
                                           WaveCase{"half", 22050, 1},
                                           WaveCase{"quarterStereo", 11025, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MixerTest, RefusesWhatIsNoWaveFile) {
    for (const QByteArray& bytes : {QByteArray(), QByteArray("RIFF"), QByteArray(4096, 'x'),
                                    fakes::toneWave(100, 440, 0.5).left(30)})
        EXPECT_EQ(decode(bytes), nullptr) << bytes.size() << " bytes";
    EXPECT_EQ(mixer::decodeWav(-1, 0, 1000), nullptr);
}

// A file that has grown past the bound since it was found small enough is
// read no further than the bound: what comes back is the cue cut there,
// holding at most the samples that lie within it.
TEST_F(MixerTest, CueFileIsNeverReadPastTheBound) {
    constexpr qint64 Header = 44, Bound = Header + 4000;
    const auto sound = decode(fakes::toneWave(2000, 440, 0.5), Bound);
    ASSERT_NE(sound, nullptr) << "the part within the bound was not kept";
    EXPECT_GT(sound->frames(), 0);
    EXPECT_LE(sound->frames(), (Bound - Header) / 2);
}

// A cue file of `bytes` bytes in all: a WAV header and silence, 16-bit mono at
// 44100 Hz.
QByteArray silentWaveOf(qint64 bytes) {
    const auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto le16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto data = quint32(bytes - 44);
    QByteArray wave = "RIFF" + le32(36 + data) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
                      le32(44100) + le32(2 * 44100) + le16(2) + le16(16) + "data" + le32(data);
    wave.append(QByteArray(qsizetype(data), '\0'));
    return wave;
}

// A cue file is read up to the largest a cue may be, and not one byte more.
TEST_F(MixerTest, CueFilesUpToTheSizeLimitAreCues) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const qint64 bytes : {MaxCueBytes, MaxCueBytes + 1}) {
        const QString path = dir.filePath(QString::number(bytes) + ".wav");
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(silentWaveOf(bytes)), bytes);
        }
        const DecodedCue cue = decodeCue(path);
        if (bytes <= MaxCueBytes) {
            ASSERT_NE(cue.sound, nullptr) << bytes << " bytes";
            EXPECT_EQ(cue.sound->frames(), (bytes - 44) / 2);
        } else {
            EXPECT_EQ(cue.sound, nullptr) << bytes << " bytes";
        }
        QFile::remove(path);
    }
}

// Two cues at once add up, sample by sample; where the sum passes full scale
// it is held there, never wrapped round to the other side.
TEST(MixingTest, CuesAddUpAndClipAtFullScale) {
    const struct {
        const char* name;
        std::int16_t a, b, sum;
    } cases[] = {
        {"Small", 1000, 2345, 3345},         {"Opposite", 20000, -5000, 15000},
        {"PastTheTop", 30000, 10000, 32767}, {"PastTheBottom", -30000, -10000, -32768},
        {"Loudest", 32767, 32767, 32767},
    };
    for (const auto& c : cases) {
        Mixer mixer;
        const Sound a = constant(100, c.a, c.b), b = constant(100, c.b, c.a);
        ASSERT_TRUE(mixer.play(0, &a, 0, 1));
        ASSERT_TRUE(mixer.play(7, &b, 0, 2));
        const std::vector<std::int16_t> out = mixFrames(mixer, 50);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], c.sum) << c.name << ", sample " << i;
    }
}

// A cue plays from where it is told to start, and a mix of more frames than
// it holds is silent after its end, with one end for its play.
TEST(MixingTest, CuePlaysFromItsStartToItsEndThenSilence) {
    std::vector<std::int16_t> ramp;
    for (std::int16_t i = 0; i < 300; ++i)
        ramp.insert(ramp.end(), {i, std::int16_t(-i)});
    const Sound sound{std::move(ramp)};
    Mixer mixer;
    ASSERT_TRUE(mixer.play(3, &sound, 100, 42));
    EXPECT_FALSE(woken(mixer));
    const std::vector<std::int16_t> out = mixFrames(mixer, 250);
    for (int frame = 0; frame < 250; ++frame) {
        const int want = frame < 200 ? 100 + frame : 0;
        ASSERT_EQ(out[std::size_t(2 * frame)], want) << "frame " << frame;
        ASSERT_EQ(out[std::size_t(2 * frame + 1)], -want) << "frame " << frame;
    }
    EXPECT_TRUE(woken(mixer));
    EXPECT_EQ(ends(mixer), std::vector<quint64>{42});
    EXPECT_FALSE(woken(mixer));
    EXPECT_TRUE(ends(mixer).empty()) << "an end is handed over once";
    EXPECT_FALSE(mixer.playing(3));
    EXPECT_TRUE(mixer.idle());
}

// A mono cue is heard on both sides, and adds to a stereo one on each.
TEST(MixingTest, MonoCuePlaysOnBothSides) {
    const Sound mono(std::vector<std::int16_t>{100, 200, 300}, 1);
    const Sound stereo = constant(3, 1000, -1000);
    Mixer mixer;
    ASSERT_TRUE(mixer.play(0, &mono, 0, 1));
    ASSERT_TRUE(mixer.play(1, &stereo, 0, 2));
    EXPECT_EQ(mixFrames(mixer, 4),
              (std::vector<std::int16_t>{1100, -900, 1200, -800, 1300, -700, 0, 0}));
    EXPECT_EQ(ends(mixer), (std::vector<quint64>{1, 2}));
}

// A mix in buffers of any size, larger than the mixer's own pieces too, plays
// a cue's every sample once.
TEST(MixingTest, BuffersOfAnySizeCarryEverySampleOnce) {
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 20000; ++i)
        samples.insert(samples.end(), {std::int16_t(i % 30000), std::int16_t(i % 7)});
    const Sound sound{samples};
    for (const int buffer : {1, 333, 1024, 4096, 9000}) {
        Mixer mixer;
        ASSERT_TRUE(mixer.play(0, &sound, 0, 1));
        std::vector<std::int16_t> heard;
        while (heard.size() < samples.size()) {
            const std::vector<std::int16_t> out = mixFrames(mixer, buffer);
            heard.insert(heard.end(), out.begin(), out.end());
        }
        heard.resize(samples.size());
        EXPECT_EQ(heard, samples) << "buffers of " << buffer;
        EXPECT_EQ(ends(mixer), std::vector<quint64>{1}) << "buffers of " << buffer;
    }
}

// A start past a cue's end ends it in the next buffer, with its end.
TEST(MixingTest, StartPastTheEndEndsAtOnce) {
    const Sound sound = constant(100, 1, 1);
    Mixer mixer;
    ASSERT_TRUE(mixer.play(3, &sound, 1000, 9));
    EXPECT_TRUE(mixer.playing(3));
    mixFrames(mixer, 10);
    EXPECT_EQ(ends(mixer), std::vector<quint64>{9});
}

// Stopped, replaced or forgotten before their end, plays end silently.
TEST(MixingTest, PlaysStoppedBeforeTheirEndHaveNone) {
    const Sound sound = constant(100, 1000, 1000);
    Mixer mixer;
    ASSERT_TRUE(mixer.play(1, &sound, 0, 1));
    ASSERT_TRUE(mixer.play(2, &sound, 0, 2));
    ASSERT_TRUE(mixer.play(3, &sound, 0, 3));
    ASSERT_TRUE(mixer.play(4, &sound, 0, 4));
    mixer.halt(1);
    ASSERT_TRUE(mixer.play(2, &sound, 50, 5)); // replaces play 2
    mixer.forget(&sound);
    EXPECT_TRUE(mixer.idle());
    EXPECT_EQ(mixFrames(mixer, 200), std::vector<std::int16_t>(400, 0));
    EXPECT_TRUE(ends(mixer).empty());

    ASSERT_TRUE(mixer.play(5, &sound, 0, 6));
    mixer.halt(-1);
    EXPECT_FALSE(mixer.playing(-1));
}

// The audio thread never waits for the players' thread: while one thread
// mixes, buffer after buffer, and the other plays, stops and replaces cues on
// every channel, the mixing thread locks no mutex, and every cue it is given
// to the end is mixed whole.
TEST(MixingTest, MixingTakesNoLockWhileCommandsComeIn) {
    const Sound sound = constant(64, 100, -100);
    Mixer mixer;
    std::atomic<bool> done{false};
    std::atomic<qint64> buffers{0};
    locksWhileMixing = 0;
    std::thread audio([&] {
        mixingThread = true;
        std::vector<std::int16_t> out(2 * 256);
        while (!done.load()) {
            mixer.mix(out.data(), 256);
            buffers.fetch_add(1);
        }
    });
    quint64 play = 0;
    for (int round = 0; round < 20000 || buffers.load() < 50; ++round) {
        const int channel = round % mixer::Channels;
        mixer.play(channel, &sound, round % 50, ++play);
        if (round % 3 == 0)
            mixer.halt(channel);
        if (round % 7 == 0)
            mixer.forget(&sound);
        mixer.takeEnds([](int, quint64) {});
    }
    done = true;
    audio.join();
    EXPECT_GT(buffers.load(), 0);
    EXPECT_EQ(locksWhileMixing.load(), 0) << "the mixing thread locked a mutex";

    // Once the commands stop, what was asked last plays to its end.
    ASSERT_TRUE(mixer.play(5, &sound, 0, ++play));
    mixer.halt(6);
    mixFrames(mixer, 100);
    std::vector<quint64> ended = ends(mixer);
    EXPECT_NE(std::find(ended.begin(), ended.end(), play), ended.end());
    EXPECT_FALSE(mixer.playing(5));
}

// What the mixer was handed stays until the audio thread has taken the
// request that replaced it, and no longer.
TEST(MixingTest, RetiredSoundsGoOnceTheAudioThreadHasMovedOn) {
    auto sound = std::make_shared<const Sound>(constant(1000, 1, 1));
    const std::weak_ptr<const Sound> watch = sound;
    Mixer mixer;
    mixer.setRunning(true);
    ASSERT_TRUE(mixer.play(0, sound.get(), 0, 1));
    mixFrames(mixer, 10); // the audio thread mixes it
    mixer.halt(0);
    mixer.retire(std::move(sound));
    EXPECT_FALSE(watch.expired()) << "freed while the audio thread may still read it";
    mixFrames(mixer, 10); // the audio thread takes the halt
    mixer.halt(1);        // any later command lets go of what is retired
    EXPECT_TRUE(watch.expired());

    auto idle = std::make_shared<const Sound>(constant(10, 1, 1));
    const std::weak_ptr<const Sound> idleWatch = idle;
    mixer.setRunning(false);
    mixer.retire(std::move(idle));
    EXPECT_TRUE(idleWatch.expired()) << "kept with no audio thread running";
}

TEST(MixingTest, RefusesChannelsOutsideItsRange) {
    const Sound sound = constant(10, 1, 1);
    Mixer mixer;
    EXPECT_FALSE(mixer.play(-1, &sound, 0, 1));
    EXPECT_FALSE(mixer.play(mixer::Channels, &sound, 0, 1));
    EXPECT_FALSE(mixer.play(0, nullptr, 0, 1));
    EXPECT_TRUE(mixer.idle());
}

} // namespace
} // namespace pelgor

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
