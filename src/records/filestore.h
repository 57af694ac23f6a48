#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace pelgor {

// Keeping a small file that several copies of the program may share: each is
// replaced whole, never left half-written, and saved under a lock on its folder
// so that what another copy saved meanwhile can be taken in.

// Writes `bytes` so that they replace the file at `path` only once complete, and
// syncs the folder after the rename, so that the new file is the one a power cut
// right afterwards leaves. On failure the old file is left as it was, `error`
// (when given) says why and the result is false. Only a regular file is
// replaced: a symbolic link in its place is replaced by the new file itself
// (what it pointed to stays untouched), and anything else (a folder, a FIFO, a
// device) is refused. The new file keeps the old one's permissions, always
// readable and writable by its owner.
bool replaceFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Saves the shared file at `path`: under the folder's lock, the copies that an
// interrupted save left behind are removed, the file on disk is read as it is
// now (nothing when it is missing, not a regular file or larger than
// `maxBytes`), `compose` makes the new contents from that, and replaceFile()
// writes them. A folder that cannot be locked within a moment does not stop the
// save. When `compose` gives nothing, the file is left as it is and the save
// fails with the reason `compose` put in `error`.
bool saveSharedFile(
    const QString& path, qint64 maxBytes,
    const std::function<std::optional<QByteArray>(const std::optional<QByteArray>& onDisk)>&
        compose,
    QString* error = nullptr);

// Keeps the file at `path` as it is now, beside it, because the program could
// not read it whole and is about to hold or save less than it holds: a new file
// "<file name>.unread-<yyyy-MM-dd-hhmmss>" (with "-2", "-3", ... added while that
// name is taken; an earlier file is never replaced), written and synced before
// this returns. `bytes` are the file's contents as read; without them (it could
// not be read: too large, no permission) the copy is a second link to the very
// file, which the save that follows leaves as its only name. Nothing is made
// for what is not a regular file (a link is replaced by a save, and what it
// points to stays), for an empty file, or when an earlier copy holds the same
// contents (or is the same file). `copy` gets the path of the copy made, and
// is left empty when none was needed. False when no copy could be made, with
// `error` saying so (and why) to the player of a file the caller then leaves
// as it is.
bool keepUnreadFile(const QString& path, const std::optional<QByteArray>& bytes, QString* copy,
                    QString* error = nullptr);

// Removes the copies "<fileName>.XXXXXX" that a save cut short (the program was
// killed while writing) left in `folder`: our own regular files only, and only
// while no other copy of the program is saving there.
void removeStaleCopies(const QString& folder, const QString& fileName);

} // namespace pelgor
