#pragma once

#include "records/runsfile.h"
#include "records/savefailure.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pelgor {

// The race's own record as the game keeps it while it runs: read from
// "Pelgor.runs" at start-up, a run added at each finish, saved on leaving.
class RaceRecord {
  public:
    // `now` dates the runs (the system clock when empty).
    explicit RaceRecord(std::function<QDateTime()> now = {});

    const RunsFileValues& values() const { return values_; }

    // Reads the record at `path`: whatever is not a readable record of this
    // program's leaves the record empty. A file not read whole is kept beside
    // it first (see loadRunsFile()).
    void load(const QString& path);

    // Writes the record to `path`, merged with what another copy saved there
    // (a file there that cannot be read whole is kept beside it first).
    // Returns what went wrong, for the box that names every file that could
    // not be saved; nothing when the record was written.
    std::optional<SaveFailure> save(const QString& path);

    // The copies kept by load() and save() since the last call, for the box
    // that tells the player where they are.
    std::vector<KeptCopy> takeKeptCopies() { return std::exchange(kept_, {}); }

    // A finished race: its result, the time each metre was counted, the
    // category it was begun on (the pad's size and direction, and the input,
    // at the click that started it), and whether that pad was kept to the
    // finish; one whose pad was changed is only a finish of the category it
    // was begun on (addRun()).
    void addFinish(float result, const std::vector<float>& metreTimes, const Category& category,
                   RacePad pad = RacePad::Kept);
    // The same for a race with the pointer.
    void addFinish(float result, const std::vector<float>& metreTimes, float padSize,
                   Direction direction, RacePad pad = RacePad::Kept) {
        addFinish(result, metreTimes, Category{padSize, direction}, pad);
    }

    bool ghost() const { return values_.ghost; }
    void setGhost(bool on) { values_.ghost = on; }

    // The results of every recorded finish of `category`, the oldest first.
    std::vector<float> results(const Category& category) const;

  private:
    std::function<QDateTime()> now_;
    RunsFileValues values_;
    std::vector<KeptCopy> kept_;
};

} // namespace pelgor
