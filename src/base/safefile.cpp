#include "base/safefile.h"

#include <QFile>

#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pelgor {

namespace {

// Closes a file descriptor when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

} // namespace

RegularFile::RegularFile(const QString& path, qint64 maxBytes) {
    if (path.isEmpty() || maxBytes < 0)
        return;
    // Non-blocking, so that opening a FIFO with no writer returns at once; the
    // kind is then checked on what was really opened.
    Descriptor fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > maxBytes)
        return;
    fd_ = fd.release();
    size_ = status.st_size;
}

RegularFile::~RegularFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes) {
    const RegularFile file(path, maxBytes);
    if (!file.isOpen())
        return std::nullopt;

    // The size as it was, and one byte more to see a file that grew: made to
    // measure, where a resize would round a sound of 380 KB up to 512 KB.
    QByteArray bytes(static_cast<qsizetype>(file.size()) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.fd(), bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        done += got;
        if (done > maxBytes)
            return std::nullopt; // grew past the bound while being read
        if (done == bytes.size())
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, maxBytes + 1));
    }
    bytes.truncate(done);
    return bytes;
}

FolderLock::FolderLock(const QString& folder, int waitMs)
    : path_(QFile::encodeName(folder + u'/' + QLatin1StringView(LockFileName))) {
    for (int waited = 0;; waited += 10) {
        const Attempt attempt = tryLock();
        if (attempt != Attempt::Held || waited >= waitMs)
            return;
        QThread::msleep(10);
    }
}

FolderLock::Attempt FolderLock::tryLock() {
    // Only a regular file, or nothing, may stand at the lock's name; a FIFO or a
    // device is not even opened.
    struct stat there {};
    if (::lstat(path_.constData(), &there) == 0 && !S_ISREG(there.st_mode))
        return Attempt::Refused;
    Descriptor fd(::open(path_.constData(),
                         O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666));
    struct stat opened {};
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        return Attempt::Refused;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK || errno == EINTR ? Attempt::Held : Attempt::Refused;
    // The copy that held the lock before removes the file as it lets go: a lock
    // on a file no longer at the name locks nothing, so take it again.
    struct stat now {};
    if (::lstat(path_.constData(), &now) != 0 || now.st_dev != opened.st_dev ||
        now.st_ino != opened.st_ino)
        return Attempt::Held;
    fd_ = fd.release();
    return Attempt::Locked;
}

FolderLock::~FolderLock() {
    if (fd_ < 0)
        return;
    // Removed while still held, so that no other copy locks it after it is gone.
    ::unlink(path_.constData());
    ::close(fd_);
}

} // namespace pelgor
