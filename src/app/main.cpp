#include "app/clipboardhandover.h"
#include "app/commandline.h"
#include "app/game.h"
#include "app/program.h"
#include "sound/audiooutput.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // --help and --version answer before anything needs a display.
    if (const std::optional<int> status = pelgor::printCommandLineAnswer(argc, argv))
        return *status;

    // Every pointer report must reach the race: a fast circle over the pad
    // crosses a quadrant within a few motion events.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelgor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tamsel.pelgor"));

    pelgor::AudioOutput audioOutput;
    pelgor::Program& program = pelgor::program();
    program.AppDir = pelgor::appDirFrom(QCoreApplication::applicationDirPath());

    pelgor::Game game(program, {.splash = true, .endProgram = [] {
                                    // Ends at once: no further events and no unload handling.
                                    // The copied table outlives the program in the desktop's
                                    // clipboard manager, which takes it over first.
                                    std::fflush(nullptr);
                                    pelgor::handOverOwnClipboard();
                                    std::_Exit(0);
                                }});
    game.load();
    return app.exec();
}
