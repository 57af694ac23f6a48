#include "app/clipboardhandover.h"
#include "app/commandline.h"
#include "app/exitsignals.h"
#include "app/game.h"
#include "app/platform.h"
#include "base/program.h"
#include "sound/audiooutput.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // --help and --version answer before anything needs a display.
    if (const std::optional<int> status = pelgor::printCommandLineAnswer(argc, argv))
        return *status;

    pelgor::choosePlatform(argc, argv);
    // Every pointer report must reach the race: a fast circle over the pad
    // crosses a quadrant within a few motion events.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QApplication app(argc, argv);
    // From here SIGTERM, SIGHUP and SIGINT wait for the event loop; SIGXFSZ is ignored.
    pelgor::ExitSignals exitSignals;
    QApplication::setApplicationName(QStringLiteral("Pelgor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tamsel.pelgor"));

    pelgor::AudioOutput audioOutput;
    pelgor::Program& program = pelgor::program();
    program.AppDir = pelgor::appDirFrom(pelgor::executableFolder());

    pelgor::Game game(program, {.splash = true, .exitSignals = &exitSignals});
    // The end: at once, with no further events and no unload handling. The
    // normal end hands the copied table over to the desktop's clipboard manager
    // first, so that it outlives the program.
    QObject::connect(&game, &pelgor::Game::ended, [](bool handOver) {
        std::fflush(nullptr);
        if (handOver)
            pelgor::handOverOwnClipboard();
        std::fflush(nullptr);
        std::_Exit(0);
    });
    game.load();
    exitSignals.setEnabled(true);
    return app.exec();
}
