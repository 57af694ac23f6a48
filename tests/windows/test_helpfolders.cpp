#include "helpfixture.h"
#include "windows/helpfolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace pelgor;
using namespace pelgor::helptest;

namespace {

// The search index folders of copies that were killed with their help open go
// when the next copy starts; those of running copies stay.
TEST(HelpViewerFolders, ThoseOfEndedCopiesAreRemoved) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));

    // A process id that is surely free: a child that has ended and been reaped.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);

    const QString mine = QStringLiteral("pelgor-help-%1-aaaaaa").arg(::getpid());
    const QString endedCopy = QStringLiteral("pelgor-help-%1-bbbbbb").arg(ended);
    const QString otherNames[] = {QStringLiteral("pelgor-help-cccccc"),
                                  QStringLiteral("pelgor-help-x-dddddd")};
    for (const QString& name : {mine, endedCopy, otherNames[0], otherNames[1]})
        ASSERT_TRUE(QDir(temp.path()).mkpath(name + "/index"));

    {
        QWidget owner;
        HelpViewer viewer(&owner); // a new viewer cleans up
        ASSERT_TRUE(viewer.contents(HelpFile));
        // Its own index folder carries its process id.
        QStringList live = QDir(temp.path()).entryList({"pelgor-help-*"}, QDir::Dirs);
        live.sort();
        QStringList expected{mine, otherNames[0], otherNames[1]};
        const QString own = QStringLiteral("pelgor-help-%1-").arg(::getpid());
        EXPECT_EQ(live.filter(own).size(), 2) << live.join(' ').toStdString();
        for (const QString& name : live.filter(own))
            expected.append(name);
        expected.removeDuplicates();
        expected.sort();
        EXPECT_EQ(live, expected);
        viewer.quit(HelpFile);
    }
    QStringList after = QDir(temp.path()).entryList({"pelgor-help-*"}, QDir::Dirs);
    after.sort();
    QStringList expected{mine, otherNames[0], otherNames[1]};
    expected.sort();
    EXPECT_EQ(after, expected) << "the viewer's own folder stays after quit, or another went";

    qputenv("TMPDIR", savedTemp);
    if (savedTemp.isEmpty())
        qunsetenv("TMPDIR");
}

// ---------------------------------------------------------------------------
// The folders on their own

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

    QStringList helpFolders() const {
        QStringList names =
            QDir(temp.path())
                .entryList({QStringLiteral("pelgor-help-*")}, QDir::AllEntries | QDir::System);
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

// The folder of one open help file carries this copy's process id, holds what
// the search writes and goes, with all of it, when the file is let go of.
TEST_F(HelpFoldersTest, ASearchFolderIsThisCopysAndGoesWithItsFile) {
    QString path;
    {
        HelpSearchFolder folder;
        ASSERT_TRUE(folder.isValid());
        path = folder.path();
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(temp.path()).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(
            QStringLiteral("pelgor-help-%1-").arg(::getpid())));
        EXPECT_EQ(folder.filePath(QStringLiteral("search.qhc")), path + "/search.qhc");
        QFile index(folder.filePath(QStringLiteral("search.qhc")));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QDir(path).mkpath(QStringLiteral("fts")));

        // Two open files never share a folder.
        HelpSearchFolder other;
        EXPECT_NE(other.path(), path);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(helpFolders().isEmpty()) << helpFolders().join(' ').toStdString();
}

// Only real folders of this user named for a copy that has ended go: never a
// link (nor what it points at), a file, a folder of a copy that runs.
TEST_F(HelpFoldersTest, OnlyTheFoldersOfEndedCopiesGo) {
    const pid_t ended = endedProcess();
    ASSERT_GT(ended, 0);
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    ASSERT_TRUE(QDir(elsewhere.path()).mkpath(QStringLiteral("keep")));

    enum class Kind { Folder, Link, File };
    struct Case {
        QString name;
        Kind kind;
        bool stays;
    };
    const Case cases[] = {
        {QStringLiteral("pelgor-help-%1-aaaaaa").arg(ended), Kind::Folder, false},
        {QStringLiteral("pelgor-help-%1-bbbbbb").arg(::getpid()), Kind::Folder, true},
        {QStringLiteral("pelgor-help-%1-cccccc").arg(::getppid()), Kind::Folder, true},
        {QStringLiteral("pelgor-help-%1-dddddd").arg(ended), Kind::Link, true},
        {QStringLiteral("pelgor-help-%1-eeeeee").arg(ended), Kind::File, true},
        {QStringLiteral("pelgor-help-%1").arg(ended), Kind::Folder, true},
        {QStringLiteral("pelgor-help-0-ffffff"), Kind::Folder, true},
    };
    const QDir dir(temp.path());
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
