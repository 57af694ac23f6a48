// Where the score and settings file is kept: in the application folder when a file
// can be made there, otherwise in the user's data folder.

#include "records/datafile.h"
#include "records/records.h"

#include "base/program.h"
#include "fakes/fakedialogs.h"
#include "fakes/fakeplayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace pelgor {
namespace {

// A folder nobody can make files in, not even the super-user: the top of the
// process file system. Empty when /proc is not mounted.
QString folderWithoutNewFiles() {
    // The file system type is compared as well, because a plain folder named /proc would take new
    // files from the super-user and the tests relying on a refusal would fail.
    struct statfs info {};
    constexpr long ProcMagic = 0x9fa0;
    if (statfs("/proc", &info) != 0 || info.f_type != ProcMagic)
        return {};
    // Ends in a slash like the other application folders here, since file names are appended to it
    // directly.
    return QStringLiteral("/proc/");
}

// Hidden and system entries are listed too, so a leftover whose name starts with a dot is seen.
// Without the two dot entries, an empty list means an empty folder.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

TEST(FolderTakesNewFiles, AWritableFolderDoesAndIsLeftAsItWas) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(folderTakesNewFiles(dir.path()));
    // The answer must not depend on a closing slash, as folders are passed in both forms.
    EXPECT_TRUE(folderTakesNewFiles(dir.path() + '/'));
    EXPECT_EQ(entries(dir.path()), QStringList()) << "the trial file was left behind";
}

TEST(FolderTakesNewFiles, AMissingFolderOrAFileDoesNot) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(folderTakesNewFiles(dir.filePath("missing")));
    // A path that exists but is a regular file must be refused just like one that does not exist.
    QFile file(dir.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(folderTakesNewFiles(file.fileName()));
}

TEST(FolderTakesNewFiles, AFolderRefusingNewFilesDoesNotEvenForTheSuperUser) {
    const QString folder = folderWithoutNewFiles();
    if (folder.isEmpty())
        GTEST_SKIP() << "/proc is not mounted";
    EXPECT_FALSE(folderTakesNewFiles(folder));
}

TEST(FolderTakesNewFiles, AReadOnlyFolderDoesNotForAnOrdinaryUser) {
    // Permission bits do not hold back the super-user, so the chmod below would prove nothing in
    // such a run.
    if (geteuid() == 0)
        GTEST_SKIP() << "the super-user may write to any folder";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    EXPECT_FALSE(folderTakesNewFiles(dir.path()));
    // The check above is an EXPECT, which does not leave the test, so the mode is put back even
    // when it fails.
    chmod(QFile::encodeName(dir.path()).constData(), 0755);
}

TEST(DataFileFolder, IsTheApplicationFolderWhenItTakesNewFiles) {
    QTemporaryDir app, user;
    ASSERT_TRUE(app.isValid() && user.isValid());
    const QString appDir = app.path() + '/';
    // Only the temporary parent exists at this point; the folder itself is left unmade so that the
    // test can see whether the call creates it.
    const QString userFolder = user.filePath("Pelgor");

    EXPECT_EQ(dataFileFolder(appDir, userFolder), appDir);
    EXPECT_FALSE(QFileInfo::exists(userFolder)) << "the user's folder was made for nothing";
}

TEST(DataFileFolder, IsTheUserFolderMadeWhenMissingWhenTheApplicationFolderTakesNone) {
    const QString appDir = folderWithoutNewFiles();
    if (appDir.isEmpty())
        GTEST_SKIP() << "/proc is not mounted";
    QTemporaryDir user;
    ASSERT_TRUE(user.isValid());
    // Two levels are missing here, so the parent "share" has to be made along with the folder
    // itself.
    const QString userFolder = user.filePath("share/Pelgor");

    EXPECT_EQ(dataFileFolder(appDir, userFolder), userFolder + '/');
    EXPECT_TRUE(QFileInfo(userFolder).isDir());
    // The second call gets a path that already ends in a slash and must return it with one slash,
    // not two.
    EXPECT_EQ(dataFileFolder(appDir, userFolder + '/'), userFolder + '/') << "already there";
}

