#include "records/racerecord.h"
#include "records/runsfile.h"

#include "datafile_fixtures.h"
#include "hostilefiles.h"
#include "keptcopies.h"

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
    // The result is 0 only until the times are known; it is then set to the time of the last
    // metre.
    pelgor::Run run{date, time, 0, {}};
    for (int k = 1; k <= RaceMetres; ++k)
        run.metreTimes.push_back(reaction + float(k - 1) * perMetre);
    // With a reaction of 0.5 and 0.125 per metre, metre 100 is counted at 0.5 + 99 * 0.125 =
    // 12.875, the result that stands in the golden text.
    run.result = run.metreTimes.back();
    return run;
}

// Metre times of 1/8 s each up to `finish`, a whole number of eighths from 13
// on: a run of that result.
std::vector<float> timesTo(float finish) {
    return steadyRun("", "", finish - 0.125f * (RaceMetres - 1), 0.125f).metreTimes;
}

QByteArray metreLine(float reaction, float perMetre) {
    QByteArray line;
    // A blank goes before each time, the first included, so the line can be appended directly to
    // the result. Date and time of day are not part of it and stay empty.
    for (float t : steadyRun("", "", reaction, perMetre).metreTimes)
        line += ' ' + QByteArray::number(t);
    return line;
}

const Category x1Clockwise{1, Direction::Clockwise};
const Category x4Anticlockwise{4, Direction::Anticlockwise};

RunsFileValues goldenRecord() {
    RunsFileValues v;
    v.ghost = true;
    v.best = {{x1Clockwise, steadyRun("2026-12-13", "14:05:09", 0.5f, 0.125f)},
              {x4Anticlockwise, steadyRun("2026-12-13", "14:06:01", 0.75f, 0.25f)}};
    v.last = v.best[1];
    v.finishes = {{"2026-12-13", "14:05:09", 12.875f, 1, Direction::Clockwise},
                  {"2026-12-13", "14:06:01", 25.5f, 4, Direction::Anticlockwise}};
    return v;
}

// Times of the form a + k/8 and a + k/4 have short exact decimal forms, so the
// golden text can be built from them.
const QByteArray goldenText = "Pelgor runs 2\n"
                              "ghost on\n"
                              "best 1 clockwise 2026-12-13 14:05:09 12.875" +
                              metreLine(0.5f, 0.125f) +
                              "\n"
                              "best 4 anticlockwise 2026-12-13 14:06:01 25.5" +
                              metreLine(0.75f, 0.25f) +
                              "\n"
                              "last 4 anticlockwise 2026-12-13 14:06:01 25.5" +
                              metreLine(0.75f, 0.25f) +
                              "\n"
                              "finish 2026-12-13 14:05:09 12.875 1 clockwise\n"
                              "finish 2026-12-13 14:06:01 25.5 4 anticlockwise\n";

TEST(RunsFileFormat, WritesGoldenTextAndReadsItBack) {
    EXPECT_EQ(writeRunsFile(goldenRecord()), goldenText);
    EXPECT_EQ(readRunsFile(goldenText), goldenRecord());
    // The same text with the other line ends has to give equal values, so no carriage return may
    // be left in the last field of a line.
    QByteArray crlf = goldenText;
    crlf.replace("\n", "\r\n");
    EXPECT_EQ(readRunsFile(crlf), goldenRecord()) << "CR LF line ends";
    // An empty record is also a valid text: it reads back as empty, not as a foreign file.
    EXPECT_EQ(readRunsFile(writeRunsFile({})), RunsFileValues{});
}

