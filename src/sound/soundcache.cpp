/*
 * Turns cue files into mixer sounds and remembers, by path, which file each came from. decodeCue
 * pairs a sound with a FileIdentity, and put stores the pair. files copies out the paths and
 * identities, which decodeChangedAndNew compares with the disk without touching the cache; its
 * results reach the cache only through put.
 */
#include "sound/soundcache.h"

#include "base/safefile.h"
#include "sound/mixer.h"

#include <QFile>
#include <QStringList>

#include <sys/stat.h>

namespace pelgor {

namespace {

FileIdentity identityOf(const struct stat& status) {
    FileIdentity identity;
    identity.exists = true;
    identity.device = quint64(status.st_dev);
    identity.inode = quint64(status.st_ino);
    identity.size = qint64(status.st_size);
    // Seconds and nanoseconds join in one count: 2 s and 5 ns give 2000000005, so writes within
    // the same second can still differ.
    identity.modifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    identity.changedNs = qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
    return identity;
}

} // namespace

FileIdentity FileIdentity::of(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return identityOf(status);
}

DecodedCue decodeCue(const QString& path) {
    DecodedCue cue;
    const RegularFile file(path, MaxCueBytes);
    if (!file.isOpen()) {
        // Remembered as it is, so that only another file there is read.
        cue.file = FileIdentity::of(path);
        return cue;
    }
    // Asked of the open descriptor, not the path, so the identity belongs to the file decoded
    // below even if another replaces it meanwhile.
    struct stat status {};
    if (::fstat(file.fd(), &status) == 0)
        cue.file = identityOf(status);
    cue.sound = mixer::decodeWav(file.fd(), file.size(), MaxCueBytes);
    return cue;
}

std::shared_ptr<const mixer::Sound> SoundCache::sound(const QString& path) const {
    const auto found = cues_.constFind(path);
    return found != cues_.constEnd() ? found->sound : nullptr;
}

std::shared_ptr<const mixer::Sound> SoundCache::put(const QString& path, DecodedCue cue) {
    // A new path gets an empty entry here, so null is returned for it.
    DecodedCue& held = cues_[path];
    // Moved out before the overwrite, so the caller decides when the old sound is let go.
    std::shared_ptr<const mixer::Sound> replaced = std::move(held.sound);
    held = std::move(cue);
    return replaced;
}

QList<std::pair<QString, FileIdentity>> SoundCache::files() const {
    QList<std::pair<QString, FileIdentity>> files;
    for (auto cue = cues_.constBegin(); cue != cues_.constEnd(); ++cue)
        files.append({cue.key(), cue->file});
    return files;
}

QList<std::pair<QString, DecodedCue>>
decodeChangedAndNew(const QList<std::pair<QString, FileIdentity>>& files,
                    const QStringList& ahead) {
    QList<std::pair<QString, DecodedCue>> decoded;
    QStringList held;
    for (const auto& [path, identity] : files) {
        held.append(path);
        // A path missing both then and now compares equal and is not tried again.
        if (FileIdentity::of(path) != identity)
            decoded.append({path, decodeCue(path)});
    }
    for (const QString& path : ahead) {
        if (!held.contains(path)) {
            // Noted at once, so a path listed twice in `ahead` is decoded once.
            held.append(path);
            decoded.append({path, decodeCue(path)});
        }
    }
    return decoded;
}

} // namespace pelgor
