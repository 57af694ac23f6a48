#pragma once

#include "race/raceengine.h"

#include <QString>

namespace pelgor::fakes {

// What the race last showed, for tests to read.
struct FakeView final : RaceView {
    QString caption = "Pelgor with Lumo!", distance = "0m", time = "0";
    bool runnerVisible = true;
    float runnerLeft = 240;
    int sprite = 0;
    void setCaption(const QString& c) override { caption = c; }
    void setDistanceText(const QString& t) override { distance = t; }
    void setTimeText(const QString& t) override { time = t; }
    void setRunnerVisible(bool v) override { runnerVisible = v; }
    void setRunnerLeft(float l) override { runnerLeft = l; }
    void showSprite(int i) override { sprite = i; }
};

// A timer that only remembers whether it is on; tests call the tick themselves.
struct FakeTimer final : RaceTimer {
    bool enabled = false;
    void setEnabled(bool e) override { enabled = e; }
    bool isEnabled() const override { return enabled; }
};

// A clock that reads whatever the test set.
struct FakeClock final : RaceClock {
    double now = 1000;
    double seconds() const override { return now; }
};

} // namespace pelgor::fakes
