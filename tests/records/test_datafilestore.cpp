#include "records/datafile.h"

#include "datafile_fixtures.h"
#include "hostilefiles.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelgor {
namespace {

using namespace fixtures;

// ---------------------------------------------------------------------------
// Saving and loading

TEST(DataFileSaving, ReplacesTheOldFileCompletely) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dataFilePath(dir.path() + '/');
    ASSERT_TRUE(writeAll(path, QByteArray(5000, 'x')));

    QString error;
    ASSERT_TRUE(saveDataFile(path, goldenValues(), &error)) << error.toStdString();
    EXPECT_EQ(readAll(path), goldenBytes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Pelgor.dat")});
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

const QByteArray oldBytes = "\"Brantic Lumo! Score/Config\"\r\nold contents\r\n";

// Ways to make a save fail. Before each, the folder holds an old Pelgor.dat,
// which must survive byte for byte.
struct SaveFailure {
    const char* name;
    // Prepares `dir` and returns the path to save to. `kept` starts as the old
    // file and may name another file that must stay unchanged; a non-empty `skip`
    // says why the way does not work here.
    std::function<QString(const QString& dir, QString& kept, std::string& skip)> prepare;
    // Saves while the failure is in force.
    std::function<bool(const QString& path, QString* error)> save = [](const QString& path,
                                                                       QString* error) {
        return saveDataFile(path, goldenValues(), error);
    };
};

class DataFileSaveFailure : public testing::TestWithParam<SaveFailure> {};

TEST_P(DataFileSaveFailure, ReportsAndKeepsTheOldFile) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString dir = temp.path() + "/folder";
    ASSERT_TRUE(QDir().mkpath(dir));
    QString kept = dir + "/Pelgor.dat";
    ASSERT_TRUE(writeAll(kept, oldBytes));

    std::string skip;
    const QString path = GetParam().prepare(dir, kept, skip);
    if (!skip.empty())
        GTEST_SKIP() << skip;
    const QStringList before = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden);

    QString error;
    const bool saved = GetParam().save(path, &error);
    QFile(dir).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(kept), oldBytes);
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden), before)
        << "a half-written file was left behind";
}

const SaveFailure saveFailures[] = {
    {"FolderIsARegularFile",
     [](const QString& dir, QString& kept, std::string&) {
         kept = dir + "/notafolder";
         EXPECT_TRUE(writeAll(kept, oldBytes));
         return kept + "/Pelgor.dat";
     }},
    {"FolderIsMissing",
     [](const QString& dir, QString&, std::string&) { return dir + "/missing/Pelgor.dat"; }},
    {"ReadOnlyFolder",
     [](const QString& dir, QString& kept, std::string& skip) {
         QFile(dir).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
         QFile probe(dir + "/probe");
         if (probe.open(QIODevice::WriteOnly)) {
             probe.remove();
             skip = "folder permissions do not stop this user (root?); "
                    "FileSizeLimitReachedWhileWriting covers a failing write instead";
         }
         return kept;
     }},
    {"FileSizeLimitReachedWhileWriting",
     [](const QString&, QString& kept, std::string&) { return kept; },
     [](const QString& path, QString* error) {
         // Works for every user, root included: writes past 64 bytes of a file fail.
         bool limited = false;
         bool saved = false;
         {
             FileSizeLimit limit(64);
             limited = limit.active();
             saved = saveDataFile(path, goldenValues(), error);
         }
         EXPECT_TRUE(limited);
         return saved;
     }},
};

INSTANTIATE_TEST_SUITE_P(Ways, DataFileSaveFailure, testing::ValuesIn(saveFailures),
                         [](const testing::TestParamInfo<SaveFailure>& info) {
                             return std::string(info.param.name);
                         });

TEST(DataFileLoading, ReadsAFileOrSaysThereIsNone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString appDir = dir.path() + '/';

    EXPECT_EQ(loadDataFile(dataFilePath(appDir)), std::nullopt) << "missing file";

    ASSERT_TRUE(QDir().mkpath(dataFilePath(appDir)));
    EXPECT_EQ(loadDataFile(dataFilePath(appDir)), std::nullopt) << "a folder in its place";
    ASSERT_TRUE(QDir().rmdir(dataFilePath(appDir)));

    ASSERT_TRUE(writeAll(dataFilePath(appDir), goldenBytes));
    EXPECT_EQ(loadDataFile(dataFilePath(appDir)), completeRead(goldenValues()));
}

// ---------------------------------------------------------------------------
// Special files in place of Pelgor.dat

class DataFileSpecial : public SpecialFileTest {
  protected:
    void SetUp() override { make(QStringLiteral("Pelgor.dat"), "other.dat", goldenBytes); }
    // What is at the data file's path now, without following a link.
    mode_t kind() const {
        struct stat status {};
        if (::lstat(QFile::encodeName(path_).constData(), &status) != 0)
            return 0;
        return status.st_mode & S_IFMT;
    }
};

