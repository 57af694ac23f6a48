/*
 * Drives the score table through a whole race end: ranking a time, asking whether to try again,
 * playing a sound or asking to leave, and saving the table with the options. The fake dialogs, the
 * fake player and the connected signals write to one shared log, so a test can check the order of
 * effects across them. Answers for the dialogs must be queued before a check is run. The clock is
 * fixed and the data file lies in a temporary folder, so results depend neither on the day nor on
 * the player's own files.
 */
#include "records/records.h"

#include "base/program.h"
#include "fakes/loggingfakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <vector>

namespace pelgor {
namespace {

using fakes::Log;
using FakePlayer = fakes::LoggingPlayer;
using FakeDialogs = fakes::LoggingDialogs;

// The month, day and hour are chosen so that their order shows in the text: day 13 cannot be read
// as a month, and hour 23 shows the 24-hour form.
const QDateTime Moment(QDate(2026, 12, 13), QTime(23, 5, 9));
const QString NewDate = QStringLiteral("12-13-2026");
const QString NewTime = QStringLiteral("23:05:09");

// The options to save; a table in them would be ignored.
DataFileValues windowValues() {
    DataFileValues v;
    v.options.direction = Direction::Anticlockwise;
    v.options.MSSize = 2.5f;
    v.options.CharacterNumber = 16;
    v.options.AudioOn = false;
    // A time of 1 would beat the times 12, 12.5 and 14 of the saving test, so that test fails if
    // this table is written instead of the one being kept.
    v.table.entry(1).time = 1;
    return v;
}

class RecordsTest : public testing::Test {
  protected:
    RecordsTest() {
        // QTemporaryDir gives its path without a slash at the end, and file names are appended to
        // AppDir directly, so the slash has to be added here.
        program.AppDir = dir.path() + '/';
        // The lambda stands in for the clock, so an entry ranked during a test is dated Moment.
        // The object is built in the body because AppDir has to be set first.
        records.emplace(program, dialogs, effects, [] { return Moment; });
        QObject::connect(&*records, &Records::firstPlaceTaken,
                         [this] { log.push_back("showHighScoreItems"); });
        QObject::connect(&*records, &Records::copied,
                         [this](const QString& t) { log.push_back("clipboard " + t); });
        // The file is looked at while the signal is being handled, so the log tells whether
        // anything had been saved by that moment.
        QObject::connect(&*records, &Records::quitChosen,
                         [this] { log.push_back("quitChosen, file " + fileState()); });
    }

    QString dataPath() const { return program.AppDir + "Pelgor.dat"; }
    // Any content that differs from oldFile, even an empty file, counts as "new"; "missing" also
    // covers a file that cannot be opened.
    QString fileState() const {
        QFile file(dataPath());
        if (!file.open(QIODevice::ReadOnly))
            return "missing";
        return file.readAll() == oldFile ? "old" : "new";
    }
    void writeOldFile() {
        QFile file(dataPath());
        // ASSERT_TRUE leaves the function with a plain return, so this helper has to stay void.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(oldFile);
    }
    // Entries dated "d1" to "d3" with the given times.
    void setTimes(std::array<float, 3> times) {
        // The number in the texts says which entry a row started as, so it can still be recognised
        // after entries have moved down.
        for (int k = 1; k <= 3; ++k)
            records->table().entry(k) = {times[k - 1], QStringLiteral("d%1").arg(k),
                                         QStringLiteral("t%1").arg(k)};
    }
    // The log with "{app}" standing for the application folder.
    Log expand(const std::vector<const char*>& lines) const {
        Log out;
        for (const char* line : lines)
            out.push_back(QString::fromLatin1(line).replace("{app}", program.AppDir));
        return out;
    }