TEST(RunsFileFormat, WritesNumbersTheSameInEveryLocale) {
    RunsFileValues v;
    // 12.34375 is 12 + 11/32, which a float holds exactly. It has seven significant digits, one
    // more than QByteArray::number writes by default, so a shortened number would show as 12.3438.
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
    const auto dropFirstBest = [](RunsFileValues& v) { v.best.erase(v.best.begin()); };
    const auto dropFirstFinish = [](RunsFileValues& v) { v.finishes.erase(v.finishes.begin()); };
    const struct {
        const char* name;
        QByteArray text;
        std::function<void(RunsFileValues&)> expect;
    } rows[] = {
        {"times that fall",
         without(2, "best 1 clockwise 2026-12-13 14:05:09 12.875" + metreLine(0.5f, -0.125f)),
         dropFirstBest},
        {"99 times",
         without(2, "best 1 clockwise 2026-12-13 14:05:09 12.875" +
                        bestTimes.left(bestTimes.lastIndexOf(' '))),
         dropFirstBest},
        {"a time that is not a number", without(4, lines[4] + "x"),
         [](RunsFileValues& v) { v.last.reset(); }},
        {"a best without its category", without(2, "best 2026-12-13 14:05:09 12.875" + bestTimes),
         dropFirstBest},
        {"a best of an unknown direction",
         without(2, "best 1 sideways 2026-12-13 14:05:09 12.875" + bestTimes), dropFirstBest},
        {"a best on a pad of size 0",
         without(2, "best 0 clockwise 2026-12-13 14:05:09 12.875" + bestTimes), dropFirstBest},
        {"a comma decimal", without(5, "finish 2026-12-13 14:05:09 12,875 1 clockwise"),
         dropFirstFinish},
        {"no date", without(5, "finish 13.12.2026 14:05:09 12.875 1 clockwise"), dropFirstFinish},
        {"a date one digit short", without(5, "finish 2026-12-3 14:05:09 12.875 1 clockwise"),
         dropFirstFinish},
        {"a letter for a digit of the date",
         without(5, "finish 2026-1O-13 14:05:09 12.875 1 clockwise"), dropFirstFinish},
        {"a date with a character more",
         without(5, "finish 2026-12-13x 14:05:09 12.875 1 clockwise"), dropFirstFinish},
        {"a time with dashes",
         without(2, "best 1 clockwise 2026-12-13 14-05-09 12.875" + bestTimes), dropFirstBest},
        {"a time one digit short", without(6, "finish 2026-12-13 14:6:01 25.5 4 anticlockwise"),
         [](RunsFileValues& v) { v.finishes.pop_back(); }},
        // Digits of other scripts: an Arabic-Indic one (UTF-8) and a Latin-1
        // superscript two.
        {"an Arabic-Indic digit in the time",
         without(6, "finish 2026-12-13 14:06:0\xd9\xa1 25.5 4 anticlockwise"),
         [](RunsFileValues& v) { v.finishes.pop_back(); }},
        {"a superscript digit in the date",
         without(6, "finish 2026-12-1\xb2 14:06:01 25.5 4 anticlockwise"),
         [](RunsFileValues& v) { v.finishes.pop_back(); }},
        // A negative result could never be beaten: the line is damaged.
        {"a negative best", without(2, "best 1 clockwise 2026-12-13 14:05:09 -1" + bestTimes),
         dropFirstBest},
        {"a negative last",
         without(4, "last 4 anticlockwise 2026-12-13 14:06:01 -0.5" + metreLine(0.75f, 0.25f)),
         [](RunsFileValues& v) { v.last.reset(); }},
        {"a negative finish", without(5, "finish 2026-12-13 14:05:09 -12.875 1 clockwise"),
         dropFirstFinish},
        {"an unknown direction", without(6, "finish 2026-12-13 14:06:01 25.5 4 sideways"),
         [](RunsFileValues& v) { v.finishes.pop_back(); }},
        {"a size of 0", without(6, "finish 2026-12-13 14:06:01 25.5 0 anticlockwise"),
         [](RunsFileValues& v) { v.finishes.pop_back(); }},
        {"an odd ghost line", without(1, "ghost maybe"),
         [](RunsFileValues& v) { v.ghost = false; }},
        {"an unknown line", without(1, "ghost on\ncolour blue"), [](RunsFileValues&) {}},
        // A later version's file is left alone; one whose version is no number is foreign.
        {"a later version", without(0, "Pelgor runs 3"),
         [](RunsFileValues& v) {
             v = {};
             v.laterVersion = true;
         }},
        {"a version with a leading 0", without(0, "Pelgor runs 02"),
         [](RunsFileValues& v) { v = {}; }},
        {"version 0", without(0, "Pelgor runs 0"), [](RunsFileValues& v) { v = {}; }},
        {"a version that is no number", without(0, "Pelgor runs two"),
         [](RunsFileValues& v) { v = {}; }},
        {"another file", "\"Brantic Lumo! Score/Config\"\r\n" + goldenText,
         [](RunsFileValues& v) { v = {}; }},
        {"nothing", "", [](RunsFileValues& v) { v = {}; }},
        {"binary noise", QByteArray("\0\xff\n\n\0", 5), [](RunsFileValues& v) { v = {}; }},
        // What some editors write: a byte-order mark in front.
        {"a byte-order mark", "\xef\xbb\xbf" + goldenText, [](RunsFileValues&) {}},
        {"a byte-order mark and CR LF line ends",
         "\xef\xbb\xbf" + QByteArray(goldenText).replace("\n", "\r\n"), [](RunsFileValues&) {}},
        {"two byte-order marks", "\xef\xbb\xbf\xef\xbb\xbf" + goldenText,
         [](RunsFileValues& v) { v = {}; }},
        // Lines no race of the game could have given.
        {"a best on the x6 pad",
         without(2, "best 6 clockwise 2026-12-13 14:05:09 12.875" + bestTimes), dropFirstBest},
        {"a last on a pad of size 2.5",
         without(4, "last 2.5 anticlockwise 2026-12-13 14:06:01 25.5" + metreLine(0.75f, 0.25f)),
         [](RunsFileValues& v) { v.last.reset(); }},
        {"a best of the date 9999-99-99",
         without(2, "best 1 clockwise 9999-99-99 14:05:09 12.875" + bestTimes), dropFirstBest},
        {"a best whose metres all come at GO",
         without(2, "best 1 clockwise 2026-12-13 14:05:09 0" + metreLine(0, 0)), dropFirstBest},
        {"a best whose result is far before its 100th metre",
         without(2, "best 1 clockwise 2026-12-13 14:05:09 1" + bestTimes), dropFirstBest},
        {"a best whose last time is 1e30 s",
         without(2, "best 1 clockwise 2026-12-13 14:05:09 12.875" +
                        bestTimes.left(bestTimes.lastIndexOf(' ')) + " 1e30"),
         dropFirstBest},
        {"a finish on the x7 pad", without(5, "finish 2026-12-13 14:05:09 12.875 7 clockwise"),
         dropFirstFinish},
        {"a finish of 500 s", without(5, "finish 2026-12-13 14:05:09 500 1 clockwise"),
         dropFirstFinish},
        {"a finish at 24:00:00", without(5, "finish 2026-12-13 24:00:00 12.875 1 clockwise"),
         dropFirstFinish},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RunsFileValues expected = goldenRecord();
        row.expect(expected);
        EXPECT_EQ(readRunsFile(row.text), expected);
    }
}

TEST(RunsFileFormat, KeepsTheNewestThousandFinishes) {
    // Finish i has the result 10 + i/64 s.
    const auto result = [](int i) { return 10 + float(i) / 64; };
    RunsFileValues v;
    for (int i = 0; i < MaxFinishes + 5; ++i)
        v.finishes.push_back({"2026-12-13", "10:00:00", result(i), 1, Direction::Clockwise});
    const RunsFileValues read = readRunsFile(writeRunsFile(v));
    ASSERT_EQ(read.finishes.size(), size_t(MaxFinishes));
    EXPECT_EQ(read.finishes.front().result, result(5));
    EXPECT_EQ(read.finishes.back().result, result(MaxFinishes + 4));

    RunsFileValues added = read;
    addRun(added, steadyRun("2026-12-14", "09:00:00", 0.5f, 0.2f), 1, Direction::Clockwise);
    ASSERT_EQ(added.finishes.size(), size_t(MaxFinishes));
    EXPECT_EQ(added.finishes.front().result, result(6));
    EXPECT_EQ(added.finishes.back().date, "2026-12-14");
}

