#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <utility>

namespace pelgor {

namespace mixer {
class Sound;
}

// Which file stood at a path when it was read: its device and inode, its
// size and its times of change. Another file put in its place, or the file
// written to since, has another identity.
struct FileIdentity {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    // The file at `path` now (through a link, the file it points to).
    static FileIdentity of(const QString& path);
    bool operator==(const FileIdentity&) const = default;
};

// A cue file read and decoded: the file it was, and its samples at the
// mixer's format, or none when it is no cue (missing, not a regular file, too
// large, no WAV file SDL reads).
struct DecodedCue {
    FileIdentity file;
    std::shared_ptr<const mixer::Sound> sound;
};

// The largest cue file read; anything larger is not one of the program's
// sounds and stays silent, as does anything but a regular file.
inline constexpr qint64 MaxCueBytes = 64 * 1024 * 1024;

// Reads and decodes the cue file at `path`, bounded and only from a regular
// file. Needs SDL loaded (sdllibrary.h); runs on any thread.
DecodedCue decodeCue(const QString& path);

// The cues decoded for one audio output, shared by its players and keyed by
// the path a player opens: each file is read and decoded once, at the first
// Open that names it or ahead, on the output's opening thread. An Open of a
// path held here touches no file. Whether a file has changed is asked only
// when the output opens its device again (after it was closed for idleness
// or lost), on the opening thread: a file whose identity is another by then
// is read again, so a cue changed on disk is heard from the next race after a
// pause. Players' thread only.
class SoundCache {
  public:
    // Whether `path` has been decoded, into a sound or into none.
    bool holds(const QString& path) const { return cues_.contains(path); }
    // Its sound; null when none is held.
    std::shared_ptr<const mixer::Sound> sound(const QString& path) const;
    // Holds `cue` for `path`; returns the sound it replaces, if any.
    std::shared_ptr<const mixer::Sound> put(const QString& path, DecodedCue cue);
    // Every path held, with the file it was decoded from.
    QList<std::pair<QString, FileIdentity>> files() const;
    void clear() { cues_.clear(); }

  private:
    QHash<QString, DecodedCue> cues_;
};

// Of `files`, those whose file is not the one decoded any more, decoded
// again; and `ahead`, the paths not held yet, decoded for the first time.
// Runs on the opening thread.
QList<std::pair<QString, DecodedCue>>
decodeChangedAndNew(const QList<std::pair<QString, FileIdentity>>& files, const QStringList& ahead);

} // namespace pelgor
