#pragma once

#include "records/run.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <optional>
#include <vector>

namespace pelgor {

// The race's own record, "Pelgor.runs", kept beside the data file: the best run
// of each category (the pad's size, the direction and the input) and the last
// finished run, metre by metre, the ghost switch and every finish. Plain text,
// a line per item, for example:
//
//   Pelgor runs 2
//   ghost on
//   best 1 clockwise 2026-12-13 14:05:09 12.34 0.41 0.52 ... (the 100 metre times)
//   best 1 clockwise touch 2026-12-13 14:12:30 14.2 0.38 0.50 ...
//   best 2 anticlockwise 2026-12-13 14:20:44 15.1 0.47 0.61 ...
//   last 2 anticlockwise 2026-12-13 14:20:44 15.1 0.47 0.61 ...
//   finish 2026-12-13 14:05:09 12.34 1 clockwise
//   finish 2026-12-13 14:12:30 14.2 1 clockwise touch
//
// A finish line gives the result, the pad's size and the direction. A race by
// touch has the word "touch" after its direction; a race with the pointer has
// none, so that its lines are those the game wrote before races by touch, and
// a copy of the game from then reads them (it keeps a record with touch lines
// beside itself before it drops them, as any line it cannot read). The first
// version of the file kept one best run over every category, and its best and
// last lines had no category.
inline constexpr QLatin1StringView RunsFileName{"Pelgor.runs"};
inline constexpr QLatin1StringView RunsFileHeader{"Pelgor runs"};
inline constexpr int RunsFileVersion = 2;

// The finishes kept; the oldest go first.
inline constexpr int MaxFinishes = 1000;

// A full record is about 40 KB, and 4 KB more for each category's best run; a
// file far larger than that is not one.
inline constexpr qint64 MaxRunsFileBytes = 512 * 1024;

// A run and the category it was run in.
struct CategoryRun {
    Category category;
    Run run;

    bool operator==(const CategoryRun&) const = default;
};

struct RunsFileValues {
    bool ghost = false;
    std::vector<CategoryRun> best; // one per category that has a run, in the categories' order
    std::optional<CategoryRun> last;
    std::vector<Finish> finishes; // the oldest first
    // The file was written by a later version of the game: nothing of it was
    // read, and it is never saved over.
    bool laterVersion = false;

    bool operator==(const RunsFileValues&) const = default;
};

// The text without the UTF-8 byte-order mark that some editors write in front.
QByteArrayView withoutByteOrderMark(QByteArrayView text);

// The version N of a file's first line "<header> N" (N a whole number from 1
// on, with no leading 0); nothing when the line is not such a line.
std::optional<int> headerVersion(QByteArrayView line, QLatin1StringView header);

// A category as a record's lines give it, "size direction" and for a race by
// touch "size direction touch", and a run,
// "date time result t1 ... t100"; and the same read back as words, nothing
// when the text is not such words (and `problem`, when given, says what is
// wrong, in words that fit into a sentence). Whether they are a race this game
// could have recorded is for raceProblem().
QByteArray categoryWords(const Category& category);
QByteArray runWords(const Run& run);
std::optional<Category> readCategoryWords(QByteArrayView text, QString* problem = nullptr);
std::optional<Run> readRunWords(QByteArrayView text, QString* problem = nullptr);

// The results of every finish of `category` in the record, the oldest first.
std::vector<float> resultsOf(const RunsFileValues& values, const Category& category);

// The best run of `category`; null when it has none.
const Run* bestRunOf(const RunsFileValues& values, const Category& category);

QByteArray writeRunsFile(const RunsFileValues& values);

// Reads a record's text (a byte-order mark in front is passed over). A foreign
// text (another first line) gives an empty record, and so does one of a later
// version, marked as such. In a record of the first version, the best and the
// last run each go to the category of the finish run at the same date and
// time, and are dropped when there is none. A line that is damaged (fewer than
// 100 times, a number that does not convert) or that is no race this game could
// have recorded (raceProblem(): times that fall, a result the clock could not
// give, a pad size the game does not have, a date that is not one) is dropped
// and the rest is kept; finishes past MaxFinishes drop the oldest.
// `whole`, when given, says whether every line went into the record: none was
// dropped, unknown, foreign or replaced by a later line of its kind (empty
// lines and an empty text are whole; a later version's text is not).
RunsFileValues readRunsFile(const QByteArray& bytes, bool* whole = nullptr);

// Takes what another copy of the program saved into `values`: the finishes that
// `values` does not hold yet (in the order of their dates, the newest
// MaxFinishes kept), the better best run of each category and the later of the
// two last runs. The ghost switch stays `values`' own.
void mergeRuns(RunsFileValues& values, const RunsFileValues& other);

// Whether a race was run on the pad it was begun on: the pad's size and
// direction at its click kept to its finish, or changed on the way (the menus
// work while a race runs).
enum class RacePad { Kept, Changed };

// Adds a finished run of the category it was begun on (its pad's size and
// direction, and its input, at the click that started it): a finish at the end
// of the list and, when the run is a race this game could have recorded
// (raceProblem()) and its pad was kept, the last run and its category's best
// run when its result beats that best (or there is none). A race whose pad was
// changed is nobody's run: it is only a finish. A finish that is none (a pad
// size the Option menu does not offer, which a data file may give, or a result
// the clock could not give) is not added at all.
void addRun(RunsFileValues& values, const Run& run, const Category& category,
            RacePad pad = RacePad::Kept);

// The same for a race with the pointer on the pad of `padSize` and `direction`.
inline void addRun(RunsFileValues& values, const Run& run, float padSize, Direction direction,
                   RacePad pad = RacePad::Kept) {
    addRun(values, run, Category{padSize, direction}, pad);
}

// Folder + "Pelgor.runs"; the folder ends in '/'.
QString runsFilePath(const QString& folder);

// Saves the record so that it replaces the old file only once complete, merged
// with what another copy saved there meanwhile (see saveSharedFile()). A file
// of a later version is left as it is, and the save fails saying so. A file
// that cannot be read whole is kept as it was beside it first (keepUnreadFile();
// `kept` gets the copy's path when one was made), and what can be read of it
// is merged; when no copy can be kept, it is left as it is and the save fails.
bool saveRunsFileMerging(const QString& path, RunsFileValues values, QString* error = nullptr,
                         QString* kept = nullptr);

// Reads the record at `path`; an empty one when it is missing, not a regular
// file, larger than MaxRunsFileBytes, unreadable or foreign. A file read but
// not whole (and not of a later version, which is never saved over) is kept as
// it was beside it before anything of it is dropped (keepUnreadFile()), and
// `kept` gets the copy's path when one was made.
RunsFileValues loadRunsFile(const QString& path, QString* kept = nullptr);

} // namespace pelgor