// Each category keeps its own best run; the last run is the last valid one,
// whatever its category; the ghost of a category is its own best run, and a
// category with no run has none.
TEST(RunsFileFormat, AddingRunsKeepsTheBestOfEachCategoryAndTheLast) {
    const Category x1Anticlockwise{1, Direction::Anticlockwise};
    const Category x2Clockwise{2, Direction::Clockwise};
    const struct {
        Category category;
        // The result is 0.5 + 99 times this value. The three runs of x1 clockwise take 20.3, 15.35
        // and 25.25, so the middle one is the best: a better run replaces the one kept and a worse
        // one does not.
        float perMetre;
    } runs[] = {
        {x1Clockwise, 0.2f},     {x2Clockwise, 0.1f},  {x1Clockwise, 0.15f},
        {x1Anticlockwise, 0.3f}, {x1Clockwise, 0.25f}, {x2Clockwise, 0.12f},
    };
    RunsFileValues v;
    int second = 0;
    // Inside a test body the plain name Run finds the member function of testing::Test first, so
    // the type needs its namespace.
    std::vector<pelgor::Run> added;
    for (const auto& run : runs) {
        // The seconds are padded to two digits, 10:00:00 to 10:00:05, as the format asks for. They
        // also give each run a moment of its own.
        added.push_back(steadyRun(
            "2026-12-13", qPrintable(QStringLiteral("10:00:%1").arg(second++, 2, 10, QChar(u'0'))),
            0.5f, run.perMetre));
        addRun(v, added.back(), run.category.padSize, run.category.direction);
    }
    // The order is that of the categories, not of the adding: size first, then clockwise before
    // anticlockwise. The x2 run was added second and still comes last.
    const std::vector<CategoryRun> expectedBest{
        {x1Clockwise, added[2]}, {x1Anticlockwise, added[3]}, {x2Clockwise, added[1]}};
    EXPECT_EQ(v.best, expectedBest);
    // The last run is the sixth, although it is slower than the best of its category: 12.38
    // against 10.4.
    EXPECT_EQ(v.last, (CategoryRun{x2Clockwise, added[5]}));
    ASSERT_EQ(v.finishes.size(), 6u);
    EXPECT_EQ(v.finishes[3].category(), x1Anticlockwise);

    // The two rows without a ghost are a known size in a direction not yet run and a size not run
    // at all; neither may borrow the best of a neighbouring category.
    const struct {
        Category category;
        const pelgor::Run* ghost;
    } ghosts[] = {
        {x1Clockwise, &added[2]},
        {x2Clockwise, &added[1]},
        {x1Anticlockwise, &added[3]},
        {{2, Direction::Anticlockwise}, nullptr},
        {{5, Direction::Clockwise}, nullptr},
    };
    for (const auto& row : ghosts) {
        SCOPED_TRACE(categoryText(row.category).toStdString());
        const pelgor::Run* ghost = bestRunOf(v, row.category);
        // Either both pointers are null or neither is, so the comparison below can follow both.
        ASSERT_EQ(ghost != nullptr, row.ghost != nullptr);
        if (ghost) {
            EXPECT_EQ(*ghost, *row.ghost);
        }
    }

    // A run without its 100 metres counts as a finish only.
    pelgor::Run broken = steadyRun("2026-12-13", "10:03:00", 0.5f, 0.01f);
    // Its result stays 1.49, which would beat the best of 15.35. Only the missing metre keeps it
    // from becoming the best and the last run.
    broken.metreTimes.pop_back();
    addRun(v, broken, 1, Direction::Clockwise);
    EXPECT_EQ(v.best, expectedBest);
    EXPECT_EQ(v.last, (CategoryRun{x2Clockwise, added[5]}));
    EXPECT_EQ(v.finishes.size(), 7u);
}

// A race whose pad was changed before its finish is a finish of the pad it was
// begun on and nobody's run, however fast: neither a best run nor the last run,
// on a record with runs or on one without.
TEST(RunsFileFormat, ARaceOnAChangedPadIsOnlyAFinish) {
    RunsFileValues v;
    addRun(v, steadyRun("2026-12-13", "10:00:00", 0.5f, 0.2f), 1, Direction::Clockwise);
    const RunsFileValues before = v;
    const pelgor::Run faster = steadyRun("2026-12-13", "10:01:00", 0.5f, 0.1f);
    for (const Category& begunOn : {x1Clockwise, x4Anticlockwise}) {
        SCOPED_TRACE(categoryText(begunOn).toStdString());
        v = before;
        addRun(v, faster, begunOn.padSize, begunOn.direction, RacePad::Changed);
        EXPECT_EQ(v.best, before.best);
        EXPECT_EQ(v.last, before.last);
        ASSERT_EQ(v.finishes.size(), 2u);
        EXPECT_EQ(v.finishes[1], (Finish{"2026-12-13", "10:01:00", faster.result, begunOn.padSize,
                                         begunOn.direction}));

        RunsFileValues none;
        addRun(none, faster, begunOn.padSize, begunOn.direction, RacePad::Changed);
        EXPECT_TRUE(none.best.empty());
        EXPECT_FALSE(none.last.has_value());
        ASSERT_EQ(none.finishes.size(), 1u);
        EXPECT_EQ(none.finishes[0].category(), begunOn);
    }
}

TEST(RunsFileFormat, CategoriesReadAsThePlayerDoes) {
    EXPECT_EQ(categoryText(x1Clockwise), "x1 pad, clockwise");
    EXPECT_EQ(categoryText(x4Anticlockwise), "x4 pad, anticlockwise");
    // A data file may give the pad a size of its own, which messages name.
    EXPECT_EQ(categoryText({2.5f, Direction::Anticlockwise}), "x2.5 pad, anticlockwise");
}

// A record of the first version, which kept one best over every category: its
// best and last runs go to the categories of the finishes run at the same
// moments; a run that matches no finish is dropped.
TEST(RunsFileFormat, AFirstVersionRecordIsReadIntoCategories) {
    const QByteArray fast = metreLine(0.5f, 0.125f);
    const QByteArray slow = metreLine(0.75f, 0.25f);
    // The moments decide the category: the best run of 14:05:09 matches the finish on x2
    // anticlockwise, and the last run of 14:06:01 the one on x1 clockwise. The best and last lines
    // of this version name no category themselves.
    const QByteArray finishes = "finish 2026-12-13 14:05:09 12.875 2 anticlockwise\n"
                                "finish 2026-12-13 14:06:01 25.5 1 clockwise\n";
    const pelgor::Run fastRun = steadyRun("2026-12-13", "14:05:09", 0.5f, 0.125f);
    const pelgor::Run slowRun = steadyRun("2026-12-13", "14:06:01", 0.75f, 0.25f);
    const Category x2Anticlockwise{2, Direction::Anticlockwise};

    const RunsFileValues read =
        readRunsFile("Pelgor runs 1\nghost on\n"
                     "best 2026-12-13 14:05:09 12.875" +
                     fast + "\nlast 2026-12-13 14:06:01 25.5" + slow + "\n" + finishes);
    EXPECT_TRUE(read.ghost);
    // One best was stored, so one category gets a best; the finishes alone carry no metre times to
    // make another from.
    EXPECT_EQ(read.best, (std::vector<CategoryRun>{{x2Anticlockwise, fastRun}}));
    EXPECT_EQ(read.last, (CategoryRun{x1Clockwise, slowRun}));
    EXPECT_EQ(read.finishes.size(), 2u);
    EXPECT_EQ(bestRunOf(read, x1Clockwise), nullptr) << "the last run's category has no best";

    // Runs of moments no finish has.
    const RunsFileValues unmatched =
        readRunsFile("Pelgor runs 1\nghost off\n"
                     "best 2026-12-12 09:00:00 12.875" +
                     fast + "\nlast 2026-12-12 09:01:00 25.5" + slow + "\n" + finishes);
    // The two runs are a day older than the finishes, so no category can be found for them. The
    // finishes do not depend on them and stay.
    EXPECT_TRUE(unmatched.best.empty());
    EXPECT_FALSE(unmatched.last.has_value());
    EXPECT_EQ(unmatched.finishes.size(), 2u);

    // Written again, it is a record of today's version.
    EXPECT_EQ(readRunsFile(writeRunsFile(read)), read);
    EXPECT_TRUE(writeRunsFile(read).startsWith("Pelgor runs 2\n"));
}

