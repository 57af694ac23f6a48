#pragma once

#include "records/run.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <optional>

namespace pelgor {

// A best run shared as a file of its own, "*.pelgor-run", for another copy of the
// game to race as its ghost. Plain text, a line per item:
//
//   Pelgor run 1
//   name Lumo's fastest
//   category 1 clockwise
//   run 2026-12-13 14:05:09 12.34 0.41 0.52 ... (the 100 metre times)
//
// The name is the player's own, in UTF-8, and may be empty. A run by touch has
// "touch" after its category's direction ("category 1 clockwise touch"), in a
// file of the second version, which a copy of the game from before races by
// touch refuses as a later version's; a run with the pointer is written as
// every run was before, in a file of the first version, which that copy
// reads. A byte-order mark in front and CR LF line ends, which some editors
// write, are read too.
struct SharedRun {
    QString name;
    Category category;
    Run run;

    bool operator==(const SharedRun&) const = default;
};

inline constexpr QLatin1StringView SharedRunSuffix{".pelgor-run"};
inline constexpr QLatin1StringView SharedRunHeader{"Pelgor run"};
// The latest version read and written; a run with the pointer is written as
// the first.
inline constexpr int SharedRunVersion = 2;
// A run file is about 1 KB; one far larger is not one.
inline constexpr qint64 MaxSharedRunBytes = 16 * 1024;
// The longest name kept, in characters (Unicode code points).
inline constexpr int MaxSharedRunName = 40;

// The name as a file keeps it: on one line (control characters and line
// breaks become spaces), without spaces at its ends, at most MaxSharedRunName
// characters.
QString sharedRunName(const QString& typed);

// The file's text; its name as sharedRunName() has it, without bidirectional
// controls (shownText()), as every window shows it.
QByteArray writeSharedRun(const SharedRun& shared);

// What reading a run file gave: the run, or what is wrong with the file, for
// the player: one sentence, naming the line where it is on one ("On line 4,
// metre 12 is counted before metre 11."). A file is read only when it is a run
// this game could have recorded (raceProblem()).
struct SharedRunRead {
    std::optional<SharedRun> run;
    QString problem;
};

SharedRunRead readSharedRun(const QByteArray& bytes);

// Reads the run file at `path`: a regular file (a link is followed) of at most
// MaxSharedRunBytes; anything else is a problem, said without waiting on it.
SharedRunRead loadSharedRun(const QString& path);

// Writes the run file at `path`, replacing what was there only once complete.
bool saveSharedRun(const QString& path, const SharedRun& shared, QString* error = nullptr);

} // namespace pelgor
