// How long start-up's last step takes: opening the music (the audio output,
// and the MIDI file with the synthesiser's soundfont), as the game does it.
// Usage: bench_music_open [APP_FOLDER]   (SDL_AUDIODRIVER=dummy for no sound card)

#include "base/program.h"
#include "sound/audiooutput.h"
#include "sound/sdlmmcontrol.h"
#include "sound/soundfiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QCoreApplication::applicationDirPath() + "/../app";
    const QString file = pelgor::appDirFrom(folder) + pelgor::sounds::Music;

    QElapsedTimer timer;
    timer.start();
    pelgor::AudioOutput::open();
    const double outputMs = timer.nsecsElapsed() / 1e6;

    double firstMs = 0, totalMs = 0;
    constexpr int Runs = 10;
    for (int run = 0; run < Runs; ++run) {
        pelgor::SdlMMControl music;
        timer.restart();
        music.setDeviceType(pelgor::sounds::Sequencer);
        music.setFileName(file);
        music.setCommand(QStringLiteral("Open"));
        const double ms = timer.nsecsElapsed() / 1e6;
        if (!music.isOpen()) {
            std::printf("could not open %s\n", qPrintable(file));
            return 1;
        }
        if (run == 0)
            firstMs = ms;
        totalMs += ms;
    }
    std::printf("audio output (%s): open %.1f ms\n", qPrintable(pelgor::AudioOutput::driverName()),
                outputMs);
    std::printf("music open, first: %.1f ms; mean of %d: %.1f ms\n", firstMs, Runs, totalMs / Runs);
    std::printf("start-up step 8 (output + first open): %.1f ms (goal: under 100 ms)\n",
                outputMs + firstMs);
    pelgor::AudioOutput::close();
    return 0;
}
