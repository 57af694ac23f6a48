// The folder lock when the lock file at its name changes between the moment a
// taker opens it and the moment its lock is granted: the lock it got is on a
// file no longer at the name, which locks nothing, so it must take it again.
// This executable's own flock() lets a test act in that moment.

#include "base/safefile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Run once, just before the next lock is asked for.
std::function<void()> beforeNextLock;

} // namespace

extern "C" int flock(int fd, int operation) {
    if (const std::function<void()> act = std::exchange(beforeNextLock, {}))
        act();
    using Flock = int (*)(int, int);
    static const auto next = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    return next(fd, operation);
}

using namespace pelgor;

namespace {

QByteArray lockPath(const QTemporaryDir& dir) {
    return QFile::encodeName(dir.path() + '/' + FolderLock::LockFileName);
}

// Whether the file at the lock's name is locked now: another open of it cannot
// lock it.
bool theFileAtTheNameIsLocked(const QTemporaryDir& dir) {
    const int fd = ::open(lockPath(dir).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

struct Change {
    const char* name;
    // What happens to the lock file in the moment between the taker's open and
    // its lock; `holder` holds the lock until then.
    std::function<void(std::optional<FolderLock>& holder, const QTemporaryDir& dir)> happen;
};

void PrintTo(const Change& change, std::ostream* os) {
    *os << change.name;
}

const Change changes[] = {
    // The holder lets go, removing the file the taker has open.
    {"TheHolderLetsGo",
     [](std::optional<FolderLock>& holder, const QTemporaryDir&) { holder.reset(); }},
    // Another file is put in its place, and the holder lets go of the one it had.
    {"TheFileIsReplaced",
     [](std::optional<FolderLock>& holder, const QTemporaryDir& dir) {
         const QByteArray other = lockPath(dir) + ".other";
         const int fd = ::open(other.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
         ASSERT_GE(fd, 0);
         ::close(fd);
         ASSERT_EQ(::rename(other.constData(), lockPath(dir).constData()), 0);
         holder.reset();
     }},
};

class FolderLockTakenAgain : public testing::TestWithParam<Change> {};

TEST_P(FolderLockTakenAgain, WhenTheFileChangesBeforeItsLock) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::optional<FolderLock> holder(std::in_place, dir.path(), 0);
    ASSERT_TRUE(holder->isLocked());
    beforeNextLock = [&] { GetParam().happen(holder, dir); };
    std::optional<FolderLock> taker(std::in_place, dir.path(), 5000);
    EXPECT_FALSE(beforeNextLock) << "the taker asked for no lock";
    EXPECT_FALSE(holder.has_value());
    ASSERT_TRUE(taker->isLocked());
    EXPECT_TRUE(theFileAtTheNameIsLocked(dir)) << "the taker holds a file no longer at the name";
    EXPECT_FALSE(FolderLock(dir.path(), 0).isLocked()) << "two takers hold the lock at once";
    taker.reset();
    EXPECT_TRUE(FolderLock(dir.path(), 0).isLocked());
}

INSTANTIATE_TEST_SUITE_P(Changes, FolderLockTakenAgain, testing::ValuesIn(changes),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