// A finished race is recorded only as far as it is a race of the game: a run
// that breaks a rule of its own is a finish only, and a race on a pad the
// Option menu does not offer (a data file may give any size) or with a result
// the clock cannot give is not recorded at all.
TEST(RunsFileFormat, AddingARunKeepsWhatARaceCanBe) {
    const pelgor::Run good = steadyRun("2026-12-14", "09:00:00", 0.5f, 0.125f);
    pelgor::Run short99 = good;
    short99.metreTimes.pop_back();
    pelgor::Run falling = good;
    std::swap(falling.metreTimes[10], falling.metreTimes[11]);
    pelgor::Run untimed = good;
    untimed.result = 0;
    pelgor::Run dateless = good;
    dateless.date = "2026-13-01";
    const struct {
        const char* why;
        const pelgor::Run& run;
        float padSize;
        bool kept, finish;
    } rows[] = {
        {"a run on the x5 pad", good, 5, true, true},
        {"99 metres", short99, 1, false, true},
        {"times that fall", falling, 1, false, true},
        {"the x7 pad of a data file", good, 7, false, false},
        {"the x2.5 pad of a data file", good, 2.5f, false, false},
        {"no tick before the finish", untimed, 1, false, false},
        {"no day", dateless, 1, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        RunsFileValues v;
        addRun(v, row.run, row.padSize, Direction::Anticlockwise);
        EXPECT_EQ(v.last.has_value(), row.kept);
        EXPECT_EQ(v.best.size(), row.kept ? 1u : 0u);
        EXPECT_EQ(v.finishes.size(), row.finish ? 1u : 0u);
        // What was added reads back as it is.
        EXPECT_EQ(readRunsFile(writeRunsFile(v)), v);
    }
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
    expected.best[0] = {x1Clockwise, fast};
    expected.best.insert(expected.best.begin() + 1, {{3, Direction::Clockwise}, later});
    expected.last = CategoryRun{{3, Direction::Clockwise}, later};
    expected.finishes.push_back({"2026-12-14", "10:00:00", fast.result, 1, Direction::Clockwise});
    expected.finishes.push_back({"2026-12-14", "10:00:05", later.result, 3, Direction::Clockwise});
    EXPECT_EQ(loadRunsFile(path), expected);

    // Saving again what is there changes nothing: no finish twice.
    ASSERT_TRUE(saveRunsFileMerging(path, expected));
    EXPECT_EQ(loadRunsFile(path), expected);

    // A copy whose last run is older than the one on disk saves: the later
    // last run and the better best stay.
    ASSERT_TRUE(saveRunsFileMerging(path, goldenRecord()));
    EXPECT_EQ(loadRunsFile(path).last, expected.last);
    EXPECT_EQ(loadRunsFile(path).best, expected.best);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Pelgor.runs")});
}

// Two copies merge per category: the better best of each, whichever copy holds it.
TEST(RunsFileStore, TwoCopiesMergeTheBetterBestOfEachCategory) {
    const Category x2Clockwise{2, Direction::Clockwise};
    const pelgor::Run a1 = steadyRun("2026-12-14", "10:00:00", 0.5f, 0.2f);
    const pelgor::Run b1 = steadyRun("2026-12-14", "10:00:01", 0.5f, 0.1f);
    const pelgor::Run a2 = steadyRun("2026-12-14", "10:00:02", 0.5f, 0.1f);
    const pelgor::Run b2 = steadyRun("2026-12-14", "10:00:03", 0.5f, 0.3f);
    RunsFileValues first, second;
    addRun(first, a1, 1, Direction::Clockwise);
    addRun(first, a2, 2, Direction::Clockwise);
    addRun(second, b1, 1, Direction::Clockwise);
    addRun(second, b2, 2, Direction::Clockwise);
    addRun(second, b2, 4, Direction::Anticlockwise);

    RunsFileValues merged = first;
    mergeRuns(merged, second);
    EXPECT_EQ(merged.best, (std::vector<CategoryRun>{
                               {x1Clockwise, b1}, {x2Clockwise, a2}, {x4Anticlockwise, b2}}));
    EXPECT_EQ(merged.last, second.last);
    RunsFileValues mergedOtherWay = second;
    mergeRuns(mergedOtherWay, first);
    EXPECT_EQ(mergedOtherWay.best, merged.best);
}

// A record written by a later version of the game is neither overwritten nor
// shrunk: the save fails, saying why, and the file stays as it was. It is the
// file on disk at the save that counts: another copy of a later version may
// have written it after this one read its own record (or found none).
TEST(RunsFileStore, ALaterVersionsRecordIsLeftAlone) {
    const QByteArray later = "Pelgor runs 3\nghost on\nbest in a form this version cannot read\n";
    const struct {
        const char* name;
        std::optional<QByteArray> atStart; // the file this copy reads; none when missing
    } rows[] = {
        {"read at the start", later},
        {"written after a record of this version was read", goldenText},
        {"written where there was none", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = runsFilePath(dir.path() + '/');
        if (row.atStart) {
            ASSERT_TRUE(writeAll(path, *row.atStart));
        }

        RaceRecord record;
        record.load(path);
        EXPECT_EQ(record.values().laterVersion, row.atStart == later);
        if (row.atStart == later) {
            EXPECT_TRUE(record.values().best.empty());
        }
        record.addFinish(13.5f, timesTo(13.5f), 1, Direction::Clockwise);
        ASSERT_TRUE(writeAll(path, later)) << "the other copy's save";
        const std::optional<SaveFailure> failure = record.save(path);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->path, path);
        EXPECT_TRUE(failure->error.contains("later version")) << failure->error.toStdString();
        EXPECT_EQ(readAll(path), later);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("Pelgor.runs")});
    }
}

// ---------------------------------------------------------------------------
// A record that cannot be read whole

// A session's clock: every run it adds is dated 2027-01-03 12:05:01.
QDateTime sessionClock() {
    return QDateTime(QDate(2027, 1, 3), QTime(12, 5, 1));
}

testing::AssertionResult saves(RaceRecord& record, const QString& path) {
    const std::optional<SaveFailure> failure = record.save(path);
    if (failure)
        return testing::AssertionFailure() << "not saved: " << failure->error.toStdString();
    return testing::AssertionSuccess();
}

