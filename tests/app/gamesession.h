#pragma once

// A game put together in-process on the offscreen platform, in a folder of its
// own, with players and boxes that log what they are asked: for the tests that
// start one and look at what it shows.

#include "app/game.h"

#include "fakes/loggingfakes.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace pelgor::fixtures {

// Starts `game` and runs the event loop until its main window shows; `started`
// is called as soon as start() has returned.
inline void startAndShow(Game& game, const std::function<void()>& started = {}) {
    QEventLoop loop;
    bool shown = false;
    QObject::connect(&game, &Game::shown, &loop, [&] {
        shown = true;
        loop.quit();
    });
    // Only a safety net for a hung start-up; a slow machine just takes longer.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    game.start();
    if (started)
        started();
    if (!shown)
        loop.exec();
    ASSERT_TRUE(shown) << "the main window never showed";
}

class GameSession : public testing::Test {
  protected:
    GameSession() { program.AppDir = dir.path() + '/'; }

    void makeGame() {
        game.reset();
        Game::Setup setup;
        setup.splash = false;
        setup.effects = &effects;
        setup.music = &music;
        setup.dialogs = &dialogs;
        setup.userDataFolder = dir.filePath("user");
        game.emplace(program, std::move(setup));
    }

    // Starts the game and waits for its main window (startAndShow).
    void startGame(const std::function<void()>& started = {}) { startAndShow(*game, started); }

    // Puts the fuzzer's data file fixture `name` where the game reads it.
    void writeDataFile(const char* name) {
        QFile fixture(QStringLiteral(PELGOR_CORPUS "/") + QLatin1String(name));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        QFile file(program.AppDir + "Pelgor.dat");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write(fixture.readAll()) > 0);
    }

    QTemporaryDir dir;
    Program program;
    fakes::Log log;
    fakes::LoggingPlayer effects{"effects", log};
    fakes::LoggingPlayer music{"music", log};
    fakes::LoggingDialogs dialogs{log};
    std::optional<Game> game;
};

} // namespace pelgor::fixtures
