#include "records/datafile.h"

#include "datafile_fixtures.h"
#include "hostilefiles.h"
#include "keptcopies.h"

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
    const bool kept = keptBeforeSave();
    const ino_t inode = inodeAt(path_);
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
    expectOnlyTheKeptCopy(DataFileName, kept, inode);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DataFileSpecial, testing::ValuesIn(specialFiles),
                         [](const testing::TestParamInfo<SpecialFile>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// A data file that did not read whole

// A start reads the file, the exit saves over it. A file whose read did not
// complete (or that was not read at all) is kept as it was beside it before the
// save, once: not again at the save, nor at a later start that finds the same
// text. A file read whole, or an empty one, is saved over as it always was.
TEST(DataFileKeeping, AFileNotReadWholeIsKeptOnceBeforeItIsSavedOver) {
    QByteArray lfLineEnds = goldenBytes;
    lfLineEnds.replace("\r\n", "\n");
    QByteArray earlierHeader = goldenBytes;
    earlierHeader.replace("Brantic Lumo! Score/Config", "Brantic Score/Config");
    QByteArray badSize = goldenBytes;
    badSize.replace("\"MSSize\",7", "\"MSSize\",seven");
    QByteArray unknownHeader = goldenBytes;
    unknownHeader.replace("Brantic Lumo! Score/Config", "Brantic Lumo! Score/Config 2");
    const struct {
        const char* name;
        QByteArray text;
        bool readWhole;
    } rows[] = {
        {"the file as written", goldenBytes, true},
        {"LF line ends", lfLineEnds, true},
        {"the earlier edition's header", earlierHeader, true},
        {"an empty file", "", true},
        {"an unknown header", unknownHeader, false},
        {"a byte-order mark", "\xef\xbb\xbf" + goldenBytes, false},
        {"a value that does not convert", badSize, false},
        {"a file that ends in entry 2", goldenBytes.left(goldenBytes.indexOf("\"Date\",\"01-02")),
         false},
        {"another program's file", "Pelgor runs 2\nghost on\n", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dataFilePath(dir.path() + '/');
        ASSERT_TRUE(writeAll(path, row.text));

        const std::optional<DataFileRead> read = loadDataFile(path);
        DataFileValues values;
        if (read)
            read->applyTo(values);
        const std::map<QString, QByteArray> copies = keptCopies(dir.path(), DataFileName);
        if (row.readWhole) {
            EXPECT_TRUE(copies.empty());
        } else if (copies.size() != 1u) {
            ADD_FAILURE() << copies.size() << " copies kept";
            continue;
        } else {
            EXPECT_EQ(copies.begin()->second, row.text) << "not the file as it was";
            EXPECT_TRUE(isKeptCopyName(copies.begin()->first, DataFileName))
                << copies.begin()->first.toStdString();
        }
        QString error;
        ASSERT_TRUE(saveDataFileMerging(path, values, &error)) << error.toStdString();
        EXPECT_EQ(readAll(path), writeDataFile(values));
        EXPECT_EQ(keptCopies(dir.path(), DataFileName), copies) << "the save kept another copy";

        // The next start reads the saved file whole; the same text found again
        // is already kept.
        EXPECT_EQ(loadDataFile(path), completeRead(values));
        ASSERT_TRUE(writeAll(path, row.text));
        loadDataFile(path);
        ASSERT_TRUE(saveDataFileMerging(path, values, &error)) << error.toStdString();
        EXPECT_EQ(keptCopies(dir.path(), DataFileName), copies) << "kept twice";
    }
}

// The file at the exit is not the one read at the start (another copy of the
// game, or a hand, wrote it) and does not read whole: it is kept before the
// save, and the entries read from it are ranked in as ever.
TEST(DataFileKeeping, AFileNotReadWholeAtTheSaveIsKeptAndItsEntriesRanked) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dataFilePath(dir.path() + '/');
    ASSERT_TRUE(writeAll(path, goldenBytes));
    const std::optional<DataFileRead> read = loadDataFile(path);
    ASSERT_EQ(read, completeRead(goldenValues()));
    EXPECT_TRUE(keptCopies(dir.path(), DataFileName).empty());

    DataFileValues other = goldenValues();
    other.table.enter({11.0f, "12-14-2026", "09:00:00"});
    // It ends before the sound switch.
    QByteArray theirs = writeDataFile(other);
    theirs.truncate(theirs.indexOf("\"Audio Switch\""));
    ASSERT_TRUE(writeAll(path, theirs));
    QString error;
    ASSERT_TRUE(saveDataFileMerging(path, goldenValues(), &error)) << error.toStdString();

    const std::map<QString, QByteArray> copies = keptCopies(dir.path(), DataFileName);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies.begin()->second, theirs);
    DataFileValues expected = goldenValues();
    expected.table.enter({11.0f, "12-14-2026", "09:00:00"});
    EXPECT_EQ(readAll(path), writeDataFile(expected));
}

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
