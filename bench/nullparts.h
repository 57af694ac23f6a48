#pragma once
// Stand-ins for the parts a race drives, doing as little as possible, so that a
// benchmark measures the engine (or the window) and not its surroundings.

#include "base/dialogs.h"
#include "race/raceengine.h"
#include "sound/backgroundmusic.h"
#include "sound/mmcontrol.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

class NullView final : public pelgor::RaceView {
  public:
    void setCaption(const QString& c) override { caption = c; }
    void setDistanceText(const QString&) override {}
    void setTimeText(const QString&) override {}
    void setRunnerVisible(bool) override {}
    void setRunnerLeft(float) override {}
    void showSprite(int) override {}
    QString caption;
};

class FlagTimer final : public pelgor::RaceTimer {
  public:
    void setEnabled(bool e) override { enabled = e; }
    bool isEnabled() const override { return enabled; }
    bool enabled = false;
};

class FixedClock final : public pelgor::RaceClock {
  public:
    double seconds() const override { return now; }
    double now = 0;
};

class NullPlayer final : public pelgor::MMControl {
  public:
    void setDeviceType(const QString&) override {}
    void setFileName(const QString&) override {}
    void setNotify(bool) override {}
    void setFrom(int) override {}
    void setCommand(const QString&) override {}
};

// Message boxes that are never shown.
class NullDialogs final : public pelgor::Dialogs {
  public:
    Answer message(const QString&, Buttons, Icon, const QString&) override { return Answer::Ok; }
};

// The music on a player that plays nothing.
struct NullMusic {
    NullPlayer player;
    NullDialogs dialogs;
    pelgor::BackgroundMusic music;
    explicit NullMusic(pelgor::Program& program) : music(program, player, dialogs) {}
};

// The q-quantile (0..1) of a sorted sample, by the nearest rank.
inline double quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty())
        return 0;
    const auto rank = static_cast<size_t>(q * double(sorted.size() - 1) + 0.5);
    return sorted[std::min(rank, sorted.size() - 1)];
}

} // namespace bench
