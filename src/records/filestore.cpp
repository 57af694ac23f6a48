#include "records/filestore.h"

#include "base/nameshape.h"
#include "base/safefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelgor {

namespace {

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Makes a rename in `folder` durable. A folder that cannot be opened or synced
// (some file systems refuse) leaves the rename as the kernel keeps it.
void syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Whether `name` is that of a save of `fileName` in progress: the file's name, a
// dot and six ASCII letters or digits (QTemporaryFile's "XXXXXX").
bool isSaveCopyName(QStringView name, QStringView fileName) {
    return name.startsWith(fileName) && hasShape(name.sliced(fileName.size()), u".??????");
}

void removeStaleCopiesLocked(const QString& folder, const QString& fileName) {
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!isSaveCopyName(name, fileName))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat status {};
        if (::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == ::getuid())
            ::unlink(path.constData());
    }
}

// The names keepUnreadFile() gives the copies of `fileName`, after the moment's
// stamp: "", "-2", "-3", ...
constexpr int KeptCopyNames = 100;

QString keptCopyName(const QString& fileName, const QString& stamp, int number) {
    return fileName + QStringLiteral(".unread-") + stamp +
           (number > 1 ? u'-' + QString::number(number) : QString());
}

// Whether a copy kept earlier beside `path` holds `bytes` (or, without them, is
// the file `file` itself).
bool keptEarlier(const QString& path, const std::optional<QByteArray>& bytes,
                 const struct stat& file) {
    const QFileInfo info(path);
    const QDir dir = info.dir();
    const QString start = info.fileName() + QStringLiteral(".unread-");
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(start))
            continue;
        const QString copy = dir.filePath(name);
        struct stat status {};
        if (::lstat(QFile::encodeName(copy).constData(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        if (!bytes) {
            if (status.st_dev == file.st_dev && status.st_ino == file.st_ino)
                return true;
        } else if (status.st_size == bytes->size() &&
                   readRegularFile(copy, bytes->size()) == bytes) {
            return true;
        }
    }
    return false;
}

// Writes all of `bytes` to `fd`, directly, so that a short write (disk full,
// file size limit) is seen: 0, or the error.
int writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        done += written;
    }
    return 0;
}

// Writes `bytes` to a new file at `path`, with `mode`, and syncs it. Nothing is
// left at `path` when that fails; EEXIST when something is there already.
int writeNewFile(const QString& path, const QByteArray& bytes, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return errno;
    int failure = writeAll(fd, bytes);
    if (!failure && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0))
        failure = errno;
    ::close(fd);
    if (failure)
        ::unlink(name.constData());
    return failure;
}

} // namespace

bool keepUnreadFile(const QString& path, const std::optional<QByteArray>& bytes, QString* copy,
                    QString* error) {
    if (copy)
        copy->clear();
    struct stat file {};
    if (::lstat(QFile::encodeName(path).constData(), &file) != 0 || !S_ISREG(file.st_mode) ||
        file.st_size == 0 || (bytes && bytes->isEmpty()) || keptEarlier(path, bytes, file))
        return true;

    const QFileInfo info(path);
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hhmmss"));
    const mode_t mode = (file.st_mode & 0777) | S_IRUSR | S_IWUSR;
    int failure = EEXIST;
    for (int number = 1; number <= KeptCopyNames && failure == EEXIST; ++number) {
        const QString name = info.dir().filePath(keptCopyName(info.fileName(), stamp, number));
        if (bytes)
            failure = writeNewFile(name, *bytes, mode);
        else
            failure = ::link(QFile::encodeName(path).constData(),
                             QFile::encodeName(name).constData()) == 0
                          ? 0
                          : errno;
        if (!failure) {
            syncFolder(info.path());
            if (copy)
                *copy = name;
            return true;
        }
    }
    if (error)
        *error = QStringLiteral("It could not be read whole, and no copy of it could be kept "
                                "beside it (%1), so it was left as it is.")
                     .arg(systemError(failure));
    return false;
}

bool replaceFile(const QString& path, const QByteArray& bytes, QString* error) {
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QByteArray target = QFile::encodeName(path);

    // What is there now: nothing, a regular file or a link to be replaced.
    struct stat old {};
    const bool exists = ::lstat(target.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        return fail(systemError(errno));
    if (exists && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode))
        return fail(QStringLiteral("It is not a regular file."));

    // The new file is written beside the old one, then renamed over it: the old
    // file (or link) goes only once the new one is complete.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return fail(file.errorString());
    const int fd = file.handle();
    const mode_t mode = exists && S_ISREG(old.st_mode) ? ((old.st_mode & 07777) | S_IRUSR | S_IWUSR)
                                                       : (0666 & ~currentUmask());
    ::fchmod(fd, mode);

    if (const int failure = writeAll(fd, bytes))
        return fail(systemError(failure));
    if (::fsync(fd) != 0)
        return fail(systemError(errno));
    if (::rename(QFile::encodeName(file.fileName()).constData(), target.constData()) != 0)
        return fail(systemError(errno));
    file.setAutoRemove(false);
    syncFolder(QFileInfo(path).path());
    return true;
}

bool saveSharedFile(
    const QString& path, qint64 maxBytes,
    const std::function<std::optional<QByteArray>(const std::optional<QByteArray>& onDisk)>&
        compose,
    QString* error) {
    const QFileInfo info(path);
    const QString folder = info.path();
    // Another copy saving at this very moment is done within a few milliseconds;
    // without the lock (a folder that cannot be locked) the save goes ahead.
    const FolderLock lock(folder, 2000);
    if (lock.isLocked())
        removeStaleCopiesLocked(folder, info.fileName());
    const std::optional<QByteArray> bytes = compose(readRegularFile(path, maxBytes));
    return bytes && replaceFile(path, *bytes, error);
}

void removeStaleCopies(const QString& folder, const QString& fileName) {
    const FolderLock lock(folder, 0);
    if (lock.isLocked())
        removeStaleCopiesLocked(folder, fileName);
}

} // namespace pelgor
