#pragma once

// What may stand where the program reads or writes one of its files, for the
// tests of each file's store.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace pelgor::fixtures {

// What may stand where a file of the program should be, made at `path`.
// `other` is a regular file beside it, holding a valid file, that the test watches.
struct SpecialFile {
    const char* name;
    std::function<bool(const QString& path, const QString& other)> make;
    bool readable;    // loading yields the other file's values
    bool replaceable; // saving succeeds and leaves a regular file at the path
    // A regular file that cannot be read: the data file's and the record's
    // stores keep it beside the path, as the very file it was, before a save
    // replaces it.
    bool keptBeforeSave = false;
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

// The file that stands at `path` (not following a link), to tell it from
// another of the same contents; 0 when nothing does.
inline ino_t inodeAt(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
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

// Restores a resource limit and a signal disposition when it goes.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool active() const { return active_; }

  private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
    bool active_ = false;
};

inline const SpecialFile specialFiles[] = {
    {"Fifo", makeFifo, false, false},
    {"LinkToAnotherFile", linkTo, true, true},
    {"LinkToZeroDevice", [](const QString& p, const QString&) { return linkTo(p, "/dev/zero"); },
     false, true},
    {"LinkToNullDevice", [](const QString& p, const QString&) { return linkTo(p, "/dev/null"); },
     false, true},
    {"Folder", [](const QString& p, const QString&) { return QDir().mkpath(p); }, false, false},
    {"OversizedFile", makeOversized, false, true, true},
    {"UnreadableFile", makeUnreadable, false, true, true},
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
    // Whether the row's file is kept before a save here: a file of mode 000
    // is readable as root.
    bool keptBeforeSave() const {
        return GetParam().keptBeforeSave && !(QByteArrayView(GetParam().name) == "UnreadableFile" &&
                                              QFile(path_).open(QFile::ReadOnly));
    }
    // What is beside the file after a save: nothing but the copy kept of it,
    // when the row keeps one, which is the very file that stood at the path
    // (`before`, its inode then).
    void expectOnlyTheKeptCopy(const QString& fileName, bool kept, ino_t before) const {
        const QStringList left = QDir(temp_.path())
                                     .entryList({fileName + QStringLiteral(".*")},
                                                QDir::AllEntries | QDir::Hidden | QDir::System);
        if (!kept) {
            EXPECT_EQ(left, QStringList{}) << "a copy was left behind";
            return;
        }
        ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
        EXPECT_TRUE(left[0].startsWith(fileName + QStringLiteral(".unread-")))
            << left[0].toStdString();
        EXPECT_EQ(inodeAt(temp_.filePath(left[0])), before) << "not the file that stood there";
    }
    QTemporaryDir temp_;
    QString path_;
    QString other_;
};

} // namespace pelgor::fixtures
