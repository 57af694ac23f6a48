/*
 * Loads and saves the data file through the shared file helpers. A merging save reads what is on
 * disk, ranks its entries into the values to be written and writes the result. Both loading and
 * merging have a file that does not read completely set aside with keepUnreadFile.
 */
#include "records/datafile.h"

#include "base/safefile.h"
#include "records/filestore.h"

namespace pelgor {

namespace {

// Ranks the entries that `other` holds and `table` does not into `table`.
void mergeEntries(HighScoreTable& table, const DataFileRead& other) {
    for (const DataFileRead::Entry& read : other.entries) {
        // The first entry with a missing part ends the merge; those before it stay merged.
        if (!read.time || !read.date || !read.timeOfDay)
            break;
        const HighScoreEntry entry{*read.time, *read.date, *read.timeOfDay};
        if (entry.isEmpty())
            continue;
        bool known = false;
        // Places count from 1. An entry equal in time, date and time of day is already there and
        // would otherwise be ranked twice.
        for (int k = 1; k <= HighScoreTable::Size; ++k)
            known = known || table.entry(k) == entry;
        if (!known)
            table.enter(entry);
    }
}

} // namespace

QString dataFilePath(const QString& folder) {
    return folder + DataFileName;
}

bool saveDataFile(const QString& path, const DataFileValues& values, QString* error) {
    return replaceFile(path, writeDataFile(values), error);
}

bool saveDataFileMerging(const QString& path, DataFileValues values, QString* error,
                         QString* kept) {
    return saveSharedFile(
        path, MaxDataFileBytes,
        [&](const std::optional<QByteArray>& onDisk) -> std::optional<QByteArray> {
            const std::optional<DataFileRead> read =
                onDisk ? std::optional(readDataFile(*onDisk)) : std::nullopt;
            // When the copy cannot be kept, no new contents are handed back to saveSharedFile.
            if ((!read || read->outcome != DataFileRead::Outcome::Complete) &&
                !keepUnreadFile(path, onDisk, kept, error))
                return std::nullopt;
            // Entries from an incomplete read are merged as well, as far as they go.
            if (read)
                mergeEntries(values.table, *read);
            return writeDataFile(values);
        },
        error);
}

void removeStaleSaveCopies(const QString& folder) {
    removeStaleCopies(folder, DataFileName);
}

std::optional<DataFileRead> loadDataFile(const QString& path, QString* kept) {
    const std::optional<QByteArray> bytes = readRegularFile(path, MaxDataFileBytes);
    if (!bytes)
        return std::nullopt;
    DataFileRead read = readDataFile(*bytes);
    // A copy that cannot be made now is tried again at the save, which says so.
    if (read.outcome != DataFileRead::Outcome::Complete)
        keepUnreadFile(path, bytes, kept);
    // An incomplete read is returned too, so the caller has to look at its outcome.
    return read;
}

} // namespace pelgor