TEST_P(DataFileSpecial, LoadsOnlyARegularFileOfTheRightSize) {
    if (QByteArrayView(GetParam().name) == "UnreadableFile" && QFile(path_).open(QFile::ReadOnly))
        GTEST_SKIP() << "this user (root?) reads a file of mode 000; the window tests run this "
                        "case as an ordinary user";
    // A FIFO or a device must not hold this up: it returns at once.
    const std::optional<DataFileRead> read = loadDataFile(path_);
    if (GetParam().readable)
        EXPECT_EQ(read, completeRead(goldenValues()));
    else
        EXPECT_EQ(read, std::nullopt);
}

TEST_P(DataFileSpecial, SavesOnlyOverARegularFileOrALink) {
    const mode_t before = kind();
    const mode_t permissions = fixtures::permissionsAfterSave(fixtures::modeAt(path_));
    DataFileValues values = goldenValues();
    values.options.CharacterNumber = 20;
    QString error;
    const bool saved = saveDataFileMerging(path_, values, &error);

    EXPECT_EQ(readAll(other_), goldenBytes) << "written through a link";
    if (GetParam().replaceable) {
        EXPECT_TRUE(saved) << error.toStdString();
        EXPECT_EQ(kind(), mode_t(S_IFREG));
        EXPECT_EQ(readAll(path_), writeDataFile(values));
        // Even one that replaced a file of mode 000 can be read at the next start;
        // one that replaced a link has a new file's mode, never the link's 0777.
        EXPECT_EQ(fixtures::modeAt(path_) & 07777, permissions);
    } else {
        EXPECT_FALSE(saved);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(kind(), before) << "the special file was replaced";
    }
    EXPECT_EQ(QDir(temp_.path()).entryList({"Pelgor.dat.*"}, QDir::AllEntries | QDir::Hidden),
              QStringList{})
        << "a copy was left behind";
}

INSTANTIATE_TEST_SUITE_P(Kinds, DataFileSpecial, testing::ValuesIn(specialFiles),
                         [](const testing::TestParamInfo<SpecialFile>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Two copies of the program on one file

TEST(DataFileSharing, ASaveKeepsWhatAnotherCopySavedMeanwhile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dataFilePath(dir.path() + '/');
    const DataFileValues start = goldenValues(); // 12.34375, 13.5 and an empty entry

    // Both copies start from this file; the first finishes a race in 12.5 and
    // saves, then the second, which ran 13.0 and switched to character 4, saves.
    ASSERT_TRUE(saveDataFile(path, start));
    DataFileValues first = start;
    first.table.enter({12.5f, "12-14-2026", "10:00:00"});
    ASSERT_TRUE(saveDataFileMerging(path, first));
    DataFileValues second = start;
    second.table.enter({13.0f, "12-14-2026", "10:00:05"});
    second.options.CharacterNumber = 4;
    ASSERT_TRUE(saveDataFileMerging(path, second));

    DataFileValues expected = start;
    expected.table.entry(2) = {12.5f, "12-14-2026", "10:00:00"};
    expected.table.entry(3) = {13.0f, "12-14-2026", "10:00:05"};
    expected.options.CharacterNumber = 4; // the options are the last one's
    EXPECT_EQ(readAll(path), writeDataFile(expected));

    // Saving again what is already there changes nothing: no entry twice.
    ASSERT_TRUE(saveDataFileMerging(path, expected));
    EXPECT_EQ(readAll(path), writeDataFile(expected));
}

TEST(DataFileSharing, LeftoversOfACutShortSaveGo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + '/';
    const QStringList leftovers{"Pelgor.dat.Ab12Cd", "Pelgor.dat.XXXXXX"};
    // Six characters but not all ASCII letters or digits, five or seven of them,
    // no dot, another file's name, the name in another case.
    const QStringList others{"Pelgor.dat.lock",        "Pelgor.dat.1234567",
                             "Pelgor.dat.Ab12C",       "Pelgor.dat.Ab_2Cd",
                             "Pelgor.dat.Ab 2Cd",      "Pelgor.dat.\u00c4b12Cd",
                             "Pelgor.dat.Ab12C\u0663", "Pelgor.datAb12Cd",
                             "Other.dat.Ab12Cd",       "pelgor.dat.Ab12Cd"};
    for (const QString& name : leftovers + others)
        ASSERT_TRUE(writeAll(folder + name, "x"));
    ASSERT_TRUE(QDir().mkpath(folder + "Pelgor.dat.folder"));

    removeStaleSaveCopies(folder);
    QStringList expected = others + QStringList{"Pelgor.dat.folder"};
    expected.sort();
    QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, expected);

    // A save cleans up too.
    ASSERT_TRUE(writeAll(folder + leftovers[0], "x"));
    ASSERT_TRUE(saveDataFileMerging(dataFilePath(folder), goldenValues()));
    EXPECT_FALSE(QFile::exists(folder + leftovers[0]));
}

} // namespace
} // namespace pelgor
