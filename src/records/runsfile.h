#pragma once

#include "records/run.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <optional>
#include <vector>

namespace pelgor {

// The race's own record, "Pelgor.runs", kept beside the data file: the best and
// the last finished run metre by metre, the ghost switch and every finish. Plain
// text, a line per item, for example:
//
//   Pelgor runs 1
//   ghost on
//   best 2026-12-13 14:05:09 12.34 0.41 0.52 ... (the 100 metre times)
//   last 2026-12-13 14:06:01 13.5 0.44 0.58 ...
//   finish 2026-12-13 14:05:09 12.34 1 clockwise
//
// A finish line gives the result, the pad's size and the direction.
inline constexpr QLatin1StringView RunsFileName{"Pelgor.runs"};
inline constexpr QLatin1StringView RunsFileHeader{"Pelgor runs"};
inline constexpr int RunsFileVersion = 1;

// The finishes kept; the oldest go first.
inline constexpr int MaxFinishes = 1000;

// A full record is about 40 KB; a file far larger than that is not one.
inline constexpr qint64 MaxRunsFileBytes = 512 * 1024;

struct RunsFileValues {
    bool ghost = false;
    std::optional<Run> best;
    std::optional<Run> last;
    std::vector<Finish> finishes; // the oldest first

    bool operator==(const RunsFileValues&) const = default;
};

QByteArray writeRunsFile(const RunsFileValues& values);

// Reads a record's text. A foreign text (another first line, another version)
// gives an empty record; a line that is damaged (a run whose times do not rise
// or that has fewer than 100, a number that does not convert, a date that is not
// one) is dropped and the rest is kept; finishes past MaxFinishes drop the oldest.
RunsFileValues readRunsFile(const QByteArray& bytes);

// Takes what another copy of the program saved into `values`: the finishes that
// `values` does not hold yet (in the order of their dates, the newest
// MaxFinishes kept), the better of the two best runs and the later of the two
// last runs. The ghost switch stays `values`' own.
void mergeRuns(RunsFileValues& values, const RunsFileValues& other);

// Adds a finished run: a finish at the end of the list and, when the run is
// valid, the last run and the best run when its result beats the best's (or
// there is none).
void addRun(RunsFileValues& values, const Run& run, float padSize, Direction direction);

// Folder + "Pelgor.runs"; the folder ends in '/'.
QString runsFilePath(const QString& folder);

// Saves the record so that it replaces the old file only once complete, merged
// with what another copy saved there meanwhile (see saveSharedFile()).
bool saveRunsFileMerging(const QString& path, RunsFileValues values, QString* error = nullptr);

// Reads the record at `path`; an empty one when it is missing, not a regular
// file, larger than MaxRunsFileBytes, unreadable or foreign.
RunsFileValues loadRunsFile(const QString& path);

} // namespace pelgor