// A session reads the record at its start, adds a race and saves at its end. A
// record that cannot be read whole is kept as it was beside it the moment it
// is read, and only once: not at the save, nor at a later start that finds
// the same text again. One that can be (a byte-order mark in front, CR LF line
// ends, an empty line) is read as any other and no copy is made.
TEST(RunsFileKeeping, ARecordNotReadWholeIsKeptOnceBeforeAnythingIsDropped) {
    const QList<QByteArray> lines = goldenText.split('\n');
    auto with = [&](int index, const QByteArray& replacement) {
        QList<QByteArray> changed = lines;
        changed[index] = replacement;
        return changed.join('\n');
    };
    QByteArray crlf = goldenText;
    crlf.replace("\n", "\r\n");
    const QByteArray bom = "\xef\xbb\xbf";
    QByteArray thousandMore = goldenText;
    for (int i = 0; i < MaxFinishes; ++i)
        thousandMore += QStringLiteral("finish 2026-12-14 10:%1:%2 20 1 clockwise\n")
                            .arg(i / 60, 2, 10, QChar('0'))
                            .arg(i % 60, 2, 10, QChar('0'))
                            .toLatin1();
    const QByteArray slowerBest =
        "best 1 clockwise " + runWords(steadyRun("2026-12-13", "14:07:00", 0.5f, 0.25f));
    const struct {
        const char* name;
        QByteArray text;
        bool readWhole;
    } rows[] = {
        {"a byte-order mark", bom + goldenText, true},
        {"CR LF line ends", crlf, true},
        {"a byte-order mark and CR LF line ends", bom + crlf, true},
        {"an empty line", with(5, "\n" + lines[5]), true},
        {"a stray space in a finish", with(5, "finish 2026-12-13  14:05:09 12.875 1 clockwise"),
         false},
        {"a stray space after the version", with(0, "Pelgor runs 2 "), false},
        {"a damaged line",
         with(2, "best 1 clockwise 2026-12-13 14:05:09 12.875" + metreLine(0.5f, -0.125f)), false},
        {"an unknown line", with(1, "ghost on\ncolour blue"), false},
        {"a slower best of a category after its best", with(2, lines[2] + '\n' + slowerBest),
         false},
        {"finishes past the thousandth", thousandMore, false},
        {"a foreign header", with(0, "Pelgor rons 2"), false},
        {"a byte-order mark of UTF-16", "\xff\xfe" + goldenText, false},
        {"another program's file", "\"Brantic Lumo! Score/Config\"\r\n" + goldenText, false},
        {"a first-version best run with no finish at its moment",
         "Pelgor runs 1\nghost on\nbest 2026-12-13 14:05:09 12.875" + metreLine(0.5f, 0.125f) +
             '\n',
         false},
        {"binary noise", QByteArray("\0\xff\n\n\0", 5), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = runsFilePath(dir.path() + '/');
        ASSERT_TRUE(writeAll(path, row.text));

        RaceRecord record(sessionClock);
        record.load(path);
        const std::map<QString, QByteArray> copies = keptCopies(dir.path(), RunsFileName);
        if (row.readWhole) {
            EXPECT_EQ(record.values(), goldenRecord());
            EXPECT_TRUE(copies.empty());
        } else if (copies.size() != 1u) {
            ADD_FAILURE() << copies.size() << " copies kept";
            continue;
        } else {
            EXPECT_EQ(copies.begin()->second, row.text) << "not the file as it was";
            EXPECT_TRUE(isKeptCopyName(copies.begin()->first, RunsFileName))
                << copies.begin()->first.toStdString();
        }

        record.addFinish(13.5f, steadyRun("", "", 0.5f, 0.13f).metreTimes, 1, Direction::Clockwise);
        ASSERT_TRUE(saves(record, path));
        EXPECT_EQ(loadRunsFile(path), record.values()) << "what was read, and the race";
        EXPECT_EQ(keptCopies(dir.path(), RunsFileName), copies) << "the save kept another copy";

        // The next session reads the saved record whole.
        RaceRecord next(sessionClock);
        next.load(path);
        EXPECT_EQ(next.values(), record.values());
        ASSERT_TRUE(saves(next, path));
        // The same text found again (a save that failed, a file put back) is
        // already kept.
        ASSERT_TRUE(writeAll(path, row.text));
        RaceRecord again(sessionClock);
        again.load(path);
        EXPECT_EQ(keptCopies(dir.path(), RunsFileName), copies) << "kept twice";
    }
}

// Another copy of the game (or a hand) left a record at the save that cannot be
// read whole: it is kept before the save, and what can be read of it is merged.
TEST(RunsFileKeeping, ARecordNotReadWholeAtTheSaveIsKeptAndMerged) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = runsFilePath(dir.path() + '/');
    ASSERT_TRUE(writeAll(path, goldenText));
    RaceRecord mine(sessionClock);
    mine.load(path);
    ASSERT_EQ(mine.values(), goldenRecord());

    const QByteArray theirs = goldenText + "finish 2026-12-14 09:00:00 14.5 2 clockwise\n" +
                              "best 2 clockwise 2026-12-14 09:00:00 14.5 damaged\n";
    ASSERT_TRUE(writeAll(path, theirs));
    mine.addFinish(13.5f, steadyRun("", "", 0.5f, 0.13f).metreTimes, 1, Direction::Clockwise);
    ASSERT_TRUE(saves(mine, path));

    const std::map<QString, QByteArray> copies = keptCopies(dir.path(), RunsFileName);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies.begin()->second, theirs);
    const RunsFileValues saved = loadRunsFile(path);
    std::vector<Finish> expected = goldenRecord().finishes;
    expected.push_back({"2026-12-14", "09:00:00", 14.5f, 2, Direction::Clockwise});
    expected.push_back({"2027-01-03", "12:05:01", 13.5f, 1, Direction::Clockwise});
    EXPECT_EQ(saved.finishes, expected);
}

// A copy kept earlier is never replaced, even one made in the same second.
TEST(RunsFileKeeping, AnEarlierCopyIsNeverReplaced) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = runsFilePath(dir.path() + '/');
    const QByteArray damaged = "Pelgor runs 2\nghost on\nfinish damaged\n";
    ASSERT_TRUE(writeAll(path, damaged));
    // Copies of other texts under the names of this second and the next two.
    const QDateTime now = QDateTime::currentDateTime();
    std::map<QString, QByteArray> earlier;
    for (int s = 0; s < 3; ++s) {
        const QString stamp = now.addSecs(s).toString(QStringLiteral("yyyy-MM-dd-hhmmss"));
        for (const QString& name : {QStringLiteral("Pelgor.runs.unread-") + stamp,
                                    QStringLiteral("Pelgor.runs.unread-") + stamp + "-2"}) {
            earlier[name] = "earlier copy " + name.toUtf8();
            ASSERT_TRUE(writeAll(dir.filePath(name), earlier[name]));
        }
    }

    RaceRecord record;
    record.load(path);
    std::map<QString, QByteArray> copies = keptCopies(dir.path(), RunsFileName);
    ASSERT_EQ(copies.size(), earlier.size() + 1);
    for (const auto& [name, bytes] : earlier) {
        EXPECT_EQ(copies[name], bytes) << name.toStdString();
        copies.erase(name);
    }
    EXPECT_EQ(copies.begin()->second, damaged);
    EXPECT_TRUE(isKeptCopyName(copies.begin()->first, RunsFileName))
        << copies.begin()->first.toStdString();
}

