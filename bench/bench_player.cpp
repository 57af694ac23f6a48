// How quickly the players answer: from a Play to the first mixed buffer that
// carries the sound, and from the mixer finishing a cue to its Done report.
// Prints figures only. Uses the system's default output (or whatever
// SDL_AUDIODRIVER names); without a sound card that is SDL's silent "dummy"
// driver, which runs in real time all the same.

#include "fakes/wavefile.h"
#include "sound/audiooutput.h"
#include "sound/mixer.h"
#include "sound/sdlmmcontrol.h"
#include "sound/soundfiles.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Rate = 44100;
constexpr int CueMs = 100;
constexpr int CueRuns = 40;
constexpr int MusicRuns = 5;
constexpr int TuneMs = 500; // the length of tuneMidi()

qint64 now() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}

// Written by the mixer's post-mix hook on the audio thread.
std::atomic<qint64> firstLoud{0}; // when the first buffer with sound was mixed
std::atomic<qint64> lastLoud{0};  // when the latest buffer with sound was mixed

void watchMix(const std::uint8_t* stream, int len) {
    const auto* samples = reinterpret_cast<const std::int16_t*>(stream);
    const bool loud =
        std::any_of(samples, samples + len / 2, [](std::int16_t s) { return s != 0; });
    if (!loud)
        return;
    const qint64 t = now();
    qint64 none = 0;
    firstLoud.compare_exchange_strong(none, t);
    lastLoud = t;
}

QByteArray cueWav() {
    // Starts at full swing, so the very first frame is audible.
    return pelgor::fakes::toneWave(CueMs, 440, 0.5, Rate, std::numbers::pi / 2);
}

QByteArray tuneMidi() {
    // One piano note of half a second at 120 beats a minute.
    static const unsigned char bytes[] = {
        'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    0,    0,    1,    0x01, 0xe0, 'M',
        'T',  'r',  'k',  0,    0,    0,    23,   0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20, 0x00,
        0xc0, 0x00, 0x00, 0x90, 0x3c, 0x64, 0x83, 0x60, 0x80, 0x3c, 0x40, 0x00, 0xff, 0x2f, 0x00};
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

struct Stats {
    std::vector<double> ms;

    void add(qint64 us) { ms.push_back(double(us) / 1000.0); }

    void print(const char* what) {
        if (ms.empty()) {
            std::printf("%-44s no samples\n", what);
            return;
        }
        std::sort(ms.begin(), ms.end());
        double sum = 0;
        for (double v : ms)
            sum += v;
        std::printf("%-44s median %7.2f ms  mean %7.2f ms  min %7.2f ms  max %7.2f ms  (n=%zu)\n",
                    what, ms[ms.size() / 2], sum / ms.size(), ms.front(), ms.back(), ms.size());
    }
};

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Run {
    qint64 playAt = 0;
    qint64 firstLoudAt = 0; // 0: no sound was mixed
    qint64 lastLoudAt = 0;
    qint64 doneAt = 0; // 0: no report within 10 s
};

Run playOnce(pelgor::SdlMMControl& player) {
    Run run;
    QEventLoop loop;
    const auto connection = QObject::connect(&player, &pelgor::MMControl::Done, &loop, [&](int) {
        run.doneAt = now();
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);

    // A pause of random length, so that Play falls anywhere in the mixer's
    // buffer period.
    runFor(20 + QRandomGenerator::global()->bounded(30));
    firstLoud = 0;
    lastLoud = 0;
    run.playAt = now();
    player.setNotify(true);
    player.setFrom(0);
    player.setCommand(QStringLiteral("Play"));
    loop.exec();
    QObject::disconnect(connection);
    run.firstLoudAt = firstLoud;
    run.lastLoudAt = lastLoud;
    return run;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    pelgor::AudioOutput output;

    QTemporaryDir dir;
    const QString cue = dir.filePath(QStringLiteral("cue.wav"));
    const QString tune = dir.filePath(QStringLiteral("tune.mid"));
    QFile cueFile(cue);
    QFile tuneFile(tune);
    if (!dir.isValid() || !cueFile.open(QIODevice::WriteOnly) || cueFile.write(cueWav()) < 0 ||
        !tuneFile.open(QIODevice::WriteOnly) || tuneFile.write(tuneMidi()) < 0) {
        std::fprintf(stderr, "cannot write the test sounds\n");
        return 1;
    }
    cueFile.close();
    tuneFile.close();

    if (!pelgor::AudioOutput::open()) {
        std::fprintf(stderr, "no audio output could be opened\n");
        return 1;
    }
    const int frequency = pelgor::mixer::Frequency;
    std::printf("driver %s, %d Hz, 2 channels, %d-frame buffer (%.1f ms), MIDI %s\n",
                qPrintable(pelgor::AudioOutput::driverName()), frequency,
                pelgor::AudioOutput::ChunkFrames,
                1000.0 * pelgor::AudioOutput::ChunkFrames / frequency,
                pelgor::AudioOutput::midiAvailable() ? "available" : "unavailable");
    pelgor::mixer::setPostMix(&watchMix);

    pelgor::SdlMMControl effects;
    effects.setDeviceType(pelgor::sounds::WaveAudio);
    effects.setFileName(cue);
    effects.setCommand(QStringLiteral("Open"));

    Stats cueStart;
    Stats cueEnd;
    for (int i = 0; i < CueRuns; ++i) {
        const Run run = playOnce(effects);
        if (run.doneAt == 0 || run.firstLoudAt == 0) {
            std::fprintf(stderr, "a cue never sounded or never reported\n");
            return 1;
        }
        cueStart.add(run.firstLoudAt - run.playAt);
        cueEnd.add(run.doneAt - run.lastLoudAt);
    }
    cueStart.print("cue: Play -> first mixed buffer with sound");
    cueEnd.print("cue: last mixed buffer with sound -> Done(1)");

    if (pelgor::AudioOutput::midiAvailable()) {
        pelgor::SdlMMControl music;
        music.setDeviceType(pelgor::sounds::Sequencer);
        music.setFileName(tune);
        music.setCommand(QStringLiteral("Open"));
        Stats musicStart;
        Stats musicEnd;
        for (int i = 0; i < MusicRuns; ++i) {
            const Run run = playOnce(music);
            if (run.doneAt == 0 || run.firstLoudAt == 0) {
                std::fprintf(stderr, "the music never sounded or never reported\n");
                return 1;
            }
            musicStart.add(run.firstLoudAt - run.playAt);
            musicEnd.add(run.doneAt - run.firstLoudAt - TuneMs * 1000);
        }
        musicStart.print("music: Play -> first mixed buffer with sound");
        musicEnd.print("music: first sound + file length -> Done(1)");
    }

    pelgor::mixer::setPostMix(nullptr);
    return 0;
}
