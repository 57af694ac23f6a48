#pragma once

#include "records/datafileformat.h"
#include "records/datafolder.h"

#include <QLatin1StringView>
#include <QString>

#include <optional>

namespace pelgor {

// The score and settings file, kept in the application folder (or, for an
// installed copy or when no file can be made there, in the user's data folder:
// see dataFileFolder()). Its text is in datafileformat.h.
inline constexpr QLatin1StringView DataFileName{"Pelgor.dat"};

// A written file is about 300 bytes; a file far larger than that is not one.
inline constexpr qint64 MaxDataFileBytes = 64 * 1024;

// Folder + "Pelgor.dat"; the folder ends in '/'.
QString dataFilePath(const QString& folder);

// Writes the file so that it replaces the old one only once complete (see
// replaceFile()); on failure the old file is left as it was, `error` (when
// given) says why and the result is false.
bool saveDataFile(const QString& path, const DataFileValues& values, QString* error = nullptr);

// saveDataFile() for a file that other copies of the program may share: under a
// lock on the folder, the entries that the file on disk holds now (another copy
// may have saved since this one read it) are ranked into `values`' table first,
// as if they had been raced here, and copies that an interrupted save left
// behind are removed. The options are this copy's. A file on disk whose read
// does not complete (or that cannot be read) is kept as it was beside it
// before it is saved over (keepUnreadFile(); `kept` gets the copy's path when
// one was made); when no copy can be kept, it is left as it is and the save
// fails.
bool saveDataFileMerging(const QString& path, DataFileValues values, QString* error = nullptr,
                         QString* kept = nullptr);

// Removes the copies "Pelgor.dat.XXXXXX" that a save cut short left in `folder`
// (see removeStaleCopies()).
void removeStaleSaveCopies(const QString& folder);

// Reads the file at `path`; nothing when it is missing, is not a regular file
// (FIFOs and devices included), is larger than MaxDataFileBytes or cannot be read.
// A file whose read does not complete is kept as it was beside it
// (keepUnreadFile()), and `kept` gets the copy's path when one was made.
std::optional<DataFileRead> loadDataFile(const QString& path, QString* kept = nullptr);

} // namespace pelgor
