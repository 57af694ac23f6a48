#pragma once

#include "records/run.h"

#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace pelgor {

// What the Last Race window shows.
struct LastRaceData {
    Run last;                   // the last finished run (valid)
    std::optional<Run> best;    // the best finished run (smallest result), may equal last
    std::vector<float> results; // every recorded finish's result, oldest first
};

// The window lives in a module of its own in the application folder, so that the
// game neither links nor loads Qt Charts until the window is first opened. It
// sits in a folder of its own there: a shared object directly in an installed
// folder under /usr/lib would have the Debian package run ldconfig.
inline constexpr char LastRaceModuleFile[] = "modules/libpelgor_lastrace.so";
// Its entry point: shows the window modally over `owner` until the player
// closes it. It refuses (returns false) data of another interface version or
// without a valid last run.
inline constexpr char LastRaceEntryName[] = "pelgor_show_last_race";
inline constexpr int LastRaceInterface = 1;
using LastRaceEntry = bool (*)(int version, QWidget* owner, const LastRaceData* data);

// Shows the Last Race window modally over `owner` (the main window) until the
// player closes it. The module is loaded from `folder` (the application folder
// by default) on first use. False when it cannot be loaded or refuses the data:
// the caller tells the player.
bool showLastRace(QWidget* owner, const LastRaceData& data, const QString& folder = {});

// Why the last showLastRace failed (the loader's error), empty after a success.
QString lastRaceError();

} // namespace pelgor
