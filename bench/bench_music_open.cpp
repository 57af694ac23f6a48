// How long the music's Open keeps its caller, and how long until the music is
// ready to play: from an empty cache (the tune rendered by pelgor-music) and
// from a kept one. Usage:
//   bench_music_open [APP_FOLDER]
// with SDL_AUDIODRIVER=dummy where there is no sound card, PELGOR_SOUNDFONT for
// another soundfont and PELGOR_MUSIC_RENDERER when the renderer is not beside
// this program. The cache is a fresh folder of its own.

#include "base/program.h"
#include "sound/audiooutput.h"
#include "sound/musiccache.h"
#include "sound/sdlmmcontrol.h"
#include "sound/soundfiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Opens the music, then plays it without a report; returns how long the Open
// took and how long until the music was being mixed, in ms.
std::pair<double, double> openAndWait(pelgor::AudioOutput& output, const QString& file) {
    pelgor::SdlMMControl music(output);
    QElapsedTimer timer;
    timer.start();
    music.setDeviceType(pelgor::sounds::Sequencer);
    music.setFileName(file);
    music.setCommand(QStringLiteral("Open"));
    const double openMs = timer.nsecsElapsed() / 1e6;
    music.setNotify(false);
    music.setCommand(QStringLiteral("Play"));
    while (!music.isPlaying() && music.isOpen() && !timer.hasExpired(120000)) {
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double readyMs = music.isPlaying() ? timer.nsecsElapsed() / 1e6 : -1;
    music.setCommand(QStringLiteral("Close"));
    return {openMs, readyMs};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QCoreApplication::applicationDirPath() + "/../app";
    const QString file = pelgor::appDirFrom(folder) + pelgor::sounds::Music;
    if (qEnvironmentVariableIsEmpty("PELGOR_MUSIC_RENDERER"))
        qputenv("PELGOR_MUSIC_RENDERER", QFile::encodeName(folder + "/pelgor-music"));
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    pelgor::AudioOutput output;
    if (!output.open() || !pelgor::musicCanBeRendered()) {
        std::printf("no output, soundfont or renderer\n");
        return 1;
    }
    std::printf("soundfont %s\n", qPrintable(pelgor::musicSoundFont()));
    const auto [coldOpen, coldReady] = openAndWait(output, file);
    const auto [warmOpen, warmReady] = openAndWait(output, file);
    std::printf("empty cache: Open returned after %.2f ms, music ready after %.0f ms\n", coldOpen,
                coldReady);
    std::printf("kept cache:  Open returned after %.2f ms, music ready after %.1f ms\n", warmOpen,
                warmReady);
    output.close();
    return 0;
}