    QTemporaryDir dir;
    Program program;
    // The order of these members matters: the log must exist before the two fakes that are built
    // with it, and the records come after all they are built from, so they are destroyed before
    // it.
    Log log;
    FakeDialogs dialogs{log};
    FakePlayer effects{"effects", log};
    std::optional<Records> records;
    const QByteArray oldFile = "old file";
};

TEST_F(RecordsTest, StartUpTableIsEmptyAndDatedNow) {
    records->makeEmptyTable();
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(records->table().entry(k), (HighScoreEntry{9999, NewDate, NewTime}));
    }
}

TEST_F(RecordsTest, RankingFilesTheRace) {
    const struct {
        const char* name;
        std::array<float, 3> before;
        // An equal time ranks behind the one already there: with 12, 13, 14 in the table, 12 takes
        // rank 2 and 14 takes none. For the same reason 9999 does not enter an empty entry, which
        // itself holds 9999.
        float time;
        int rank;
        std::array<const char*, 3> after; // "d1".."d3" or "new"
    } rows[] = {
        {"first race takes entry 1", {9999, 9999, 9999}, 14.2f, 1, {"new", "d1", "d2"}},
        {"beating entry 1 shifts all down", {12, 13, 14}, 11, 1, {"new", "d1", "d2"}},
        {"tie with entry 1 does not displace it", {12, 13, 14}, 12, 2, {"d1", "new", "d2"}},
        {"entering 2 shifts 2 to 3", {12, 13, 14}, 12.5f, 2, {"d1", "new", "d2"}},
        {"entering 3 drops the old 3", {12, 13, 14}, 13.9f, 3, {"d1", "d2", "new"}},
        {"tie with entry 3 enters nothing", {12, 13, 14}, 14, 0, {"d1", "d2", "d3"}},
        {"slower than all enters nothing", {12, 13, 14}, 20, 0, {"d1", "d2", "d3"}},
        {"negative time is best", {12, 13, 14}, -5, 1, {"new", "d1", "d2"}},
        {"over a minute fills an empty entry", {12, 9999, 9999}, 75, 2, {"d1", "new", "d2"}},
        {"9999 itself enters nothing", {12, 9999, 9999}, 9999, 0, {"d1", "d2", "d3"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        setTimes(row.before);
        log.clear();
        // The check asks whether to try again, so each row needs its own answer.
        dialogs.answers = {Dialogs::Answer::Yes};

        EXPECT_EQ(records->HighScoreCheck(row.time), row.rank);

        for (int k = 1; k <= 3; ++k) {
            SCOPED_TRACE(k);
            // The last digit leads back to the entry before the race: "d2" gives index 1, so the
            // expected entry is before[1] with date "d2" and time of day "t2". "new" stands for
            // the race just run, dated by the fixed clock.
            const QString from = QString::fromLatin1(row.after[k - 1]);
            const HighScoreEntry expected =
                from == "new" ? HighScoreEntry{row.time, NewDate, NewTime}
                              : HighScoreEntry{row.before[from.back().digitValue() - 1], from,
                                               QStringLiteral("t") + from.back()};
            EXPECT_EQ(records->table().entry(k), expected);
        }
        // The log was cleared for this row, so a signal from an earlier row cannot count here.
        const bool shown = std::count(log.begin(), log.end(), "showHighScoreItems") > 0;
        EXPECT_EQ(shown, row.rank == 1);
    }
}

TEST_F(RecordsTest, BoxesShowWhatTheyShould) {
    records->makeEmptyTable();
    dialogs.answers = {Dialogs::Answer::Yes};
    records->HighScoreCheck(12.34f);
    // Entry 2 is filled only after the check, so the High Score box shown by trying again lists
    // one entry, and the one from HighScoreDisp lists two.
    records->table().entry(2) = {13.5f, "01-02-2027", "08:00:00"};
    records->HighScoreDisp();
    records->copyToClipboard();

    using B = Dialogs::Buttons;
    using I = Dialogs::Icon;
    const struct {
        const char* text;
        B buttons;
        I icon;
        const char* title;
    } expected[] = {
        {"You Have Done ! Try Again ?\rTime = 12.340\rHigh Score !", B::YesNo, I::Information,
         "Goal !"},
        {"(1) :  12.34\rDate = 12-13-2026\rTime = 23:05:09\r\r", B::Ok, I::None, "High Score"},
        {"(1) :  12.34\rDate = 12-13-2026\rTime = 23:05:09\r"
         "(2) :  13.5\rDate = 01-02-2027\rTime = 08:00:00\r",
         B::Ok, I::None, "High Score"},
        {"HighScore Data is Copied to ClipBoard\r(1): 12.34 (2): 13.5", B::Ok, I::None, "Pelgor"},
    };
    // The loop below indexes the shown boxes by the expected ones, so a wrong count has to end the
    // test here.
    ASSERT_EQ(dialogs.shown.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dialogs.shown[i].text, QString::fromLatin1(expected[i].text));
        EXPECT_EQ(dialogs.shown[i].buttons, expected[i].buttons);
        EXPECT_EQ(dialogs.shown[i].icon, expected[i].icon);
        EXPECT_EQ(dialogs.shown[i].title, QString::fromLatin1(expected[i].title));
    }
    // The clipboard is filled before the box says so.
    EXPECT_EQ(log.end()[-2], "clipboard (1): 12.34 (2): 13.5");
    EXPECT_EQ(log.end()[-1], "box Pelgor");
}

TEST_F(RecordsTest, TryingAgainPlaysTheRankSound) {
    const struct {
        const char* name;
        bool audioOn;
        std::array<float, 3> before;
        float time;
        // The number in the sound's name follows the rank: 14 against 12, 13, 9999 takes rank 3
        // and plays Pelgor3.wav, while an unranked time plays Pelgor4.wav. With the sound off the
        // player gets no command at all.
        std::vector<const char*> log;
    } rows[] = {
        {"ranked, sound on",
         true,
         {12, 13, 9999},
         14,
         {"box Goal !", "effects Command Close", "effects FileName {app}Pelgor3.wav",
          "effects Command Open", "effects Notify false", "effects Command Play",
          "box High Score"}},
        {"unranked, sound on",
         true,
         {12, 13, 14},
         15,
         {"box Goal !", "effects Command Close", "effects FileName {app}Pelgor4.wav",
          "effects Command Open", "effects Notify false", "effects Command Play",
          "box High Score"}},
        {"first place, sound off",
         false,
         {12, 13, 14},
         11,
         {"showHighScoreItems", "box Goal !", "box High Score"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The option changes after the records were built, so it has to be read from the program
        // at the time of the check.
        program.options.AudioOn = row.audioOn;
        setTimes(row.before);
        log.clear();
        dialogs.answers = {Dialogs::Answer::Yes};

        records->HighScoreCheck(row.time);

        // The whole log is compared, so an extra effect or a changed order fails as well.
        EXPECT_EQ(log, expand(row.log));
        EXPECT_FALSE(QFile::exists(dataPath())) << "trying again must not save";
    }
}

// Declining asks to leave; leaving (and saving) is not the table's to do.
TEST_F(RecordsTest, DecliningAsksToLeaveAndSavesNothing) {
    for (bool audioOn : {true, false}) {
        SCOPED_TRACE(audioOn);
        program.options.AudioOn = audioOn;
        setTimes({12, 13, 14});
        // Written anew for each pass, so "file old" in the log means that this pass left it
        // untouched.
        writeOldFile();
        log.clear();
        dialogs.answers = {Dialogs::Answer::No};

        EXPECT_EQ(records->HighScoreCheck(12.5f), 2);

        // Neither a sound nor the High Score box follows a No, whether the sound is on or off.
        EXPECT_EQ(log, expand({"box Goal !", "quitChosen, file old"}));
        // The race is entered in the table before the question is answered, so declining does not
        // lose it.
        EXPECT_EQ(records->table().entry(2), (HighScoreEntry{12.5f, NewDate, NewTime}));
    }
}

TEST_F(RecordsTest, SavingWritesTheOptionsAndThisTable) {
    setTimes({12, 12.5f, 14});
    writeOldFile();
    const DataFileValues window = windowValues();

    // An empty result means success; a failure would carry the path and the reason.
    EXPECT_FALSE(records->saveDataFile(window.options).has_value());

    const std::optional<DataFileRead> saved = records->loadDataFile();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->outcome, DataFileRead::Outcome::Complete);
    DataFileValues values;
    saved->applyTo(values);
    // The options come from the window and the table from the records; the window's own table must
    // not reach the file.
    DataFileValues expected = window;
    expected.table = records->table();
    EXPECT_EQ(values, expected);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(RecordsTest, AFailedSaveSaysWhichFileAndWhyForTheBoxAtTheEnd) {
    // The application folder's path runs through a regular file.
    writeOldFile();
    // The right side is worked out with the old folder, so the data file's path becomes
    // Pelgor.dat/Pelgor.dat inside the temporary folder. No file can be opened below a regular
    // file, so the save fails even for root.
    program.AppDir = dataPath() + '/';
    program.options.AudioOn = false;
    records->makeEmptyTable();

    const std::optional<SaveFailure> failure = records->saveDataFile(program.options);

    ASSERT_TRUE(failure.has_value());
    // dataPath() follows the changed AppDir, so this is the path that could not be written, not
    // that of the old file.
    EXPECT_EQ(failure->path, dataPath());
    EXPECT_FALSE(failure->error.isEmpty()) << "the reason is missing";
    // The box is the leaving's, for every file at once: none here.
    EXPECT_TRUE(dialogs.shown.empty());
    // The box names the file with its full path, so the player knows which one.
    const QString prefix =
        QDir::toNativeSeparators(dataPath()) + QStringLiteral(" could not be saved:\r");
    EXPECT_EQ(saveFailureText({*failure}), prefix + failure->error);
}

} // namespace
} // namespace pelgor
