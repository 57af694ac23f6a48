#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pelgor {

// Reads the whole of the file at `path` when it is a regular file (a symbolic
// link is followed) of at most `maxBytes` bytes. Anything else gives nothing,
// and quickly: a FIFO, a device, a folder, a file that grows past the bound
// while it is read, one that cannot be opened or read. Never blocks on a FIFO
// or a device, and never reads more than `maxBytes` + 1 bytes.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes);

// The file at `path` opened for reading when it is, as readRegularFile asks, a
// regular file (a symbolic link is followed) of at most `maxBytes` bytes; not
// open for anything else. Closed when the object goes. For a reader that takes
// the file as it needs it, rather than whole into memory first.
class RegularFile {
  public:
    RegularFile(const QString& path, qint64 maxBytes);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The size it had when it was opened.
    qint64 size() const { return size_; }

  private:
    int fd_ = -1;
    qint64 size_ = 0;
};

// An advisory lock on a folder, held from construction (when it could be had
// within `waitMs` milliseconds) until the object goes. Copies of the program that
// share a folder take it around what they do to their files there.
//
// The lock is on a file in the folder, `LockFileName`, opened for writing: a
// network file system grants a lock only on such a file. The file is made when
// needed and removed when the lock goes. Whatever else stands at that name (a
// symbolic link, a FIFO, a device, a folder) is refused, neither followed nor
// removed, and the lock is then not had.
class FolderLock {
  public:
    static constexpr const char* LockFileName = "Pelgor.lock";

    FolderLock(const QString& folder, int waitMs);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool isLocked() const { return fd_ >= 0; }

  private:
    enum class Attempt { Locked, Held, Refused };
    Attempt tryLock();

    QByteArray path_;
    int fd_ = -1;
};

} // namespace pelgor
