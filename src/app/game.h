#pragma once

#include "base/program.h"
#include "records/racerecord.h"
#include "records/records.h"
#include "sound/backgroundmusic.h"
#include "sound/sdlmmcontrol.h"
#include "windows/messageboxes.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace pelgor {

class ExitSignals;
class Form1;
class Help;
class MMControl;

// The composition root: it creates the main window, the table, the players, the
// music and the help, connects what each reports to what answers it (all
// in connectParts(); the main window keeps only the connections among its own
// children), loads them in the order the start-up needs, and owns the way out
// (ExitProcess, then `ended`).
class Game final : public QObject {
    Q_OBJECT
  public:
    struct Setup {
        bool splash = true; // tests start without the splash window
        // The signals that end a session from outside (none in tests).
        ExitSignals* exitSignals = nullptr;
        // The effects and music players; the game's own SDL players when null
        // (tests hand in fakes).
        MMControl* effects = nullptr;
        MMControl* music = nullptr;
        // The message boxes; the game's own over the main window when null.
        Dialogs* dialogs = nullptr;
        // The user's data folder to use instead of the standard one (tests).
        QString userDataFolder{};
    };

    Game(Program& program, Setup setup);
    ~Game() override;

    // The main window's load: initial values, the data file's path, the
    // start-up placement, the empty table, the data file read and shown, the
    // splash, the window shown and the music opened.
    void load();

    // Leaving the program, the only way out: close the players, let go of help,
    // save the file (a failure is shown, then ignored) and end at once.
    void ExitProcess();

    Form1& form() { return *form_; }

  signals:
    // The program is to end now, with no further event: ExitProcess has saved
    // (`handOver`: a copied table goes to the desktop's clipboard manager
    // first), or a second exit signal came while it ran.
    void ended(bool handOver);

  private:
    void readDataFile();
    void readRaceRecord();
    void recordFinish(float time, const std::vector<float>& metreTimes);
    void showRecordRuns();
    void showLastRace();
    QString runsFilePath() const;
    void connectParts();
    QString helpFile() const;
    // Runs the steps one after the other, each from an event loop pass of its
    // own, so that none holds up the window's thread for long.
    void runEachInItsOwnPass(std::vector<std::function<void()>> steps);

    Program& program_;
    Setup setup_;
    SdlMMControl ownEffects_;
    SdlMMControl ownMusic_;
    MMControl& effects_;
    MMControl& music_;
    MessageBoxes ownDialogs_;
    Dialogs& dialogs_;
    std::unique_ptr<Form1> form_;
    std::unique_ptr<Records> records_;
    std::unique_ptr<RaceRecord> raceRecord_;
    std::unique_ptr<BackgroundMusic> backgroundMusic_;
    std::unique_ptr<Help> help_; // its window, once made, is owned by the main window
};

} // namespace pelgor
