#pragma once

#include "records/run.h"
#include "records/runsfile.h"
#include "records/sharedrun.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace pelgor {

// What the Last Race window shows: the last run against the best of its
// category, and the finishes of that category.
struct LastRaceData {
    Run last;                   // the last finished run (valid)
    QString category;           // the last run's category, as categoryText() has it
    std::optional<Run> best;    // the category's best run (smallest result), may equal last
    std::vector<float> results; // the result of each recorded finish of the category, oldest first
    // Set when `best` is a run from a file raced as the ghost: its name and
    // category, as the window shows them.
    QString comparedWith{};
};

// What the window shows of `record`: its last run against the best run of the
// last run's own category (its pad's size, its direction and its input), or
// against `fileGhost` while a run from a file is the ghost, named with its
// category; and that category's finishes. Nothing without a last run.
std::optional<LastRaceData> lastRaceData(const RunsFileValues& record, const SharedRun* fileGhost);

// The window lives in a module of its own in the application folder, so that the
// game neither links nor loads Qt Charts until the window is first opened. It
// sits in a folder of its own there: a shared object directly in an installed
// folder under /usr/lib would have the Debian package run ldconfig.
inline constexpr char LastRaceModuleFile[] = "modules/libpelgor_lastrace.so";
// Its entry point: shows the window modally over `owner` until the player
// closes it. It refuses (returns false) data of another interface version or
// without a valid last run.
inline constexpr char LastRaceEntryName[] = "pelgor_show_last_race";
inline constexpr int LastRaceInterface = 2;
using LastRaceEntry = bool (*)(int version, QWidget* owner, const LastRaceData* data);

// The Last Race window as the executable holds it: the module is loaded from
// `folder` (the application folder by default) at the first request and kept
// for the rest of the run. A module that cannot be loaded, or that refuses the
// data, is reported through error(), as the help's loader reports its own.
class LastRaceLoader : public QObject {
    Q_OBJECT
  public:
    explicit LastRaceLoader(const QString& folder = {});

    // Shows the window modally over `owner` (the main window) until the player
    // closes it; false when it cannot be shown, which error() has told.
    bool show(QWidget* owner, const LastRaceData& data);

  signals:
    // A message for the player: the window cannot be shown, and why. Lines are
    // broken with CR.
    void error(const QString& text);

  private:
    QString folder_;
};

} // namespace pelgor
