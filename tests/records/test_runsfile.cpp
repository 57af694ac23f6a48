#include "records/racerecord.h"
#include "records/runsfile.h"

#include "datafile_fixtures.h"
#include "hostilefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace pelgor {

// Failures show the record as its text.
void PrintTo(const RunsFileValues& values, std::ostream* os) {
    *os << '\n' << writeRunsFile(values).toStdString();
}

namespace {

using namespace fixtures;

// A run whose metre k was counted at `reaction` + (k - 1) * `perMetre`.
Run steadyRun(const char* date, const char* time, float reaction, float perMetre) {
    pelgor::Run run{date, time, 0, {}};
    for (int k = 1; k <= RaceMetres; ++k)
        run.metreTimes.push_back(reaction + float(k - 1) * perMetre);
    run.result = run.metreTimes.back();
    return run;
}

QByteArray metreLine(float reaction, float perMetre) {
    QByteArray line;
    for (float t : steadyRun("", "", reaction, perMetre).metreTimes)
        line += ' ' + QByteArray::number(t);
    return line;
}

RunsFileValues goldenRecord() {
    RunsFileValues v;
    v.ghost = true;
    v.best = steadyRun("2026-12-13", "14:05:09", 0.5f, 0.125f);
    v.last = steadyRun("2026-12-13", "14:06:01", 0.75f, 0.25f);
    v.finishes = {{"2026-12-13", "14:05:09", 12.875f, 1, Direction::Clockwise},
                  {"2026-12-13", "14:06:01", 25.5f, 2.5f, Direction::Anticlockwise}};
    return v;
}

// Times of the form a + k/8 and a + k/4 have short exact decimal forms, so the
// golden text can be built from them.
const QByteArray goldenText = "Pelgor runs 1\n"
                              "ghost on\n"
                              "best 2026-12-13 14:05:09 12.875" +
                              metreLine(0.5f, 0.125f) +
                              "\n"
                              "last 2026-12-13 14:06:01 25.5" +
                              metreLine(0.75f, 0.25f) +
                              "\n"
                              "finish 2026-12-13 14:05:09 12.875 1 clockwise\n"
                              "finish 2026-12-13 14:06:01 25.5 2.5 anticlockwise\n";

TEST(RunsFileFormat, WritesGoldenTextAndReadsItBack) {
    EXPECT_EQ(writeRunsFile(goldenRecord()), goldenText);
    EXPECT_EQ(readRunsFile(goldenText), goldenRecord());
    QByteArray crlf = goldenText;
    crlf.replace("\n", "\r\n");
    EXPECT_EQ(readRunsFile(crlf), goldenRecord()) << "CR LF line ends";
    EXPECT_EQ(readRunsFile(writeRunsFile({})), RunsFileValues{});
}

TEST(RunsFileFormat, WritesNumbersTheSameInEveryLocale) {
    RunsFileValues v;
    v.finishes = {{"2026-12-13", "14:05:09", 12.34375f, 1.5f, Direction::Clockwise}};
    EXPECT_TRUE(writeRunsFile(v).contains("finish 2026-12-13 14:05:09 12.34375 1.5 clockwise\n"));
}

// A damaged line is dropped and the rest kept; a foreign text is no record.
TEST(RunsFileFormat, DropsDamagedLinesAndIgnoresForeignText) {
    const QList<QByteArray> lines = goldenText.split('\n');
    auto without = [&](int index, const QByteArray& replacement) {
        QList<QByteArray> changed = lines;
        changed[index] = replacement;
        return changed.join('\n');
    };
    const QByteArray bestTimes = metreLine(0.5f, 0.125f);
    const struct {
        const char* name;
        QByteArray text;
        std::function<void(RunsFileValues&)> expect;
    } rows[] = {
        {"times that fall",
         without(2, "best 2026-12-13 14:05:09 12.875" + metreLine(0.5f, -0.125f)),
         [](RunsFileValues& v) { v.best.reset(); }},
        {"99 times",
         without(2, "best 2026-12-13 14:05:09 12.875" + bestTimes.left(bestTimes.lastIndexOf(' '))),
         [](RunsFileValues& v) { v.best.reset(); }},
        {"a time that is not a number", without(3, lines[3] + "x"),
         [](RunsFileValues& v) { v.last.reset(); }},
        {"a comma decimal", without(4, "finish 2026-12-13 14:05:09 12,875 1 clockwise"),
         [](RunsFileValues& v) { v.finishes.erase(v.finishes.begin()); }},
        {"no date", without(4, "finish 13.12.2026 14:05:09 12.875 1 clockwise"),
         [](RunsFileValues& v) { v.finishes.erase(v.finishes.begin()); }},
        {"a date one digit short", without(4, "finish 2026-12-3 14:05:09 12.875 1 clockwise"),
         [](RunsFileValues& v) { v.finishes.erase(v.finishes.begin()); }},
        {"a letter for a digit of the date",
         without(4, "finish 2026-1O-13 14:05:09 12.875 1 clockwise"),
         [](RunsFileValues& v) { v.finishes.erase(v.finishes.begin()); }},
        {"a date with a character more",
         without(4, "finish 2026-12-13x 14:05:09 12.875 1 clockwise"),
         [](RunsFileValues& v) { v.finishes.erase(v.finishes.begin()); }},
        {"a time with dashes", without(2, "best 2026-12-13 14-05-09 12.875" + bestTimes),
         [](RunsFileValues& v) { v.best.reset(); }},
        {"a time one digit short", without(5, "finish 2026-12-13 14:6:01 25.5 2.5 anticlockwise"),
         [](RunsFileValues& v) { v.finishes.pop_back(); }},
        // Digits of other scripts: an Arabic-Indic one (UTF-8) and a Latin-1
        // superscript two.
        {"an Arabic-Indic digit in the time",
         without(5, "finish 2026-12-13 14:06:0\xd9\xa1 25.5 2.5 anticlockwise"),
         [](RunsFileValues& v) { v.finishes.pop_back(); }},
        {"a superscript digit in the date",
         without(5, "finish 2026-12-1\xb2 14:06:01 25.5 2.5 anticlockwise"),
         [](RunsFileValues& v) { v.finishes.pop_back(); }},
        // A negative result could never be beaten: the line is damaged.
        {"a negative best", without(2, "best 2026-12-13 14:05:09 -1" + bestTimes),
         [](RunsFileValues& v) { v.best.reset(); }},
        {"a negative last", without(3, "last 2026-12-13 14:06:01 -0.5" + metreLine(0.75f, 0.25f)),
         [](RunsFileValues& v) { v.last.reset(); }},
        {"a negative finish", without(4, "finish 2026-12-13 14:05:09 -12.875 1 clockwise"),
         [](RunsFileValues& v) { v.finishes.erase(v.finishes.begin()); }},
        {"an unknown direction", without(5, "finish 2026-12-13 14:06:01 25.5 2.5 sideways"),
         [](RunsFileValues& v) { v.finishes.pop_back(); }},
        {"a size of 0", without(5, "finish 2026-12-13 14:06:01 25.5 0 anticlockwise"),
         [](RunsFileValues& v) { v.finishes.pop_back(); }},
        {"an odd ghost line", without(1, "ghost maybe"),
         [](RunsFileValues& v) { v.ghost = false; }},
        {"an unknown line", without(1, "ghost on\ncolour blue"), [](RunsFileValues&) {}},
        {"another version", without(0, "Pelgor runs 2"), [](RunsFileValues& v) { v = {}; }},
        {"another file", "\"Brantic Lumo! Score/Config\"\r\n" + goldenText,
         [](RunsFileValues& v) { v = {}; }},
        {"nothing", "", [](RunsFileValues& v) { v = {}; }},
        {"binary noise", QByteArray("\0\xff\n\n\0", 5), [](RunsFileValues& v) { v = {}; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RunsFileValues expected = goldenRecord();
        row.expect(expected);
        EXPECT_EQ(readRunsFile(row.text), expected);
    }
}

TEST(RunsFileFormat, KeepsTheNewestThousandFinishes) {
    RunsFileValues v;
    for (int i = 0; i < MaxFinishes + 5; ++i)
        v.finishes.push_back({"2026-12-13", "10:00:00", float(i), 1, Direction::Clockwise});
    const RunsFileValues read = readRunsFile(writeRunsFile(v));
    ASSERT_EQ(read.finishes.size(), size_t(MaxFinishes));
    EXPECT_EQ(read.finishes.front().result, 5);
    EXPECT_EQ(read.finishes.back().result, MaxFinishes + 4);

    RunsFileValues added = read;
    addRun(added, steadyRun("2026-12-14", "09:00:00", 0.5f, 0.2f), 1, Direction::Clockwise);
    ASSERT_EQ(added.finishes.size(), size_t(MaxFinishes));
    EXPECT_EQ(added.finishes.front().result, 6);
    EXPECT_EQ(added.finishes.back().date, "2026-12-14");
}

TEST(RunsFileFormat, AddingARunKeepsTheBestAndTheLast) {
    RunsFileValues v;
    const pelgor::Run slow = steadyRun("2026-12-13", "10:00:00", 0.5f, 0.2f);
    const pelgor::Run fast = steadyRun("2026-12-13", "10:01:00", 0.5f, 0.1f);
    const pelgor::Run slower = steadyRun("2026-12-13", "10:02:00", 0.5f, 0.3f);
    addRun(v, slow, 1, Direction::Clockwise);
    addRun(v, fast, 2, Direction::Anticlockwise);
    addRun(v, slower, 1, Direction::Clockwise);
    EXPECT_EQ(v.best, fast);
    EXPECT_EQ(v.last, slower);
    ASSERT_EQ(v.finishes.size(), 3u);
    EXPECT_EQ(v.finishes[1],
              (Finish{"2026-12-13", "10:01:00", fast.result, 2, Direction::Anticlockwise}));

    // A run without its 100 metres counts as a finish only.
    pelgor::Run broken = steadyRun("2026-12-13", "10:03:00", 0.5f, 0.01f);
    broken.metreTimes.pop_back();
    addRun(v, broken, 1, Direction::Clockwise);
    EXPECT_EQ(v.best, fast);
    EXPECT_EQ(v.last, slower);
    EXPECT_EQ(v.finishes.size(), 4u);
}

// ---------------------------------------------------------------------------
// The file on disk

TEST(RunsFileStore, SavesLoadsAndMergesWithAnotherCopy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = runsFilePath(dir.path() + '/');
    EXPECT_EQ(loadRunsFile(path), RunsFileValues{}) << "no file";

    // Both copies start from the golden record; the first adds a fast run and
    // saves, then the second, which added a slower one later and switched the
    // ghost off, saves.
    ASSERT_TRUE(saveRunsFileMerging(path, goldenRecord()));
    EXPECT_EQ(loadRunsFile(path), goldenRecord());
    RunsFileValues first = goldenRecord();
    const pelgor::Run fast = steadyRun("2026-12-14", "10:00:00", 0.25f, 0.0625f);
    addRun(first, fast, 1, Direction::Clockwise);
    ASSERT_TRUE(saveRunsFileMerging(path, first));
    RunsFileValues second = goldenRecord();
    second.ghost = false;
    const pelgor::Run later = steadyRun("2026-12-14", "10:00:05", 0.5f, 0.25f);
    addRun(second, later, 3, Direction::Clockwise);
    ASSERT_TRUE(saveRunsFileMerging(path, second));

    RunsFileValues expected = goldenRecord();
    expected.ghost = false;
    expected.best = fast;
    expected.last = later;
    expected.finishes.push_back({"2026-12-14", "10:00:00", fast.result, 1, Direction::Clockwise});
    expected.finishes.push_back({"2026-12-14", "10:00:05", later.result, 3, Direction::Clockwise});
    EXPECT_EQ(loadRunsFile(path), expected);

    // Saving again what is there changes nothing: no finish twice.
    ASSERT_TRUE(saveRunsFileMerging(path, expected));
    EXPECT_EQ(loadRunsFile(path), expected);

    // A copy whose last run is older than the one on disk saves: the later
    // last run and the better best stay.
    ASSERT_TRUE(saveRunsFileMerging(path, goldenRecord()));
    EXPECT_EQ(loadRunsFile(path).last, later);
    EXPECT_EQ(loadRunsFile(path).best, fast);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Pelgor.runs")});
}

TEST(RunsFileStore, AFailedSaveSaysWhichFileAndWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RaceRecord record;
    const QString path = dir.filePath("missing/Pelgor.runs");
    const std::optional<SaveFailure> failure = record.save(path);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->path, path);
    EXPECT_FALSE(failure->error.isEmpty());
}

TEST(SaveFailureText, NamesEachFileWithItsReasonABlankLineApart) {
    const QString text = saveFailureText({{"/home/p/Pelgor.dat", "No room left on the device"},
                                          {"/home/p/Pelgor.runs", "Permission denied"}});
    EXPECT_EQ(text, QStringLiteral("/home/p/Pelgor.dat could not be saved:\rNo room left on the "
                                   "device\r\r/home/p/Pelgor.runs could not be saved:\rPermission "
                                   "denied"));
    EXPECT_TRUE(saveFailureText({}).isEmpty());
}

TEST(RunsFileStore, ARecordDatesItsRunsAndListsTheResults) {
    RaceRecord record([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 8, 7)); });
    record.addFinish(13.5f, steadyRun("", "", 0.5f, 0.125f).metreTimes, 2, Direction::Clockwise);
    record.addFinish(12.5f, steadyRun("", "", 0.5f, 0.11f).metreTimes, 2, Direction::Clockwise);
    EXPECT_EQ(record.results(), (std::vector<float>{13.5f, 12.5f}));
    ASSERT_TRUE(record.values().best);
    EXPECT_EQ(record.values().best->date, "2026-12-13");
    EXPECT_EQ(record.values().best->timeOfDay, "09:08:07");
    EXPECT_EQ(record.values().best->result, 12.5f);
}

