#pragma once

#include "race/qtracetimer.h"
#include "race/raceengine.h"

#include <QObject>
#include <QString>

#include <vector>

namespace pelgor {

class BackgroundMusic;
class MMControl;
struct Program;

// The race as the program runs it, outside any window: the engine with its
// clock and both timers (`Timer1`, the race clock; `Timer2`, the silent start
// delay), and the ghost, the one place that says whether the player wants it
// and which run it runs. What the race shows is reported by its signals, for
// a window to show; what drives it comes in through `engine()` (the pad's
// entries and clicks, the effects player's reports) and the commands here.
class RaceSession final : public QObject, private RaceView {
    Q_OBJECT
  public:
    // The effects player and the music are owned by the caller and outlive the race.
    RaceSession(const Program& program, MMControl& effects, BackgroundMusic& music,
                QObject* parent = nullptr);
    ~RaceSession() override;

    RaceEngine& engine() { return engine_; }
    QtRaceTimer& Timer1() { return timer1_; }

    // The read-outs' texts as last reported.
    const QString& distanceText() const { return distanceText_; }
    const QString& timeText() const { return timeText_; }

    // The ghost: whether the player wants it, and the run it runs (the time
    // each of its metres was counted; none shows no ghost), a run from a file
    // or the player's own.
    void setGhostWanted(bool wanted);
    void setGhostRun(const std::vector<float>& metreTimes, bool fromFile);
    bool ghostWanted() const { return ghostWanted_; }
    bool ghostFromFile() const { return ghostFromFile_; }
    const std::vector<float>& ghostRun() const { return ghostRun_; }

  signals:
    // What the race shows.
    void captionChanged(const QString& caption);
    void distanceTextChanged(const QString& text);
    void timeTextChanged(const QString& text);
    void runnerVisibleChanged(bool visible);
    void runnerLeftChanged(float twips);
    void spriteShown(int index); // 0..23
    // The ghost stands where its run had got to: `metres` of 100.
    void ghostMoved(int metres);
    // The ghost is off the track: not wanted, no run, or the race is back at
    // the start line.
    void ghostHidden();
    // Whether the ghost is wanted and its run comes from a file, as the menu
    // shows them.
    void ghostChanged(bool wanted, bool fromFile);

  private:
    // RaceView
    void setCaption(const QString& caption) override;
    void setDistanceText(const QString& text) override;
    void setTimeText(const QString& text) override;
    void setRunnerVisible(bool visible) override;
    void setRunnerLeft(float twips) override;
    void showSprite(int index) override;

    // The ghost where the run had got to `elapsed` seconds after GO.
    void moveGhost(float elapsed);

    QtRaceTimer timer1_{RaceTickMs, Qt::PreciseTimer};
    QtRaceTimer timer2_{1000, Qt::CoarseTimer};
    SteadyClock clock_;
    QString distanceText_ = QStringLiteral("0m");
    QString timeText_ = QStringLiteral("0");
    RaceEngine engine_;
    bool ghostWanted_ = false;
    bool ghostFromFile_ = false;
    std::vector<float> ghostRun_;
};

} // namespace pelgor
