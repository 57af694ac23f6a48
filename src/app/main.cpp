#include "app/exitsignals.h"
#include "app/game.h"
#include "app/program.h"
#include "sound/audiooutput.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // Every pointer report must reach the race: a fast circle over the pad
    // crosses a quadrant within a few motion events.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QApplication app(argc, argv);
    // From here SIGTERM, SIGHUP and SIGINT wait for the event loop; SIGXFSZ is ignored.
    pelgor::ExitSignals exitSignals;
    QApplication::setApplicationName(QStringLiteral("Pelgor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tamsel.Pelgor"));

    pelgor::AudioOutput audioOutput;
    pelgor::Program& program = pelgor::program();
    program.AppDir = pelgor::appDirFrom(pelgor::executableFolder());

    // Ends at once: no further events and no unload handling.
    const auto endProgram = [] {
        std::fflush(nullptr);
        std::_Exit(0);
    };
    pelgor::Game game(program, {.splash = true, .endProgram = endProgram});
    game.load();
    // A session ended from outside leaves the way the window's close does.
    // A second signal while that runs (the save error box shows) ends at once.
    exitSignals.onSignal = [&game](int) { game.records().ExitProcess(); };
    exitSignals.onRepeat = [endProgram](int) { endProgram(); };
    exitSignals.setEnabled(true);
    return app.exec();
}
