#pragma once

#include "base/program.h"
#include "records/racerecord.h"
#include "records/records.h"
#include "sound/backgroundmusic.h"
#include "sound/sdlmmcontrol.h"
#include "windows/messageboxes.h"

#include <QObject>

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <vector>

class QEventLoop;

namespace pelgor {

class ExitSignals;
class Form1;
class Help;
class LastRaceLoader;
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

    // The start-up: initial values, the empty table, the data file and the
    // race's record read, then the splash, while which the music and the audio
    // output open and the main window is made, placed and shows what was
    // read; then the window shown.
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
    bool readDataFile();
    void makeForm(bool applySize);
    void recordFinish(float time, const std::vector<float>& metreTimes);
    void showRecordRuns();
    void showLastRace();
    QString runsFilePath() const;
    void connectParts();
    QString helpFile() const;
    // The music, then in the next event loop pass the audio output, opened
    // once if the sound is on.
    void openSound();
    // The font list's read and the sound's opening, once the splash is on
    // screen (or has closed); the font list, once read, starts the steps.
    void startBackgroundWork();
    // The start-up's steps, run one after the other, each from an event loop
    // pass of its own (once the first is scheduled), so that none holds up the
    // window's thread for long. `steps_` make the main window and must all be
    // done before it shows; the later ones follow them, or the showing.
    void addSteps(std::vector<std::function<void()>> steps);
    void scheduleNextStep();
    static void runFirstStep(std::deque<std::function<void()>>& steps);
    // All the window's steps at once.
    void runRemainingSteps();
    // Runs the event loop until the window's steps are done.
    void waitForSteps();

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
    std::unique_ptr<LastRaceLoader> lastRace_;
    std::deque<std::function<void()>> steps_;
    std::deque<std::function<void()>> laterSteps_;
    bool stepScheduled_ = false;
    QEventLoop* stepsDone_ = nullptr; // quit when the window's steps are done
    bool soundToOpen_ = false;
    std::future<void> fontList_; // read on a thread of its own; waited for at the end
};

} // namespace pelgor
