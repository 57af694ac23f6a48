#pragma once

#include "base/program.h"
#include "records/racerecord.h"
#include "records/records.h"
#include "records/sharedrun.h"
#include "sound/audiooutput.h"
#include "sound/backgroundmusic.h"
#include "sound/sdlmmcontrol.h"
#include "windows/messageboxes.h"

#include <QObject>

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace pelgor {

class ExitSignals;
class Form1;
class Help;
class LastRaceLoader;
class MMControl;
class PadInput;
class RaceSession;
class Tamsel;

// The composition root: it creates the race, the main window that shows it and
// the pad's input, the table, the players, the music and the help, connects what each reports to
// what answers it (all in connectParts(); the main window keeps only the connections among its own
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
        // A run file to race as the ghost once the main window is on screen
        // (the command line's), with the checks and boxes of Ghost From File.
        QString runFile{};
    };

    Game(Program& program, Setup setup);
    ~Game() override;

    // Starts the game and returns; the event loop does the rest. The initial
    // values, the empty table, the data file and the race's record are read
    // at once; then the splash shows, and under it the main window is made,
    // one step per event loop pass, while the music and the audio output open.
    // The window shows once both are done (`shown`).
    void start();

    // Leaving the program, the only way out: close the players, let go of help,
    // save the file (a failure is shown, then ignored) and end at once. Once
    // begun, a call again (from the box it shows, or from one that returns as
    // the program ends) does nothing.
    void ExitProcess();

    Form1& form() { return *form_; }
    RaceSession& race() { return *race_; }
    PadInput& padInput() { return *padInput_; }

    // What the pad's clicks come with from now on: a race is of the input of
    // the click that starts it (the pointer until told otherwise), and the
    // ghost, Export and Ghost From File are of the input last told.
    void setRaceInput(RaceInput input);

  signals:
    // The program is to end now, with no further event: ExitProcess has saved,
    // or a second exit signal came while it ran. Every window of the program
    // is off the screen already. Raised once.
    void ended();
    // The main window has been shown: the start-up is over.
    void shown();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // One step of the start-up, run from an event loop pass of its own once
    // the moment it waits for (if any) has come.
    struct Step {
        const bool* waitsFor;
        std::function<void()> run;
    };

    bool readDataFile();
    void showSplash();
    void makeForm();
    void showWhatWasRead(bool applySize);
    void showForm();
    void recordFinish(float time, const std::vector<float>& metreTimes);
    void showRecordRuns();
    // The pad's size and direction chosen now, with the input last told.
    Category currentCategory() const;
    void showLastRace();
    // Game > Export Best Run...: the best run of the category chosen now, saved
    // as a run file the player names; a box then says where it went.
    void exportBestRun();
    // The folder Export suggests and Ghost From File opens in.
    static QString sharedRunFolder();
    // Option > Ghost From File...: a run file's run becomes the ghost (and the
    // Last Race window's comparison) until chosen again or the Ghost is
    // unchecked, which return to the player's own best runs.
    void ghostFromFile();
    // The run file at `path` becomes the ghost: a box says why a file cannot,
    // and asks first about a run of another category.
    void raceGhostFile(const QString& path);
    void dropGhostFile();
    void tell(const QString& text, Dialogs::Icon icon = Dialogs::Icon::Critical);
    // The windows off the screen at once, then `ended`; once only.
    void end();
    QString runsFilePath() const;
    // The copies the data file and the race's record kept of files not read
    // whole since last asked, for the box that says where they are.
    std::vector<KeptCopy> takeKeptCopies();
    void connectParts();
    QString helpFile() const;
    // The music, then in the next event loop pass the audio output, opened
    // once if the sound is on.
    void openSound();
    // The font list's read and the sound's opening, once the splash is on
    // screen (or has closed); the font list, once read, lets the steps begin.
    void startBackgroundWork();
    // The moment `flag` stands for has come: a step waiting for it may run.
    void reached(bool& flag);
    void scheduleNextStep();
    void takeNextStep();

    Program& program_;
    Setup setup_;
    AudioOutput audio_; // outlives every player on it
    SdlMMControl ownEffects_;
    SdlMMControl ownMusic_;
    MMControl& effects_;
    MMControl& music_;
    MessageBoxes ownDialogs_;
    Dialogs& dialogs_;
    std::unique_ptr<RaceSession> race_; // outlives the window that shows it
    std::unique_ptr<Form1> form_;
    std::unique_ptr<PadInput> padInput_; // goes before the window it listens to
    std::unique_ptr<Records> records_;
    std::unique_ptr<RaceRecord> raceRecord_;
    std::unique_ptr<BackgroundMusic> backgroundMusic_;
    std::unique_ptr<Help> help_; // its window, once made, is owned by the main window
    std::unique_ptr<LastRaceLoader> lastRace_;
    // The race under way: the pad it was begun on (the category at its click),
    // and whether the pad's size or direction has been changed since.
    Category raceBegunOn_;
    RacePad racePad_ = RacePad::Kept;
    RaceInput raceInput_ = RaceInput::Pointer;
    std::optional<SharedRun> fileGhost_; // the run file raced as the ghost, if any
    SdlMMControl splashPlayer_;          // outlives the splash
    std::unique_ptr<Tamsel> splash_;
    std::deque<Step> steps_;
    bool stepScheduled_ = false;
    // The moments steps wait for.
    bool fontsRead_ = false;
    bool splashClosed_ = false;
    bool formExposed_ = false;
    bool soundToOpen_ = false;
    std::future<void> fontList_; // read on a thread of its own; waited for at the end
    bool leaving_ = false;       // ExitProcess has begun
    bool ended_ = false;
};

} // namespace pelgor
