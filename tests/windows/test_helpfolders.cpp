#include "helpfixture.h"
#include "windows/helpfolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pelgor;
using namespace pelgor::helptest;

namespace {

// Points the temporary folder (TMPDIR) at a fresh folder for the test's time.
class HelpFoldersTest : public testing::Test {
  protected:
    QTemporaryDir temp;
    QByteArray savedTemp = qgetenv("TMPDIR");

    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
    }
    void TearDown() override {
        if (savedTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTemp);
    }

    // This user's folder of search folders in the test's temporary folder.
    QString parent() const {
        return temp.path() + QStringLiteral("/pelgor-help-") + QString::number(::getuid());
    }
    bool makeParent(mode_t mode = 0700) const {
        return ::mkdir(QFile::encodeName(parent()).constData(), mode) == 0 &&
               ::chmod(QFile::encodeName(parent()).constData(), mode) == 0;
    }
    QStringList entries(const QString& folder) const {
        QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                   QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    // A process id that is surely free: a child that has ended and been reaped.
    static pid_t endedProcess() {
        const pid_t ended = ::fork();
        if (ended == 0)
            ::_exit(0);
        if (ended > 0)
            ::waitpid(ended, nullptr, 0);
        return ended;
    }
};

// The search index folders of copies that were killed with their help open go
// when the next copy's viewer starts; those of running copies stay.
TEST_F(HelpFoldersTest, AViewerRemovesThoseOfEndedCopiesAndItsOwnOnQuit) {
    const pid_t ended = endedProcess();
    ASSERT_GT(ended, 0);
    ASSERT_TRUE(makeParent());
    const QString mine = QStringLiteral("%1-aaaaaa").arg(::getpid());
    const QString endedCopy = QStringLiteral("%1-bbbbbb").arg(ended);
    for (const QString& name : {mine, endedCopy})
        ASSERT_TRUE(QDir(parent()).mkpath(name + "/index"));

    {
        QWidget owner;
        HelpViewer viewer(&owner); // a new viewer cleans up
        ASSERT_TRUE(viewer.contents(HelpFile));
        // Its own index folder carries its process id.
        const QStringList live = entries(parent());
        const QString ownStart = QStringLiteral("%1-").arg(::getpid());
        const auto own = std::count_if(live.begin(), live.end(), [&](const QString& name) {
            return name.startsWith(ownStart);
        });
        EXPECT_EQ(own, 2) << live.join(' ').toStdString();
        EXPECT_FALSE(live.contains(endedCopy)) << "an ended copy's folder stayed";
        viewer.quit(HelpFile);
    }
    EXPECT_EQ(entries(parent()), QStringList{mine})
        << "the viewer's own folder stays after quit, or another went";
}

// The folder of one open help file carries this copy's process id, holds what
// the search writes and goes, with all of it, when the file is let go of; the
// folder of folders goes with the last.
TEST_F(HelpFoldersTest, ASearchFolderIsThisCopysAndGoesWithItsFile) {
    QString path;
    {
        HelpSearchFolder folder;
        ASSERT_TRUE(folder.isValid());
        path = folder.path();
        EXPECT_EQ(helpFoldersParent(), parent());
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(parent()).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("%1-").arg(::getpid())));
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(parent()).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u) << "others may look into the folder of folders";
        EXPECT_EQ(folder.filePath(QStringLiteral("search.qhc")), path + "/search.qhc");
        QFile index(folder.filePath(QStringLiteral("search.qhc")));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QDir(path).mkpath(QStringLiteral("fts")));

        // Two open files never share a folder, and the first to go leaves the other's.
        {
            HelpSearchFolder other;
            EXPECT_NE(other.path(), path);
        }
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(entries(temp.path()), QStringList()) << "the folder of folders stayed";
}

// A folder of folders that another could write to, or a link, is not used: the
// help then works without its search, and nothing is made where it points.
TEST_F(HelpFoldersTest, AFolderOfFoldersNotThisUsersAloneIsNotUsed) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const pid_t ended = endedProcess();
    ASSERT_GT(ended, 0);
    const QString endedCopy = QStringLiteral("%1-aaaaaa").arg(ended);
    ASSERT_TRUE(QDir(elsewhere.path()).mkpath(endedCopy));
    ASSERT_TRUE(QFile::link(elsewhere.path(), parent()));
    EXPECT_FALSE(HelpSearchFolder().isValid());
    removeStaleHelpFolders();
    EXPECT_EQ(entries(elsewhere.path()), QStringList{endedCopy}) << "a link was followed";
    ASSERT_TRUE(QFile::remove(parent()));

    ASSERT_TRUE(makeParent(0777));
    ASSERT_TRUE(QDir(parent()).mkpath(endedCopy));
    EXPECT_FALSE(HelpSearchFolder().isValid());
    removeStaleHelpFolders();
    EXPECT_EQ(entries(parent()), QStringList{endedCopy}) << "a folder open to all was cleaned";
}

// Only real folders named for a copy that has ended go: never a link (nor what
// it points at), a file, a folder of a copy that runs, and nothing outside this
// user's folder of folders.
TEST_F(HelpFoldersTest, OnlyTheFoldersOfEndedCopiesGo) {
    const pid_t ended = endedProcess();
    ASSERT_GT(ended, 0);
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    ASSERT_TRUE(QDir(elsewhere.path()).mkpath(QStringLiteral("keep")));
    ASSERT_TRUE(makeParent());

    enum class Kind { Folder, Link, File };
    struct Case {
        QString name;
        Kind kind;
        bool stays;
    };
    const Case cases[] = {
        {QStringLiteral("%1-aaaaaa").arg(ended), Kind::Folder, false},
        {QStringLiteral("%1-bbbbbb").arg(::getpid()), Kind::Folder, true},
        {QStringLiteral("%1-cccccc").arg(::getppid()), Kind::Folder, true},
        {QStringLiteral("%1-dddddd").arg(ended), Kind::Link, true},
        {QStringLiteral("%1-eeeeee").arg(ended), Kind::File, true},
        {QStringLiteral("%1").arg(ended), Kind::Folder, true},
        {QStringLiteral("%1-ffffff-1").arg(ended), Kind::Folder, true},
        {QStringLiteral("0-ffffff"), Kind::Folder, true},
        // Outside the folder of folders, even with the old name of one.
        {QStringLiteral("../pelgor-help-%1-aaaaaa").arg(ended), Kind::Folder, true},
        {QStringLiteral("../other-program"), Kind::Folder, true},
    };
    const QDir dir(parent());
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        switch (c.kind) {
        case Kind::Folder:
            ASSERT_TRUE(dir.mkpath(c.name + "/index"));
            break;
        case Kind::Link:
            ASSERT_TRUE(QFile::link(elsewhere.path(), path));
            break;
        case Kind::File: {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            break;
        }
        }
    }

    removeStaleHelpFolders();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(QFileInfo(dir.filePath(c.name)).isSymLink() ||
                      QFileInfo::exists(dir.filePath(c.name)),
                  c.stays);
    }
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("keep"))));
}

} // namespace
