#pragma once

// What may stand where the program reads or writes one of its files, for the
// tests of each file's store.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace pelgor::fixtures {

// What may stand where a file of the program should be, made at `path`.
// `other` is a regular file beside it, holding a valid file, that the test watches.
struct SpecialFile {
    const char* name;
    std::function<bool(const QString& path, const QString& other)> make;
    bool readable;    // loading yields the other file's values
    bool replaceable; // saving succeeds and leaves a regular file at the path
};

inline bool makeFifo(const QString& path, const QString&) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}
inline bool linkTo(const QString& path, const QString& target) {
    return QFile::link(target, path);
}
// 1 GiB, sparse: takes no room on the disk.
inline bool makeOversized(const QString& path, const QString& other) {
    return QFile::copy(other, path) && QFile(path).resize(qint64(1) << 30);
}
inline bool makeUnreadable(const QString& path, const QString& other) {
    return QFile::copy(other, path) && ::chmod(QFile::encodeName(path).constData(), 0) == 0;
}

// The mode of what stands at `path` (its type and permission bits), not
// following a link; 0 when nothing does.
inline mode_t modeAt(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

// The permission bits a save leaves where `before` stood: a regular file keeps
// its own, readable and writable by its owner; a file that replaces a link
// (or stands where nothing did) gets the new file's, 0666 less the umask.
inline mode_t permissionsAfterSave(mode_t before) {
    if (S_ISREG(before))
        return (before & 07777) | S_IRUSR | S_IWUSR;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

inline const SpecialFile specialFiles[] = {
    {"Fifo", makeFifo, false, false},
    {"LinkToAnotherFile", linkTo, true, true},
    {"LinkToZeroDevice", [](const QString& p, const QString&) { return linkTo(p, "/dev/zero"); },
     false, true},
    {"LinkToNullDevice", [](const QString& p, const QString&) { return linkTo(p, "/dev/null"); },
     false, true},
    {"Folder", [](const QString& p, const QString&) { return QDir().mkpath(p); }, false, false},
    {"OversizedFile", makeOversized, false, true},
    {"UnreadableFile", makeUnreadable, false, true},
};

// The fixture of each store's table of special files: in a fresh folder,
// `fileName` made as the row says (path_), and beside it `otherName` holding
// `otherBytes` (other_), which the row's link may point at.
class SpecialFileTest : public testing::TestWithParam<SpecialFile> {
  protected:
    void make(const QString& fileName, const QString& otherName, const QByteArray& otherBytes) {
        ASSERT_TRUE(temp_.isValid());
        path_ = temp_.filePath(fileName);
        other_ = temp_.filePath(otherName);
        QFile other(other_);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        ASSERT_EQ(other.write(otherBytes), otherBytes.size());
        other.close();
        ASSERT_TRUE(GetParam().make(path_, other_));
    }
    QTemporaryDir temp_;
    QString path_;
    QString other_;
};

} // namespace pelgor::fixtures
