#pragma once

#include "base/raceclock.h"
#include "sound/cueplayer.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace pelgor {

class BackgroundMusic;
class MMControl;
struct Program;

// What the race shows: the main window implements it.
class RaceView {
  public:
    virtual ~RaceView();
    virtual void setCaption(const QString& caption) = 0;
    virtual void setDistanceText(const QString& text) = 0;
    virtual void setTimeText(const QString& text) = 0;
    virtual void setRunnerVisible(bool visible) = 0;
    virtual void setRunnerLeft(float twips) = 0;
    // Shows runner sprite `index` (0..23) in the runner image.
    virtual void showSprite(int index) = 0;
};

// A timer the race switches on and off; its ticks come back as engine events.
class RaceTimer {
  public:
    virtual ~RaceTimer();
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
};

// Seconds on a monotonic clock: only differences are meaningful.
class RaceClock {
  public:
    virtual ~RaceClock();
    virtual double seconds() const = 0;
};

// Where a race stands. Idle: no race yet or after a reset; a pad click starts
// one. Ready: the READY cue plays (or the silent start delay runs); the pointer
// must stay on the start quadrant. Set: the SET cue plays. Running: the clock
// runs and rotation counts. Finished: a pad click starts a new race.
enum class RaceState { Idle = 0, Ready = 1, Set = 2, Running = 3, Finished = 4 };

// The race: clicks and pointer movement over the pad, two timers and the effects
// player's reports turn into a start sequence (READY, SET with sound, GO), metres
// counted as the pointer circles the pad, a clock with a time limit, false starts
// and the finish at 100 m. Times are in seconds.
class RaceEngine final : public QObject {
    Q_OBJECT
  public:
    // What the race works with; all owned by the caller and outliving the race.
    // The chosen character and the sound switch are read from the program's
    // options.
    struct Collaborators {
        const Program& program;
        RaceView& view;
        RaceTimer& timer1;      // the race clock, RaceTickMs
        RaceTimer& timer2;      // the silent start delay, 1000 ms
        MMControl& effects;     // plays the cues
        BackgroundMusic& music; // from GO, stopped at a new race and in Retry
        const RaceClock& clock;
    };

    explicit RaceEngine(const Collaborators& with, QObject* parent = nullptr);

    // What drives the race: the pad, the two timers and the effects player.
    void padClick(int quadrant);
    void padMove(int quadrant);
    void timer1Tick();
    void timer2Tick();
    void effectsDone(int notifyCode);
    // Back to Idle; the caption, Timer2 and the effects player are left alone.
    void Retry();

    RaceState state() const { return raceState_; }
    // Whether a click on the pad now starts a race: not while one runs or
    // waits for GO, nor before the last finish has been reported.
    bool clickStarts() const {
        return raceState_ != RaceState::Ready && raceState_ != RaceState::Set &&
               raceState_ != RaceState::Running && !finishPending_;
    }
    int Meters() const { return meters_; }
    int CurQuadrant() const { return curQuadrant_; }
    int NextQuadrant() const { return nextQuadrant_; }
    int StartQuadrant() const { return startQuadrant_; }
    // The race's result: seconds since GO at the last clock tick.
    float ElapsedTime() const { return elapsedTime_; }
    // The clock's time since GO at which each metre counted so far was counted,
    // the first metre first.
    const std::vector<float>& metreTimes() const { return metreTimes_; }
    static constexpr int TimeLimit = RaceTimeLimit;

  signals:
    // The 100th metre: the race has become Finished in `time` seconds, its
    // ElapsedTime(), with the time at which each of its 100 metres was counted.
    // Raised once per finish, on the event loop's next pass after the entry
    // that finished; until then a click on the pad starts no new race.
    void finished(float time, const std::vector<float>& metreTimes);
    // GO: the clock starts at 0.
    void started();
    // The clock's tick while it runs: seconds since GO.
    void ticked(float elapsed);
    // Back at the start line: a click on the pad or Retry.
    void reset();

  private:
    // No metres, no quadrants, the clock stopped and at 0, the runner standing
    // at the start line.
    void backToStartLine();
    void startClock();
    int characterNumber() const;

    Collaborators with_;
    CuePlayer cues_;
    RaceState raceState_ = RaceState::Idle;
    int meters_ = 0;
    int curQuadrant_ = -1;
    int nextQuadrant_ = -1;
    int startQuadrant_ = 0;
    double startTime_ = 0;
    float elapsedTime_ = 0;
    std::vector<float> metreTimes_;
    bool finishPending_ = false; // the finish is not reported yet
};

} // namespace pelgor