// Special files where the record should be: loading gives an empty record at
// once, saving replaces only a regular file or a link.
class RunsFileSpecial : public testing::TestWithParam<SpecialFile> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        path_ = runsFilePath(temp_.path() + '/');
        other_ = temp_.filePath("other.runs");
        ASSERT_TRUE(writeAll(other_, goldenText));
        ASSERT_TRUE(GetParam().make(path_, other_));
    }
    QTemporaryDir temp_;
    QString path_;
    QString other_;
};

TEST_P(RunsFileSpecial, LoadsOnlyARegularFileAndSavesOnlyOverOneOrALink) {
    // As root, a file of mode 000 is readable; the window tests run that case
    // as an ordinary user.
    if (QByteArrayView(GetParam().name) != "UnreadableFile" ||
        !QFile(path_).open(QFile::ReadOnly)) {
        EXPECT_EQ(loadRunsFile(path_), GetParam().readable ? goldenRecord() : RunsFileValues{});
    }

    const mode_t permissions = permissionsAfterSave(modeAt(path_));
    RunsFileValues values;
    values.ghost = true;
    // What a readable file held is merged in.
    RunsFileValues expected = values;
    mergeRuns(expected, loadRunsFile(path_));
    QString error;
    const bool saved = saveRunsFileMerging(path_, values, &error);
    EXPECT_EQ(readAll(other_), goldenText) << "written through a link";
    EXPECT_EQ(saved, GetParam().replaceable) << error.toStdString();
    if (saved) {
        EXPECT_FALSE(QFileInfo(path_).isSymLink());
        EXPECT_EQ(readAll(path_), writeRunsFile(expected));
        EXPECT_EQ(modeAt(path_) & 07777, permissions);
    }
    EXPECT_EQ(QDir(temp_.path()).entryList({"Pelgor.runs.*"}, QDir::AllEntries | QDir::Hidden),
              QStringList{})
        << "a copy was left behind";
}

INSTANTIATE_TEST_SUITE_P(Kinds, RunsFileSpecial, testing::ValuesIn(specialFiles),
                         [](const testing::TestParamInfo<SpecialFile>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace pelgor