// A file not read whole of which no copy can be kept (here the copy is over a
// file size limit that the saved file is not) is left as it is: the save fails,
// saying why, and leaves nothing beside it.
TEST(FileKeeping, AFileNoCopyOfWhichCanBeKeptIsLeftAsItIs) {
    const QByteArray unread = "not a file of the game's\n" + QByteArray(8000, 'x');
    const struct {
        const char* name;
        QLatin1StringView fileName;
        std::function<bool(const QString& path, QString* error)> save;
    } rows[] = {
        {"the data file", DataFileName,
         [](const QString& path, QString* error) {
             return saveDataFileMerging(path, goldenValues(), error);
         }},
        {"the race's record", RunsFileName,
         [](const QString& path, QString* error) {
             return saveRunsFileMerging(path, goldenRecord(), error);
         }},
    };
    ASSERT_LT(writeRunsFile(goldenRecord()).size(), 4096);
    ASSERT_LT(writeDataFile(goldenValues()).size(), 4096);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(row.fileName);
        ASSERT_TRUE(writeAll(path, unread));
        QString error;
        bool saved = false;
        {
            const FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.active());
            saved = row.save(path, &error);
        }
        EXPECT_FALSE(saved);
        EXPECT_TRUE(error.startsWith("It could not be read whole, and no copy of it could be "
                                     "kept beside it ("))
            << error.toStdString();
        EXPECT_EQ(readAll(path), unread);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{row.fileName})
            << "something was left beside it";
    }
}

TEST(RunsFileStore, AFailedSaveSaysWhichFileAndWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RaceRecord record;
    // The folder "missing" is never made, so no file can be created in it.
    const QString path = dir.filePath("missing/Pelgor.runs");
    const std::optional<SaveFailure> failure = record.save(path);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->path, path);
    EXPECT_FALSE(failure->error.isEmpty());
}

TEST(SaveFailureText, NamesEachFileWithItsReasonABlankLineApart) {
    // A line break within a text is \r, so \r\r between two failures gives the blank line. With no
    // failures there is no text at all, not even a heading.
    const QString text = saveFailureText({{"/home/p/Pelgor.dat", "No room left on the device"},
                                          {"/home/p/Pelgor.runs", "Permission denied"}});
    EXPECT_EQ(text, QStringLiteral("/home/p/Pelgor.dat could not be saved:\rNo room left on the "
                                   "device\r\r/home/p/Pelgor.runs could not be saved:\rPermission "
                                   "denied"));
    EXPECT_TRUE(saveFailureText({}).isEmpty());
}

TEST(KeptCopyText, NamesEachFileAndItsCopyABlankLineApart) {
    const QString text =
        keptCopyText({{"/home/p/Pelgor.dat", "/home/p/Pelgor.dat.unread-2027-01-03-120501"},
                      {"/home/p/Pelgor.runs", "/home/p/Pelgor.runs.unread-2027-01-03-120501-2"}});
    EXPECT_EQ(text, QStringLiteral("/home/p/Pelgor.dat could not be read whole. A copy of it as it "
                                   "was is kept in:\r/home/p/Pelgor.dat.unread-2027-01-03-120501"
                                   "\r\r/home/p/Pelgor.runs could not be read whole. A copy of it "
                                   "as it was is kept in:\r/home/p/Pelgor.runs.unread-2027-01-03-"
                                   "120501-2"));
    EXPECT_TRUE(keptCopyText({}).isEmpty());
}

TEST(RunsFileStore, ARecordDatesItsRunsAndListsTheResults) {
    RaceRecord record([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 8, 7)); });
    record.addFinish(13.5f, timesTo(13.5f), 2, Direction::Clockwise);
    record.addFinish(12.5f, timesTo(12.5f), 2, Direction::Clockwise);
    record.addFinish(14.5f, timesTo(14.5f), 1, Direction::Clockwise);
    EXPECT_EQ(record.results({2, Direction::Clockwise}), (std::vector<float>{13.5f, 12.5f}));
    EXPECT_EQ(record.results({1, Direction::Clockwise}), (std::vector<float>{14.5f}));
    EXPECT_TRUE(record.results({2, Direction::Anticlockwise}).empty());
    const pelgor::Run* best = bestRunOf(record.values(), {2, Direction::Clockwise});
    ASSERT_TRUE(best);
    EXPECT_EQ(best->date, "2026-12-13");
    EXPECT_EQ(best->timeOfDay, "09:08:07");
    EXPECT_EQ(best->result, 12.5f);
}

// The race's record takes a race whose pad was changed as a finish of the pad it
// was begun on: listed with that pad's results, but not its best or last run.
TEST(RunsFileStore, ARecordListsARaceOnAChangedPadButKeepsNoRunOfIt) {
    RaceRecord record([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 8, 7)); });
    const Category x2Clockwise{2, Direction::Clockwise};
    record.addFinish(12.86f, steadyRun("", "", 0.5f, 0.125f).metreTimes, 2, Direction::Clockwise,
                     RacePad::Kept);
    record.addFinish(11.38f, steadyRun("", "", 0.5f, 0.11f).metreTimes, 2, Direction::Clockwise,
                     RacePad::Changed);
    EXPECT_EQ(record.results(x2Clockwise), (std::vector<float>{12.86f, 11.38f}));
    const pelgor::Run* best = bestRunOf(record.values(), x2Clockwise);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->result, 12.86f);
    ASSERT_TRUE(record.values().last.has_value());
    EXPECT_EQ(record.values().last->run.result, 12.86f);
}

// ---------------------------------------------------------------------------
// Races by touch

const Category x1ClockwiseByTouch{1, Direction::Clockwise, RaceInput::Touch};
const Category x4AnticlockwiseByTouch{4, Direction::Anticlockwise, RaceInput::Touch};

// The golden record with races by touch beside its races with the pointer, on
// the same pads.
RunsFileValues mixedRecord() {
    RunsFileValues v = goldenRecord();
    const CategoryRun touchX1{x1ClockwiseByTouch,
                              steadyRun("2026-12-13", "14:07:00", 0.75f, 0.25f)};
    const CategoryRun touchX4{x4AnticlockwiseByTouch,
                              steadyRun("2026-12-13", "14:08:00", 0.5f, 0.125f)};
    v.best = {v.best[0], touchX1, v.best[1], touchX4};
    v.last = touchX4;
    v.finishes.push_back(
        {"2026-12-13", "14:07:00", 25.5f, 1, Direction::Clockwise, RaceInput::Touch});
    v.finishes.push_back(
        {"2026-12-13", "14:08:00", 12.875f, 4, Direction::Anticlockwise, RaceInput::Touch});
    return v;
}

// A race by touch is written as the pointer's is, with "touch" after the
// direction; the pointer's lines are written as they always were.
const QByteArray mixedText = "Pelgor runs 2\n"
                             "ghost on\n"
                             "best 1 clockwise 2026-12-13 14:05:09 12.875" +
                             metreLine(0.5f, 0.125f) +
                             "\n"
                             "best 1 clockwise touch 2026-12-13 14:07:00 25.5" +
                             metreLine(0.75f, 0.25f) +
                             "\n"
                             "best 4 anticlockwise 2026-12-13 14:06:01 25.5" +
                             metreLine(0.75f, 0.25f) +
                             "\n"
                             "best 4 anticlockwise touch 2026-12-13 14:08:00 12.875" +
                             metreLine(0.5f, 0.125f) +
                             "\n"
                             "last 4 anticlockwise touch 2026-12-13 14:08:00 12.875" +
                             metreLine(0.5f, 0.125f) +
                             "\n"
                             "finish 2026-12-13 14:05:09 12.875 1 clockwise\n"
                             "finish 2026-12-13 14:06:01 25.5 4 anticlockwise\n"
                             "finish 2026-12-13 14:07:00 25.5 1 clockwise touch\n"
                             "finish 2026-12-13 14:08:00 12.875 4 anticlockwise touch\n";

