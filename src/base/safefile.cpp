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

FolderLock::FolderLock(const QString& folder, int waitMs) {
    fd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    for (int waited = 0;; waited += 10) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            locked_ = true;
            return;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= waitMs)
            return;
        QThread::msleep(10);
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0)
        ::close(fd_); // lets go of the lock
}

} // namespace pelgor
