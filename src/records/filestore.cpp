#include "records/filestore.h"

#include "base/nameshape.h"
#include "base/safefile.h"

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

} // namespace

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

    // Written directly, so that a short write (disk full, file size limit) is seen.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail(systemError(written < 0 ? errno : ENOSPC));
        done += written;
    }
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