TEST(RunsFileTouch, WritesRacesByTouchBesideThePointersAndReadsThemBack) {
    EXPECT_EQ(writeRunsFile(mixedRecord()), mixedText);
    bool whole = false;
    EXPECT_EQ(readRunsFile(mixedText, &whole), mixedRecord());
    EXPECT_TRUE(whole);
    QByteArray crlf = mixedText;
    crlf.replace("\n", "\r\n");
    EXPECT_EQ(readRunsFile(crlf), mixedRecord()) << "CR LF line ends";

    // Without its touch lines the text is that of the pointer's record (whose
    // last run is by touch here), line for line.
    QList<QByteArray> pointerLines;
    for (const QByteArray& line : mixedText.split('\n'))
        if (!line.contains(" touch"))
            pointerLines.append(line);
    RunsFileValues pointerRecord = goldenRecord();
    pointerRecord.last.reset();
    EXPECT_EQ(pointerLines.join('\n'), writeRunsFile(pointerRecord));
}

// A record written before races by touch (every record of the game so far)
// holds races with the pointer, and is written back byte for byte.
TEST(RunsFileTouch, ARecordWithoutTouchIsOfPointerRacesAndWrittenBackAsItWas) {
    const QByteArray firstVersion = "Pelgor runs 1\nghost off\n"
                                    "best 2026-12-13 14:05:09 12.875" +
                                    metreLine(0.5f, 0.125f) +
                                    "\nfinish 2026-12-13 14:05:09 12.875 2 anticlockwise\n";
    const struct {
        const char* name;
        QByteArray text;
        QByteArray writtenBack;
    } rows[] = {
        {"today's record", goldenText, goldenText},
        {"a record of the first version", firstVersion,
         "Pelgor runs 2\nghost off\nbest 2 anticlockwise 2026-12-13 14:05:09 12.875" +
             metreLine(0.5f, 0.125f) + "\nfinish 2026-12-13 14:05:09 12.875 2 anticlockwise\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const RunsFileValues read = readRunsFile(row.text);
        ASSERT_FALSE(read.best.empty());
        for (const CategoryRun& best : read.best)
            EXPECT_EQ(best.category.input, RaceInput::Pointer);
        if (read.last) {
            EXPECT_EQ(read.last->category.input, RaceInput::Pointer);
        }
        for (const Finish& finish : read.finishes)
            EXPECT_EQ(finish.input, RaceInput::Pointer);
        EXPECT_EQ(writeRunsFile(read), row.writtenBack);
    }
}

// A touch line that is not one is dropped, as any damaged line, and the rest
// kept.
TEST(RunsFileTouch, DropsDamagedTouchLines) {
    const QList<QByteArray> lines = mixedText.split('\n');
    auto with = [&](int index, const QByteArray& replacement) {
        QList<QByteArray> changed = lines;
        changed[index] = replacement;
        return changed.join('\n');
    };
    const QByteArray times = metreLine(0.75f, 0.25f);
    const QByteArray when = " 2026-12-13 14:07:00 25.5";
    const auto dropTouchX1Best = [](RunsFileValues& v) { v.best.erase(v.best.begin() + 1); };
    const auto dropTouchX1Finish = [](RunsFileValues& v) {
        v.finishes.erase(v.finishes.begin() + 2);
    };
    const struct {
        const char* name;
        QByteArray text;
        std::function<void(RunsFileValues&)> expect;
    } rows[] = {
        {"touch before the direction", with(3, "best 1 touch clockwise" + when + times),
         dropTouchX1Best},
        {"touch before the size", with(3, "best touch 1 clockwise" + when + times),
         dropTouchX1Best},
        {"Touch with a capital", with(3, "best 1 clockwise Touch" + when + times), dropTouchX1Best},
        {"touch twice", with(3, "best 1 clockwise touch touch" + when + times), dropTouchX1Best},
        {"another input", with(3, "best 1 clockwise pen" + when + times), dropTouchX1Best},
        {"a touch best of 99 times",
         with(3, "best 1 clockwise touch" + when + times.left(times.lastIndexOf(' '))),
         dropTouchX1Best},
        {"a touch best on the x6 pad", with(3, "best 6 clockwise touch" + when + times),
         dropTouchX1Best},
        {"a touch last of another direction",
         with(6, "last 4 sideways touch 2026-12-13 14:08:00 12.875" + metreLine(0.5f, 0.125f)),
         [](RunsFileValues& v) { v.last.reset(); }},
        {"a word after a touch finish",
         with(9, "finish 2026-12-13 14:07:00 25.5 1 clockwise touch x"), dropTouchX1Finish},
        {"touch before a finish's direction",
         with(9, "finish 2026-12-13 14:07:00 25.5 1 touch clockwise"), dropTouchX1Finish},
        {"touch in place of a finish's direction",
         with(9, "finish 2026-12-13 14:07:00 25.5 1 touch"), dropTouchX1Finish},
        {"a touch finish on the x7 pad",
         with(9, "finish 2026-12-13 14:07:00 25.5 7 clockwise touch"), dropTouchX1Finish},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RunsFileValues expected = mixedRecord();
        row.expect(expected);
        bool whole = true;
        EXPECT_EQ(readRunsFile(row.text, &whole), expected);
        EXPECT_FALSE(whole);
    }
}

// On one pad, the pointer's best and the best by touch are each their own
// category's: a faster race by touch is no pointer's best, nor the other way,
// and each category lists only its own finishes.
TEST(RunsFileTouch, AddingRunsKeepsTouchAndPointerApart) {
    const struct {
        RaceInput input;
        float perMetre;
    } races[] = {
        {RaceInput::Pointer, 0.2f}, {RaceInput::Touch, 0.1f},    {RaceInput::Touch, 0.15f},
        {RaceInput::Pointer, 0.3f}, {RaceInput::Pointer, 0.18f}, {RaceInput::Touch, 0.12f},
    };
    RaceRecord record;
    std::vector<pelgor::Run> added;
    int second = 0;
    RunsFileValues v;
    for (const auto& race : races) {
        added.push_back(steadyRun(
            "2026-12-13", qPrintable(QStringLiteral("10:00:%1").arg(second++, 2, 10, QChar(u'0'))),
            0.5f, race.perMetre));
        addRun(v, added.back(), {2, Direction::Clockwise, race.input});
    }
    const Category pointer{2, Direction::Clockwise};
    const Category touch{2, Direction::Clockwise, RaceInput::Touch};
    EXPECT_EQ(v.best, (std::vector<CategoryRun>{{pointer, added[4]}, {touch, added[1]}}));
    EXPECT_EQ(v.last, (CategoryRun{touch, added[5]}));
    ASSERT_NE(bestRunOf(v, pointer), nullptr);
    EXPECT_EQ(*bestRunOf(v, pointer), added[4]);
    ASSERT_NE(bestRunOf(v, touch), nullptr);
    EXPECT_EQ(*bestRunOf(v, touch), added[1]);
    EXPECT_EQ(bestRunOf(v, {2, Direction::Anticlockwise, RaceInput::Touch}), nullptr);
    EXPECT_EQ(resultsOf(v, pointer),
              (std::vector<float>{added[0].result, added[3].result, added[4].result}));
    EXPECT_EQ(resultsOf(v, touch),
              (std::vector<float>{added[1].result, added[2].result, added[5].result}));
    EXPECT_EQ(readRunsFile(writeRunsFile(v)), v);

    // A race by touch whose pad was changed is only a finish by touch.
    RunsFileValues changed = v;
    addRun(changed, steadyRun("2026-12-13", "10:01:00", 0.5f, 0.05f), touch, RacePad::Changed);
    EXPECT_EQ(changed.best, v.best);
    EXPECT_EQ(changed.last, v.last);
    EXPECT_EQ(changed.finishes.back().category(), touch);
}

// Two copies of the game, one raced with the pointer and one by touch on the
// same pad: saved one after the other, the record holds the best of each, and
// the faster run by touch does not take the pointer's place.
TEST(RunsFileTouch, TouchAndPointerBestsStayApartThroughSaveLoadAndMerge) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = runsFilePath(dir.path() + '/');
    const Category touch{1, Direction::Clockwise, RaceInput::Touch};
    const pelgor::Run pointerRun = steadyRun("2026-12-14", "10:00:00", 0.5f, 0.25f);
    const pelgor::Run fasterTouch = steadyRun("2026-12-14", "10:00:05", 0.5f, 0.125f);
    const pelgor::Run slowerTouch = steadyRun("2026-12-14", "10:00:09", 0.5f, 0.5f);

    RunsFileValues byPointer, byTouch;
    addRun(byPointer, pointerRun, x1Clockwise);
    addRun(byTouch, fasterTouch, touch);
    ASSERT_TRUE(saveRunsFileMerging(path, byPointer));
    ASSERT_TRUE(saveRunsFileMerging(path, byTouch));
    const RunsFileValues saved = loadRunsFile(path);
    EXPECT_EQ(saved.best,
              (std::vector<CategoryRun>{{x1Clockwise, pointerRun}, {touch, fasterTouch}}));
    ASSERT_EQ(saved.finishes.size(), 2u);
    EXPECT_EQ(saved.finishes[0].category(), x1Clockwise);
    EXPECT_EQ(saved.finishes[1].category(), touch);
    EXPECT_EQ(saved.last, (CategoryRun{touch, fasterTouch}));

    // The pointer's copy saves again after a slower race by touch: the faster
    // one on disk stays the best by touch.
    addRun(byPointer, slowerTouch, touch);
    ASSERT_TRUE(saveRunsFileMerging(path, byPointer));
    const RunsFileValues again = loadRunsFile(path);
    EXPECT_EQ(again.best, saved.best);
    EXPECT_EQ(again.last, (CategoryRun{touch, slowerTouch}));
    EXPECT_EQ(again.finishes.size(), 3u);

    // The record as the game keeps it lists each category's own results.
    RaceRecord record;
    record.load(path);
    EXPECT_EQ(record.results(x1Clockwise), (std::vector<float>{pointerRun.result}));
    EXPECT_EQ(record.results(touch), (std::vector<float>{fasterTouch.result, slowerTouch.result}));
    EXPECT_TRUE(record.takeKeptCopies().empty()) << "a record with touch lines is read whole";
}

