// How quickly the players answer: from a Play to its Done report, less the
// sound's own length, with the output's device open and after it has been
// closed for idleness (the Play opens it again). Prints figures only. Uses the system's default
// output (or whatever SDL_AUDIODRIVER names); without a sound card that is SDL's silent "dummy"
// driver, which runs in real time all the same.

#include "fakes/wavefile.h"
#include "sound/audiooutput.h"
#include "sound/mixer.h"
#include "sound/musiccache.h"
#include "sound/sdlmmcontrol.h"
#include "sound/soundfiles.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <SDL.h>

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
constexpr int IdleRuns = 5;
constexpr int TuneMs = 500; // the length of tuneMidi()
// The command sequence a cue is played with, timed on the calling thread: on
// this many files never opened before, each then played this many times more.
constexpr int SequenceFiles = 5;
constexpr int SequenceRepeats = 20;
constexpr int SequenceCueMs = 1000; // as long as the READY cue: 88 KB, mono

qint64 now() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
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

    void add(double us) { ms.push_back(us / 1000.0); }

    // In milliseconds, or with `micro` in microseconds.
    void print(const char* what, bool micro = false) {
        if (ms.empty()) {
            std::printf("%-44s no samples\n", what);
            return;
        }
        std::sort(ms.begin(), ms.end());
        double sum = 0;
        for (double v : ms)
            sum += v;
        const double k = micro ? 1000.0 : 1.0;
        const char* unit = micro ? "us" : "ms";
        std::printf("%-44s median %7.2f %s  mean %7.2f %s  min %7.2f %s  max %7.2f %s  (n=%zu)\n",
                    what, k * ms[ms.size() / 2], unit, k * sum / ms.size(), unit, k * ms.front(),
                    unit, k * ms.back(), unit, ms.size());
    }
};

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Run {
    qint64 playAt = 0;
    qint64 doneAt = 0; // 0: no report within 10 s
};

// One Play and its report, after a pause of `pauseMs` and a random part of a
// buffer period.
Run playOnce(pelgor::SdlMMControl& player, int pauseMs = 0) {
    Run run;
    QEventLoop loop;
    const auto connection = QObject::connect(&player, &pelgor::MMControl::Done, &loop, [&](int) {
        run.doneAt = now();
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);

    // A pause of random length, so that Play falls anywhere in the mixer's
    // buffer period.
    runFor(pauseMs + 20 + QRandomGenerator::global()->bounded(30));
    run.playAt = now();
    player.setNotify(true);
    player.setFrom(0);
    player.setCommand(QStringLiteral("Play"));
    loop.exec();
    QObject::disconnect(connection);
    return run;
}

// The window thread's time of one cue's command sequence, as the game's cue
// player gives it (Close, FileName, Open, Play), in microseconds.
double commandSequence(pelgor::SdlMMControl& player, const QString& file) {
    const auto start = Clock::now();
    player.setCommand(QStringLiteral("Close"));
    player.setFileName(file);
    player.setCommand(QStringLiteral("Open"));
    player.setCommand(QStringLiteral("Play"));
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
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

    if (!output.open()) {
        std::fprintf(stderr, "no audio output could be opened\n");
        return 1;
    }
    const int frequency = pelgor::mixer::Frequency;
    const int frames = pelgor::AudioOutput::bufferFramesFor(SDL_GetCurrentAudioDriver());
    std::printf("driver %s, %d Hz, 2 channels, %d-frame buffer (%.1f ms), MIDI %s\n",
                SDL_GetCurrentAudioDriver(), frequency, frames, 1000.0 * frames / frequency,
                pelgor::musicCanBeRendered() ? "available" : "unavailable");

    pelgor::SdlMMControl effects(output);
    effects.setDeviceType(pelgor::sounds::WaveAudio);
    effects.setFileName(cue);
    effects.setCommand(QStringLiteral("Open"));

    const struct {
        const char* what;
        int pauseMs;
        int runs;
    } cueCases[] = {
        {"cue, device open: Play -> Done(1) - length", 0, CueRuns},
        {"cue, device closed: Play -> Done(1) - length", output.timings().idleCloseMs + 500,
         IdleRuns},
    };
    for (const auto& c : cueCases) {
        Stats stats;
        for (int i = 0; i < c.runs; ++i) {
            const Run run = playOnce(effects, c.pauseMs);
            if (run.doneAt == 0) {
                std::fprintf(stderr, "a cue never reported\n");
                return 1;
            }
            stats.add(double(run.doneAt - run.playAt - CueMs * 1000));
        }
        stats.print(c.what);
    }

    {
        // Each file is new to the program at its first sequence: its Open
        // reads and decodes it; later Opens find it decoded.
        Stats first, later;
        pelgor::SdlMMControl player(output);
        player.setDeviceType(pelgor::sounds::WaveAudio);
        const QByteArray wave = pelgor::fakes::toneWave(SequenceCueMs, 440, 0.5, Rate);
        for (int f = 0; f < SequenceFiles; ++f) {
            const QString path = dir.filePath(QStringLiteral("sequence%1.wav").arg(f));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(wave) != wave.size()) {
                std::fprintf(stderr, "cannot write the test sounds\n");
                return 1;
            }
            file.close();
            first.add(commandSequence(player, path));
            for (int i = 0; i < SequenceRepeats; ++i) {
                runFor(5);
                later.add(commandSequence(player, path));
            }
        }
        player.setCommand(QStringLiteral("Close"));
        std::printf("cue of %lld bytes: window-thread time of Close, FileName, Open, Play\n",
                    static_cast<long long>(wave.size()));
        first.print("  first (file not yet decoded)", true);
        later.print("  later (file decoded)", true);
    }

    if (pelgor::musicCanBeRendered()) {
        pelgor::SdlMMControl music(output);
        music.setDeviceType(pelgor::sounds::Sequencer);
        music.setFileName(tune);
        music.setCommand(QStringLiteral("Open"));
        Stats musicEnd;
        for (int i = 0; i < MusicRuns; ++i) {
            const Run run = playOnce(music);
            if (run.doneAt == 0) {
                std::fprintf(stderr, "the music never reported\n");
                return 1;
            }
            musicEnd.add(double(run.doneAt - run.playAt - TuneMs * 1000));
        }
        musicEnd.print("music: Play -> Done(1) - tune length");
    }
    return 0;
}
