/*
 * Puts Qt's timer and elapsed-time clock behind the two interfaces the race engine works with;
 * ticks do not pass through RaceTimer, so they have to be taken from the QTimer that timer() hands
 * out.
 */
#pragma once

#include "race/raceengine.h"

#include <QElapsedTimer>
#include <QTimer>

namespace pelgor {

// A QTimer behind the race's timer interface.
class QtRaceTimer final : public RaceTimer {
  public:
    QtRaceTimer(int intervalMs, Qt::TimerType type) {
        timer_.setInterval(intervalMs);
        timer_.setTimerType(type);
    }
    void setEnabled(bool enabled) override {
        // A running timer is left alone, because QTimer::start() would begin the interval again
        // and delay the next tick.
        if (enabled && !timer_.isActive())
            timer_.start();
        else if (!enabled)
            timer_.stop();
    }
    bool isEnabled() const override { return timer_.isActive(); }
    QTimer& timer() { return timer_; }

  private:
    QTimer timer_;
};

// The monotonic clock of the race.
class SteadyClock final : public RaceClock {
  public:
    SteadyClock() { timer_.start(); }
    double seconds() const override { return timer_.nsecsElapsed() / 1e9; }

  private:
    QElapsedTimer timer_;
};

} // namespace pelgor