// A race by touch names its input; a race with the pointer reads as it always has.
TEST(RunsFileTouch, ACategoryByTouchSaysSo) {
    const struct {
        Category category;
        const char* text;
    } rows[] = {
        {x1ClockwiseByTouch, "x1 pad, clockwise, by touch"},
        {x4AnticlockwiseByTouch, "x4 pad, anticlockwise, by touch"},
        {{2.5f, Direction::Clockwise, RaceInput::Touch}, "x2.5 pad, clockwise, by touch"},
        {{4, Direction::Anticlockwise, RaceInput::Pointer}, "x4 pad, anticlockwise"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(categoryText(row.category), row.text);
}

// A race the game adds is of the category it was begun on, input and all.
TEST(RunsFileTouch, ARecordAddsARaceByTouchToItsOwnCategory) {
    RaceRecord record([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 8, 7)); });
    const Category touch{3, Direction::Anticlockwise, RaceInput::Touch};
    record.addFinish(13.5f, timesTo(13.5f), touch);
    record.addFinish(14.5f, timesTo(14.5f), 3, Direction::Anticlockwise);
    EXPECT_EQ(record.results(touch), (std::vector<float>{13.5f}));
    EXPECT_EQ(record.results({3, Direction::Anticlockwise}), (std::vector<float>{14.5f}));
    ASSERT_TRUE(record.values().last.has_value());
    EXPECT_EQ(record.values().last->category, (Category{3, Direction::Anticlockwise}));
    ASSERT_NE(bestRunOf(record.values(), touch), nullptr);
    EXPECT_EQ(bestRunOf(record.values(), touch)->result, 13.5f);
}

// Special files where the record should be: loading gives an empty record at
// once, saving replaces only a regular file or a link.
class RunsFileSpecial : public SpecialFileTest {
  protected:
    // The content is a valid record, so an empty result from loading comes from the kind of file
    // and not from its text.
    void SetUp() override { make(QString(RunsFileName), "other.runs", goldenText); }
};

TEST_P(RunsFileSpecial, LoadsOnlyARegularFileAndSavesOnlyOverOneOrALink) {
    // As root, a file of mode 000 is readable; the window tests run that case
    // as an ordinary user.
    if (QByteArrayView(GetParam().name) != "UnreadableFile" ||
        !QFile(path_).open(QFile::ReadOnly)) {
        EXPECT_EQ(loadRunsFile(path_), GetParam().readable ? goldenRecord() : RunsFileValues{});
    }

    const mode_t permissions = permissionsAfterSave(modeAt(path_));
    const bool kept = keptBeforeSave();
    const ino_t before = inodeAt(path_);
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
    expectOnlyTheKeptCopy(RunsFileName, kept, before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RunsFileSpecial, testing::ValuesIn(specialFiles),
                         [](const testing::TestParamInfo<SpecialFile>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and no name twice, so the names of the kinds have to keep to
                             // that.
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace pelgor