TEST(DataFileFolder, KeepsAnApplicationFolderThatIsNoFolder) {
    // Saving there then fails and says so, instead of going elsewhere unnoticed.
    QTemporaryDir app, user;
    ASSERT_TRUE(app.isValid() && user.isValid());
    QFile file(app.filePath("Pelgor.dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The path goes through a regular file, so no folder can ever be there. That differs from
    // /proc, which is a folder but refuses new files and so does lead to the user's folder.
    const QString appDir = file.fileName() + '/';

    EXPECT_EQ(dataFileFolder(appDir, user.filePath("Pelgor")), appDir);
    EXPECT_EQ(dataFileFolder(app.filePath("missing/"), user.filePath("Pelgor")),
              app.filePath("missing/"));
}

TEST(DataFileFolder, WithoutAUserFolderIsTheApplicationFolder) {
    const QString appDir = folderWithoutNewFiles();
    if (appDir.isEmpty())
        GTEST_SKIP() << "/proc is not mounted";
    // With nowhere else to go, the application folder is returned even though it takes no new
    // files.
    EXPECT_EQ(dataFileFolder(appDir, QString()), appDir);
}

// A writable application folder, as the super-user sees /usr/lib/pelgor or a
// player sees an install under the home folder: only the install's mark decides.
struct InstalledCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    bool mark;          // the install rules' file is there
    bool markIsAFolder; // something of that name is there, but no file
    bool inUserFolder;  // where the data file is expected
};

// The cases differ only in what lies under the mark's name; the application folder is writable in
// all of them.
class InstalledCopy : public testing::TestWithParam<InstalledCase> {};

TEST_P(InstalledCopy, KeepsItsDataInTheUserFolderEvenWhenItsFolderTakesNewFiles) {
    const InstalledCase& c = GetParam();
    QTemporaryDir app, user;
    ASSERT_TRUE(app.isValid() && user.isValid());
    const QString appDir = app.path() + '/';
    const QString userFolder = user.filePath("Pelgor");
    if (c.mark) {
        // The mark is left empty, as its being there as a file is all that counts. It closes at
        // the end of this block.
        QFile mark(appDir + InstalledMarkName);
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    }
    if (c.markIsAFolder) {
        ASSERT_TRUE(QDir().mkdir(appDir + InstalledMarkName));
    }
    // Makes sure the folder really is writable with the mark in place. Otherwise the user's folder
    // could be chosen because of a refusal, and the case would pass without testing the mark.
    ASSERT_TRUE(folderTakesNewFiles(appDir));

    EXPECT_EQ(isInstalledCopy(appDir), c.mark);
    EXPECT_EQ(dataFileFolder(appDir, userFolder), c.inUserFolder ? userFolder + '/' : appDir);
    // The user's folder must come into being only when it is the one chosen, so a portable copy
    // leaves no trace there.
    EXPECT_EQ(QFileInfo(userFolder).isDir(), c.inUserFolder);
}

INSTANTIATE_TEST_SUITE_P(WritableFolders, InstalledCopy,
                         testing::Values(InstalledCase{"Installed", true, false, true},
                                         InstalledCase{"BuildOrPortableCopy", false, false, false},
                                         InstalledCase{"MarkNameIsAFolder", false, true, false}),
                         [](const testing::TestParamInfo<InstalledCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(DataFileFolder, TheUserFolderIsThisProgramsDataFolder) {
    const QString appDir = folderWithoutNewFiles();
    if (appDir.isEmpty())
        GTEST_SKIP() << "/proc is not mounted";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // Kept beside the value so that a variable which was not set is removed again afterwards, not
    // left behind as an empty one.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));

    // This form takes no user folder and finds it through the environment. Both it and the
    // expected path have to be worked out before the variable is put back below.
    const QString folder = dataFileFolder(appDir);
    const QString expected =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + '/';

    if (wasSet)
        qputenv("XDG_DATA_HOME", saved);
    else
        qunsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(expected.startsWith(home.path() + '/')) << expected.toStdString();
    EXPECT_EQ(folder, expected);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// Sets environment variables for the life of the object.
class Environment {
  public:
    // The old state is saved before the change. Only the pointer to the name is kept, so the name
    // must outlive the object, as a string literal does.
    void set(const char* name, const QByteArray& value) {
        saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    ~Environment() {
        // Undoing goes from the last change to the first, which matters when a name is set twice.
        // If A became B and then C, the saved values are A and B; going backwards restores B, then
        // A, and so ends at the original.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

  private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> saved_;
};

TEST(DataFileFolder, ARelativeXdgDataHomeIsIgnored) {
    const QString appDir = folderWithoutNewFiles();
    if (appDir.isEmpty())
        GTEST_SKIP() << "/proc is not mounted";
    QTemporaryDir home, current;
    ASSERT_TRUE(home.isValid() && current.isValid());
    const QString previous = QDir::currentPath();
    // An empty folder of its own becomes the current one, so that a folder wrongly made from the
    // relative path would turn up there and be noticed.
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    QString folder;
    {
        // Lives only inside this block, so both variables are back to their former state before
        // anything is checked.
        Environment env;
        env.set("HOME", QFile::encodeName(home.path()));
        env.set("XDG_DATA_HOME", "relative/data");
        folder = dataFileFolder(appDir);
    }
    // The current folder belongs to the whole process, and this one is deleted when the test ends,
    // so later tests must not be left in it.
    QDir::setCurrent(previous);

    // The XDG rules: a relative path is invalid and is ignored, so the default
    // under the home folder counts.
    EXPECT_TRUE(folder.startsWith(home.path() + "/.local/share/")) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(entries(current.path()), QStringList{}) << "a folder was made in the current folder";
}

// Records reads and writes the file where dataFileFolder() says.

DataFileValues someValues() {
    DataFileValues values;
    values.options.direction = Direction::Anticlockwise;
    values.options.MSSize = 3;
    // Character numbers go in steps of four, as the menu sets them, so 12 is a number that a real
    // choice can produce.
    values.options.CharacterNumber = 12;
    values.options.AudioOn = false;
    // 12.5 has an exact binary form, so comparing the record for equality after writing and
    // reading is not upset by rounding.
    values.table.entry(1) = {12.5f, QStringLiteral("03-04-2026"), QStringLiteral("05:06:07")};
    return values;
}

// One run of the program: reads the file, sets the table, leaves (saving it).
class GameRun {
  public:
    GameRun(const QString& appDir, const QString& userFolder, DataFileValues leaving) {
        program.AppDir = appDir;
        // Built here and not with the members, so that the application folder is already set when
        // the records come into being.
        records.emplace(program, dialogs, effects);
        records->setUserDataFolder(userFolder);
        records->makeEmptyTable();
        // Reading comes before the table and options are replaced. The result is only kept, not
        // applied, so a test can compare what the file held with what this run is going to save.
        read = records->loadDataFile();
        records->table() = leaving.table;
        program.options = leaving.options;
    }
    // Kept apart from the constructor, so a run that is never told to leave writes nothing and can
    // serve purely as a reader.
    void leave() { records->saveDataFile(program.options); }

    Program program;
    fakes::FakeDialogs dialogs;
    fakes::FakePlayer effects;
    // Declared after the program, dialogs and player it is given, and therefore destroyed before
    // them.
    std::optional<Records> records;
    // Stays without a value when there was no file to read, which is how the first run of a test
    // is recognised.
    std::optional<DataFileRead> read;
};

TEST(RecordsDataFile, StaysInAWritableApplicationFolder) {
    QTemporaryDir app, user;
    ASSERT_TRUE(app.isValid() && user.isValid());
    const QString appDir = app.path() + '/';
    const QString userFolder = user.filePath("Pelgor");

    GameRun first(appDir, userFolder, someValues());
    EXPECT_EQ(first.records->dataFilePath(), appDir + "Pelgor.dat");
    EXPECT_EQ(first.read, std::nullopt);
    first.leave();
    // The fake dialogs remember each message box, so an empty list means that saving raised no
    // complaint.
    EXPECT_TRUE(first.dialogs.shown.empty()) << "saving reported a failure";
    EXPECT_TRUE(QFileInfo::exists(appDir + "Pelgor.dat"));
    EXPECT_FALSE(QFileInfo::exists(userFolder));

    // Starts with default values of its own, so the values found below can only have come from the
    // file.
    GameRun second(appDir, userFolder, DataFileValues{});
    ASSERT_TRUE(second.read.has_value());
    DataFileValues values;
    second.read->applyTo(values);
    EXPECT_EQ(values, someValues());
}

TEST(RecordsDataFile, GoesToTheUserFolderAndIsReadFromThereAfterARestart) {
    const QString appDir = folderWithoutNewFiles();
    if (appDir.isEmpty())
        GTEST_SKIP() << "/proc is not mounted";
    QTemporaryDir user;
    ASSERT_TRUE(user.isValid());
    const QString userFolder = user.filePath("Pelgor");

    GameRun first(appDir, userFolder, someValues());
    EXPECT_EQ(first.records->dataFilePath(), userFolder + "/Pelgor.dat");
    EXPECT_EQ(first.read, std::nullopt);
    first.leave();
    EXPECT_TRUE(first.dialogs.shown.empty()) << "saving reported a failure";
    ASSERT_TRUE(QFileInfo::exists(userFolder + "/Pelgor.dat"));

    GameRun second(appDir, userFolder, DataFileValues{});
    ASSERT_TRUE(second.read.has_value());
    // Checks that the file was read to its end, not just that one was found.
    EXPECT_EQ(second.read->outcome, DataFileRead::Outcome::Complete);
    DataFileValues values;
    second.read->applyTo(values);
    EXPECT_EQ(values, someValues());
}

TEST(RecordsDataFile, AnInstalledCopyWritesNothingIntoItsWritableFolder) {
    QTemporaryDir app, user;
    ASSERT_TRUE(app.isValid() && user.isValid());
    const QString appDir = app.path() + '/';
    const QString userFolder = user.filePath("Pelgor");
    QFile mark(appDir + InstalledMarkName);
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.close();

    GameRun run(appDir, userFolder, someValues());
    run.leave();
    EXPECT_TRUE(run.dialogs.shown.empty()) << "saving reported a failure";
    // The mark must be the only entry left, which rules out both a data file and a forgotten trial
    // file. Plain strings are compared so that a failure prints readable names.
    EXPECT_EQ(entries(appDir).join(u' ').toStdString(), InstalledMarkName.toString().toStdString());
    EXPECT_TRUE(QFileInfo::exists(userFolder + "/Pelgor.dat"));
}

TEST(RecordsDataFile, IsDecidedAgainWhenTheApplicationFolderChanges) {
    const QString readOnly = folderWithoutNewFiles();
    if (readOnly.isEmpty())
        GTEST_SKIP() << "/proc is not mounted";
    QTemporaryDir app, user;
    ASSERT_TRUE(app.isValid() && user.isValid());
    const QString userFolder = user.filePath("Pelgor");

    GameRun run(readOnly, userFolder, DataFileValues{});
    EXPECT_EQ(run.records->dataFilePath(), userFolder + "/Pelgor.dat");
    // Changed on the same Records object, with no new load. The path must follow at once, so an
    // answer worked out for the earlier folder may not be reused.
    run.program.AppDir = app.path() + '/';
    EXPECT_EQ(run.records->dataFilePath(), app.path() + "/Pelgor.dat");
}

} // namespace
} // namespace pelgor
