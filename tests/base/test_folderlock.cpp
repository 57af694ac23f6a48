/*
 * Tests FolderLock, which tries for a folder's lock in its constructor, waiting up to the given
 * milliseconds, tells through isLocked whether it got it, and lets go when destroyed. The tests
 * set takers against each other within one thread, across threads and across processes. The
 * parameterised suite puts something other than a lock file at the lock's name, then compares the
 * folder and the link targets with what was noted before the attempt.
 */
#include "base/safefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace pelgor;

namespace {

// Hidden and System are needed to list dot files, dangling links, pipes and devices; without them
// a leftover could go unseen.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

QString lockPath(const QString& folder) {
    return folder + '/' + FolderLock::LockFileName;
}

// Uses lstat so that a link is described itself, not its target. The result holds the file type as
// well as the permissions, and 0 means nothing is there.
mode_t modeAt(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

} // namespace

TEST(FolderLock, IsHeldByOneTakerAtATimeAndLeavesTheFolderAsItWas) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // Kept in an optional so that reset() can let go of the lock in the middle of the test.
        std::optional<FolderLock> first(std::in_place, dir.path(), 0);
        ASSERT_TRUE(first->isLocked());
        EXPECT_FALSE(FolderLock(dir.path(), 0).isLocked());
        EXPECT_FALSE(FolderLock(dir.path(), 30).isLocked()) << "had while held, after waiting";
        first.reset();
        // The temporary takes the lock and lets go again at the end of this statement, so the
        // folder should be empty below.
        EXPECT_TRUE(FolderLock(dir.path(), 0).isLocked()) << "not had once let go";
    }
    EXPECT_EQ(entries(dir.path()), QStringList()) << "the lock left a file behind";
}

TEST(FolderLock, AWaitingTakerGetsItWhenTheHolderLetsGo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::optional<FolderLock> holder(std::in_place, dir.path(), 0);
    ASSERT_TRUE(holder->isLocked());
    // std::launch::async makes the waiter start on its own thread; a deferred call would not run
    // until get(), after the holder had let go.
    auto waiter =
        std::async(std::launch::async, [&] { return FolderLock(dir.path(), 5000).isLocked(); });
    // Gives the waiter time to find the lock held. Should it start later than this, the test still
    // passes but no wait is exercised.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    holder.reset();
    EXPECT_TRUE(waiter.get());
}

// Two copies of the program: the lock held by another process keeps this one out
// until that process ends.
TEST(FolderLock, AnotherProcessHoldingItKeepsThisOneOut) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The child reports through `locked` whether it has the lock; `release` keeps it alive until
    // the parent closes its end.
    int locked[2], release[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(locked[0]);
        ::close(release[1]);
        // The child leaves by _exit, which runs no destructors: the lock ends with the process,
        // and the child's copy of `dir` does not delete the folder the parent still uses.
        const FolderLock lock(dir.path(), 0);
        const char had = lock.isLocked() ? 'y' : 'n';
        (void)!::write(locked[1], &had, 1);
        // This read returns at end of file, once the parent closes release[1]. The child had to
        // close its own copy of that end first, or it would wait for ever.
        char any;
        (void)!::read(release[0], &any, 1);
        ::_exit(0);
    }
    ::close(locked[1]);
    ::close(release[0]);
    char had = 0;
    // Waits for the child's answer, so the attempt below cannot come before the child's. Were the
    // child to die without answering, the read would give 0 rather than hang, as the parent has
    // closed its writing end.
    ASSERT_EQ(::read(locked[0], &had, 1), 1);
    EXPECT_EQ(had, 'y') << "the other process did not get the lock";
    EXPECT_FALSE(FolderLock(dir.path(), 20).isLocked());
    ::close(release[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Tried after waitpid, when the child has surely ended.
    EXPECT_TRUE(FolderLock(dir.path(), 0).isLocked());
    ::close(locked[0]);
}

// What may stand at the lock file's name: each is refused (the lock is not had),
// neither followed nor removed, and whatever it points to is left as it was.
struct AtTheLocksName {
    const char* name;
    // Puts the thing at `path` and returns whether that worked; a reason in `skip` means it cannot
    // be made here, which skips the test rather than failing it.
    std::function<bool(const QString& path, const QString& elsewhere, std::string& skip)> make;
};

const AtTheLocksName atTheLocksName[] = {
    {"LinkToAFileElsewhere",
     [](const QString& path, const QString& elsewhere, std::string&) {
         QFile file(elsewhere + "/kept");
         return file.open(QIODevice::WriteOnly) && file.write("kept") == 4 &&
                QFile::link(elsewhere + "/kept", path);
     }},
    {"LinkToNothing", [](const QString& path, const QString& elsewhere,
                         std::string&) { return QFile::link(elsewhere + "/made", path); }},
    {"LinkToNullDevice", [](const QString& path, const QString&,
                            std::string&) { return QFile::link("/dev/null", path); }},
    {"Fifo", [](const QString& path, const QString&,
                std::string&) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
    {"Folder",
     [](const QString& path, const QString&, std::string&) { return QDir().mkdir(path); }},
    {"NullDevice",
     [](const QString& path, const QString&, std::string& skip) {
         if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
             return true;
         skip = "making a device needs root";
         return false;
     }},
};

// GoogleTest calls this to show the parameter by its name in place of its raw bytes.
void PrintTo(const AtTheLocksName& atTheName, std::ostream* out) {
    *out << atTheName.name;
}

class FolderLockRefuses : public testing::TestWithParam<AtTheLocksName> {};

TEST_P(FolderLockRefuses, WhatStandsAtTheLocksName) {
    QTemporaryDir dir, elsewhere;
    ASSERT_TRUE(dir.isValid() && elsewhere.isValid());
    const QString path = lockPath(dir.path());
    std::string skip;
    const bool made = GetParam().make(path, elsewhere.path(), skip);
    // Looked at before `made`, because a maker that asks to skip returns false as well.
    if (!skip.empty())
        GTEST_SKIP() << skip;
    ASSERT_TRUE(made);
    const mode_t before = modeAt(path);
    const QStringList elsewhereBefore = entries(elsewhere.path());

    {
        // Refused at once: only a lock another copy holds is waited for.
        constexpr int waitMs = 20000;
        const auto before = std::chrono::steady_clock::now();
        const FolderLock lock(dir.path(), waitMs);
        const auto waited = std::chrono::steady_clock::now() - before;
        EXPECT_FALSE(lock.isLocked());
        // The bound is 10000 ms of the 20000 allowed: ample for a slow machine, yet well short of
        // a full wait.
        EXPECT_LT(waited, std::chrono::milliseconds(waitMs / 2)) << "waited for the time-out";
    }
    // A removed entry would give mode 0, and one replaced by a regular file would differ in its
    // type bits.
    EXPECT_EQ(modeAt(path), before) << "what stood at the lock's name was changed or removed";
    // For LinkToNothing, opening through the link with creation would have left a file named
    // "made" here.
    EXPECT_EQ(entries(elsewhere.path()), elsewhereBefore) << "a link was followed";
    // Present in the LinkToAFileElsewhere case alone; the names compared above would not show a
    // target that was emptied or overwritten.
    QFile kept(elsewhere.path() + "/kept");
    if (kept.exists()) {
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "kept");
    }
}

INSTANTIATE_TEST_SUITE_P(AtTheLocksName, FolderLockRefuses, testing::ValuesIn(atTheLocksName),
                         [](const auto& info) { return std::string(info.param.name); });
