#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace pelgor {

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

enum RaceStateValue { Idle = 0, Ready = 1, Set = 2, Running = 3, Finished = 4 };

// Where the race is drawn, in twips.
struct Track {
    float startLeft = 720; // the start marker
    float startWidth = 135;
    float goalLeft = 8760; // the goal marker

    float length() const { return goalLeft - startLeft - startWidth; }
    // The runner's left edge after `meters` of 100.
    float runnerLeft(int meters) const {
        return static_cast<float>(startLeft + double(length()) * meters / 100.0);
    }
};

// The race: clicks and pointer movement over the pad, two timers and the effects
// player's reports turn into a start sequence (READY, SET with sound, GO), metres
// counted as the pointer circles the pad, a clock with a time limit, false starts
// and the finish at 100 m. Times are in seconds.
class RaceEngine {
  public:
    struct Parts {
        Program& program;
        RaceView& view;
        RaceTimer& timer1; // the race clock, 20 ms
        RaceTimer& timer2; // the silent start delay, 1000 ms
        MMControl& effects;
        MMControl& music;
        const RaceClock& clock;
    };

    RaceEngine(const Parts& parts, float runnerHome);

    // Called once per finish, after the race has become Finished.
    std::function<void()> HighScoreCheck;

    // Events.
    void padClick(int quadrant);
    void padMove(int quadrant);
    void timer1Tick();
    void timer2Tick();
    void effectsDone(int notifyCode);
    // Back to Idle; the caption, Timer2 and the effects player are left alone.
    void Retry();

    // The first sprite of the chosen character: 4k for character k.
    int CharacterNumber = 0;

    int RaceState() const { return raceState_; }
    int Meters() const { return meters_; }
    int CurQuadrant() const { return curQuadrant_; }
    int NextQuadrant() const { return nextQuadrant_; }
    int StartQuadrant() const { return startQuadrant_; }
    float ElapsedTime() const { return elapsedTime_; }
    static constexpr int TimeLimit = 60;
    float RunnerHome() const { return runnerHome_; }
    const Track& track() const { return track_; }

  private:
    void playCue(QLatin1StringView file, std::optional<bool> notify = std::nullopt);
    void startClock();

    Parts p_;
    Track track_;
    float runnerHome_;
    int raceState_ = Idle;
    int meters_ = 0;
    int curQuadrant_ = -1;
    int nextQuadrant_ = -1;
    int startQuadrant_ = 0;
    double startTime_ = 0;
    float elapsedTime_ = 0;
};

} // namespace pelgor
