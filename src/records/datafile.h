#pragma once

#include "base/options.h"
#include "records/highscore.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <array>
#include <optional>

namespace pelgor {

// The score and settings file, kept in the application folder (or, for an
// installed copy or when no file can be made there, in the user's data folder:
// see dataFileFolder()).
inline constexpr QLatin1StringView DataFileName{"Pelgor.dat"};

// The first line of the file, and the one the earlier edition wrote (read the same way).
inline constexpr QLatin1StringView DataFileHeader{"Brantic Lumo! Score/Config"};
inline constexpr QLatin1StringView EarlierDataFileHeader{"Brantic Score/Config"};

// A written file is about 300 bytes; a file far larger than that is not one.
inline constexpr qint64 MaxDataFileBytes = 64 * 1024;

// The longest date or time-of-day text a file may hold ("MM-dd-yyyy" and
// "hh:mm:ss" take 10 and 8); a longer one fails its conversion.
inline constexpr qsizetype MaxDateTimeLength = 64;

// The character numbers a file may name; anything else reads as 0.
inline constexpr std::array<int, 6> CharacterNumbers{0, 4, 8, 12, 16, 20};

// Everything the file stores: the options whole, and the table.
struct DataFileValues {
    Options options;
    HighScoreTable table;

    bool operator==(const DataFileValues&) const = default;
};

// What reading a file produced. The values come in file order; reading stops at
// the first one that is missing or does not convert, so every value before it is
// set and it and all after it are not. The caller applies the set ones in order.
struct DataFileRead {
    enum class Outcome {
        Complete,      // all values read
        UnknownHeader, // the first line is neither header; nothing else was read
        Failed,        // the file ended early or a value did not convert
    };
    struct Entry {
        std::optional<float> time;
        std::optional<QString> date;
        std::optional<QString> timeOfDay;
        bool operator==(const Entry&) const = default;
    };

    Outcome outcome = Outcome::Failed;
    std::optional<bool> clockwise;
    std::optional<float> msSize;
    std::array<Entry, HighScoreTable::Size> entries; // entries[0] is entry 1
    std::optional<int> characterNumber;
    std::optional<bool> audioSwitch;

    // Copies every value that was read over `values`, leaving the others alone.
    void applyTo(DataFileValues& values) const;

    bool operator==(const DataFileRead&) const = default;
};

// The file text: 14 lines, each ending in CR LF.
QByteArray writeDataFile(const DataFileValues& values);

// Reads a file text. Never fails on malformed input other than by its outcome.
DataFileRead readDataFile(const QByteArray& bytes);

// Folder + "Pelgor.dat"; the folder ends in '/'.
QString dataFilePath(const QString& folder);

// Whether a new file can be made in `folder`: it must be an existing folder the
// program may write to, and a trial file must really be created there (the
// permission bits do not tell for the super-user, nor on a read-only mount).
bool folderTakesNewFiles(const QString& folder);

// The file the install rules put in an installed application folder. Its
// presence alone tells an installed copy from the build folder or a portable copy.
inline constexpr QLatin1StringView InstalledMarkName{"installed-copy"};

// Whether the application folder `appDir` (ending in '/') is an installed copy.
bool isInstalledCopy(const QString& appDir);

// The folder the data file is kept in, ending in '/'. It is the application
// folder `appDir` when a new file can be made there (the build folder, a portable
// copy). An installed copy never keeps it there, even when the folder is
// writable (as for the super-user): the file goes to `userDataFolder` instead,
// which is created when missing, as it does when the folder takes no new files.
// An `appDir` that is not a folder at all is kept, so that saving fails and says so.
QString dataFileFolder(const QString& appDir, const QString& userDataFolder);

// The same with the user's data folder of this program, userDataLocation().
QString dataFileFolder(const QString& appDir);

// The user's data folder of this program (QStandardPaths::AppDataLocation, e.g.
// ~/.local/share/Pelgor); a relative XDG_DATA_HOME is ignored.
QString userDataLocation();

// Writes the file so that it replaces the old one only once complete; on failure
// the old file is left as it was, `error` (when given) says why and the result is false.
// Only a regular file is replaced: a symbolic link in its place is replaced by the
// new file itself (what it pointed to stays untouched), and anything else (a
// folder, a FIFO, a device) is refused.
bool saveDataFile(const QString& path, const DataFileValues& values, QString* error = nullptr);

// saveDataFile() for a file that other copies of the program may share: under a
// lock on the folder, the entries that the file on disk holds now (another copy
// may have saved since this one read it) are ranked into `values`' table first,
// as if they had been raced here, and copies that an interrupted save left
// behind are removed. The options are this copy's.
bool saveDataFileMerging(const QString& path, DataFileValues values, QString* error = nullptr);

// Removes the copies "Pelgor.dat.XXXXXX" that a save cut short (the program was
// killed while writing) left in `folder`: our own regular files only, and only
// while no other copy of the program is saving there.
void removeStaleSaveCopies(const QString& folder);

// Reads the file at `path`; nothing when it is missing, is not a regular file
// (FIFOs and devices included), is larger than MaxDataFileBytes or cannot be read.
std::optional<DataFileRead> loadDataFile(const QString& path);

} // namespace pelgor
