#include "app/game.h"
#include "app/platform.h"
#include "app/program.h"
#include "sound/audiooutput.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    pelgor::choosePlatform(argc, argv);
    // Every pointer report must reach the race: a fast circle over the pad
    // crosses a quadrant within a few motion events.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelgor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tamsel.Pelgor"));

    pelgor::AudioOutput audioOutput;
    pelgor::Program& program = pelgor::program();
    program.AppDir = pelgor::appDirFrom(QCoreApplication::applicationDirPath());

    pelgor::Game game(program, {.splash = true, .endProgram = [] {
                                    // Ends at once: no further events and no unload handling.
                                    std::fflush(nullptr);
                                    std::_Exit(0);
                                }});
    game.load();
    return app.exec();
}
