// The whole program put together, in-process on the offscreen platform: what
// start-up makes of a data file, and the way out.

#include "app/game.h"

#include "gamesession.h"

#include "fakes/loggingfakes.h"
#include "race/form1.h"
#include "race/padinput.h"
#include "race/racesession.h"
#include "race/touchinput.h"
#include "records/hostilefiles.h"
#include "records/keptcopies.h"
#include "records/run_fixtures.h"
#include "records/runsfile.h"
#include "records/sharedrun.h"
#include "windows/tamsel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <thread>

namespace pelgor {
namespace {

using fakes::Log;

// A click on the pad, GO (silently, with the sound off) and the clock's first
// tick, a tick's time on: a race's result is a tick of its clock, and the
// record keeps only runs that have one.
void goAndTick(RaceEngine& race) {
    race.padClick(0);
    race.timer2Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(RaceTickMs));
    race.timer1Tick();
}

// The event loop's next pass: the finish of a race is reported there.
void nextPass() {
    QCoreApplication::processEvents();
}

class GameTest : public testing::Test {
  protected:
    GameTest() {
        program.AppDir = dir.path() + '/';
        makeGame();
    }

    // A new game on the same folders, as at a new start of the program, with
    // the run file a command line names, if any.
    void makeGame(bool splash = false, const QString& runFile = {}) {
        game.reset();
        Game::Setup setup;
        setup.splash = splash;
        setup.effects = &effects;
        setup.music = &music;
        setup.dialogs = &dialogs;
        setup.userDataFolder = dir.filePath("user");
        setup.runFile = runFile;
        game.emplace(program, std::move(setup));
        QObject::connect(&*game, &Game::ended,
                         [this] { log.push_back("endProgram, file " + fileState()); });
    }

    // Starts the game and runs the event loop until its main window shows;
    // `started` is called as soon as start() has returned.
    void startGame(const std::function<void()>& started = {}) {
        fixtures::startAndShow(*game, started);
    }

    // Runs the event loop until `done` holds.
    static void runUntil(const std::function<bool()>& done) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        poll.start(5);
        // Only a safety net for a hung game; a slow machine just takes longer.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (!done())
            loop.exec();
    }

    // The race's record as the game saved it on leaving.
    RunsFileValues leaveAndReadRecord() {
        game->ExitProcess();
        return loadRunsFile(program.AppDir + "Pelgor.runs");
    }

    QString dataPath() const { return program.AppDir + "Pelgor.dat"; }
    QString fileState() const {
        QFile file(dataPath());
        if (!file.open(QIODevice::ReadOnly))
            return "missing";
        return file.readAll() == oldFile ? "old" : "new";
    }
    void writeDataFile(const QByteArray& bytes) {
        QFile file(dataPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The data file's bytes from the fixtures the fuzzer starts from.
    static QByteArray corpus(const char* name) {
        QFile file(QStringLiteral(PELGOR_CORPUS "/") + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing fixture>");
    }

    QTemporaryDir dir;
    Program program;
    Log log;
    fakes::LoggingPlayer effects{"effects", log};
    fakes::LoggingPlayer music{"music", log};
    fakes::LoggingDialogs dialogs{log};
    std::optional<Game> game;
    // The data file another session left, read whole: the way out saves over
    // it (one that does not read whole is kept first, and a box says so).
    const QByteArray oldFile = corpus("full-table-anticlockwise.dat");
};

// What the window shows after reading a file: the menus' check marks, the pad,
// the character and the table's items.
struct StartUp {
    const char* fixture;
    bool clockwise;
    int checkedSize; // 0: no Rotate Size item checked
    float quadrantSize;
    int character; // the character's number, 0 to 5
    bool audio;
    bool tableItems;
};

class GameStartUpTest : public GameTest, public testing::WithParamInterface<StartUp> {};

TEST_P(GameStartUpTest, ShowsWhatTheDataFileSays) {
    const StartUp& want = GetParam();
    writeDataFile(corpus(want.fixture));
    startGame();
    Form1& form = game->form();

    EXPECT_EQ(form.M_Clockwise->isChecked(), want.clockwise);
    EXPECT_EQ(form.M_Anticlockwise->isChecked(), !want.clockwise);
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(form.M_RS[n - 1]->isChecked(), n == want.checkedSize) << "x" << n;
    EXPECT_FLOAT_EQ(form.pad().quadrant(2).width, want.quadrantSize);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(form.M_C[k]->isChecked(), k == want.character) << "character " << k;
    EXPECT_EQ(program.options.CharacterNumber, 4 * want.character);
    EXPECT_EQ(form.M_Audio->isChecked(), want.audio);
    EXPECT_EQ(program.options.AudioOn, want.audio);
    EXPECT_EQ(form.M_HighScore->isVisible(), want.tableItems);
    EXPECT_EQ(form.M_ClipBoard->isVisible(), want.tableItems);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, GameStartUpTest,
    testing::Values(StartUp{"fresh-table.dat", true, 1, 750, 0, true, false},
                    StartUp{"full-table-anticlockwise.dat", false, 2, 1500, 5, true, true},
                    StartUp{"earlier-header.dat", true, 3, 2250, 1, true, true},
                    StartUp{"lf-line-ends.dat", true, 1, 750, 2, false, false},
                    // A size that does not convert: the direction read before it stays, the
                    // pad keeps its designed size and no size item changes.
                    StartUp{"bad-size.dat", true, 1, 750, 0, true, false},
                    // A file that ends inside entry 1: what was read stays, the size is
                    // not re-applied.
                    StartUp{"truncated-in-entry-1.dat", true, 1, 750, 0, true, true},
                    // Size 7 from the file: applied unchanged, no size item checked.
                    StartUp{"two-entries.dat", true, 0, 5250, 3, false, true},
                    StartUp{"empty.dat", true, 1, 750, 0, true, false},
                    // Only a first entry of exactly 9999 hides the table's items; one
                    // of 10000 or 1E+30 shows them (the table box leaves such a time out).
                    StartUp{"first-entry-over-empty.dat", true, 1, 750, 0, true, true},
                    StartUp{"first-entry-huge.dat", true, 1, 750, 0, true, true}),
    [](const auto& info) {
        std::string name = info.param.fixture;
        name = name.substr(0, name.find('.'));
        std::erase(name, '-');
        return name;
    });

TEST_F(GameTest, LeavingClosesThePlayersThenSavesThenEnds) {
    const struct {
        const char* name;
        bool audioOn;
        Log log;
    } rows[] = {
        {"sound on",
         true,
         {"effects Command Close", "music Notify false", "music Command Stop",
          "music Command Close", "endProgram, file new"}},
        {"sound off", false, {"endProgram, file new"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        makeGame();
        startGame();
        program.options.AudioOn = row.audioOn;
        writeDataFile(oldFile);
        log.clear();

        game->ExitProcess();
        EXPECT_EQ(log, row.log);
        // The way out runs once: a call from a box that returns as the
        // program ends closes, saves and ends nothing again.
        log.clear();
        writeDataFile(oldFile);
        game->ExitProcess();
        EXPECT_EQ(log, Log{});
        EXPECT_EQ(fileState(), "old");
    }
}

TEST_F(GameTest, DecliningTheResultBoxLeaves) {
    startGame();
    program.options.AudioOn = false;
    writeDataFile(oldFile);
    log.clear();
    dialogs.answers = {Dialogs::Answer::No};
    RaceEngine& race = game->race().engine();

    race.padClick(0);
    race.timer2Tick(); // GO, silently
    for (int entry = 0; entry <= 100; ++entry)
        race.padMove(entry % 4);
    EXPECT_EQ(log, Log{}) << "the result box waits until the entry's handler has returned";
    nextPass();

    EXPECT_EQ(log, (Log{"box Goal !", "endProgram, file new"}));
}

// A pad too small for a finger: the box offers the larger size, and Yes
// takes it as the Rotate Size menu does; No leaves the pad as it was.
TEST_F(GameTest, TheLargerPadOfferedForAFingerIsTakenOnYes) {
    startGame();
    Form1& form = game->form();
    const struct {
        Dialogs::Answer answer;
        float size; // after the box
    } rows[] = {{Dialogs::Answer::No, 1}, {Dialogs::Answer::Yes, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answer == Dialogs::Answer::Yes ? "Yes" : "No");
        dialogs.shown.clear();
        dialogs.answers = {row.answer};
        emit game->padInput().touch().largerPadSuggested(3);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].buttons, Dialogs::Buttons::YesNo);
        EXPECT_TRUE(dialogs.shown[0].text.contains(QStringLiteral("Rotate Size x3")));
        EXPECT_EQ(program.options.MSSize, row.size);
        EXPECT_FLOAT_EQ(form.pad().quadrant(0).width, 750 * row.size);
        EXPECT_TRUE(form.M_RS[static_cast<int>(row.size) - 1]->isChecked());
    }
}

// A finished race goes into the race's record before the result box, so that
// leaving from the box keeps it; the next start-up shows the ghost switch and
// offers the last race.
TEST_F(GameTest, TheRaceRecordOutlivesTheProgram) {
    startGame();
    Form1& form = game->form();
    EXPECT_FALSE(form.M_LastRace->isEnabled());
    EXPECT_FALSE(form.M_Ghost->isChecked());
    program.options.AudioOn = false;
    form.M_Ghost->trigger();
    dialogs.answers = {Dialogs::Answer::No};
    RaceEngine& race = game->race().engine();
    goAndTick(race);
    for (int entry = 0; entry <= 100; ++entry)
        race.padMove(entry % 4);
    nextPass();
    ASSERT_EQ(log.back(), "endProgram, file new");

    QFile runs(program.AppDir + "Pelgor.runs");
    ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
    const QByteArray text = runs.readAll();
    EXPECT_TRUE(text.startsWith("Pelgor runs 2\nghost on\nbest 1 clockwise "));
    EXPECT_TRUE(text.contains("\nlast "));
    EXPECT_EQ(text.count("\nfinish "), 1);

    makeGame();
    startGame();
    EXPECT_TRUE(game->form().M_Ghost->isChecked());
    EXPECT_TRUE(game->form().M_LastRace->isEnabled());
}

// A read that fails after the size: the options hold the size read, but the
// pad keeps its designed size with x1 checked, as after every failed read; the
// direction read before the failure is shown.
TEST_F(GameTest, AReadThatFailsAfterTheSizeKeepsTheDesignedPad) {
    writeDataFile("\"Brantic Lumo! Score/Config\"\r\n\"Clockwise\",#FALSE#\r\n\"MSSize\",3\r\n"
                  "\"HighScore(1):\",abc\r\n");
    startGame();
    Form1& form = game->form();

    EXPECT_FLOAT_EQ(program.options.MSSize, 3);
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(form.M_RS[n - 1]->isChecked(), n == 1) << "x" << n;
    EXPECT_FLOAT_EQ(form.pad().quadrant(2).width, 750);
    EXPECT_TRUE(form.M_Anticlockwise->isChecked());
}

TEST_F(GameTest, AFailedSaveIsShownAndTheProgramStillEnds) {
    startGame();
    // The application folder's path runs through a regular file.
    writeDataFile(oldFile);
    program.AppDir = dataPath() + '/';
    program.options.AudioOn = false;
    log.clear();

    dialogs.shown.clear();

    game->ExitProcess();

    // Both files are tried, then one box names each with its reason.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "box Pelgor");
    EXPECT_TRUE(log[1].startsWith("endProgram"));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    const QString text = dialogs.shown[0].text;
    EXPECT_EQ(dialogs.shown[0].icon, Dialogs::Icon::Critical);
    for (const QString& file : {QStringLiteral("Pelgor.dat"), QStringLiteral("Pelgor.runs")}) {
        const QString named = QDir::toNativeSeparators(program.AppDir + file) +
                              QStringLiteral(" could not be saved:\r");
        const qsizetype at = text.indexOf(named);
        ASSERT_GE(at, 0) << file.toStdString() << " is not named in: " << text.toStdString();
        // Its reason follows on the next line.
        const QString reason = text.mid(at + named.size()).section(QChar(13), 0, 0);
        EXPECT_FALSE(reason.trimmed().isEmpty()) << text.toStdString();
    }
}

// A file the game cannot read whole is kept beside it, and one box after the
// window shows says where: not again at the way out, nor at the next start,
// which finds the file saved whole.
TEST_F(GameTest, AFileNotReadWholeIsKeptAndThePlayerToldOnce) {
    const QByteArray record = "Pelgor runs 2\nghost on\nfinish 2026-12-13 14:05:09 12.5 1 "
                              "clockwise\nbest 1 clockwise damaged\n";
    const QByteArray data = corpus("truncated-in-entry-1.dat");
    const struct {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> files;
    } rows[] = {
        {"the race's record", {{"Pelgor.runs", record}}},
        {"the data file", {{"Pelgor.dat", data}}},
        {"both", {{"Pelgor.dat", data}, {"Pelgor.runs", record}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::remove(dir.filePath(name)));
        for (const auto& [name, bytes] : row.files) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        makeGame();
        dialogs.shown.clear();
        startGame();
        runUntil([this] { return !dialogs.shown.empty(); });
        ASSERT_EQ(dialogs.shown.size(), 1u);
        const QString text = dialogs.shown[0].text;
        EXPECT_EQ(dialogs.shown[0].icon, Dialogs::Icon::Information);
        for (const auto& [name, bytes] : row.files) {
            const std::map<QString, QByteArray> copies = fixtures::keptCopies(dir.path(), name);
            ASSERT_EQ(copies.size(), 1u) << name.toStdString();
            EXPECT_EQ(copies.begin()->second, bytes);
            for (const QString& path : {dir.filePath(name), dir.filePath(copies.begin()->first)})
                EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path)))
                    << path.toStdString() << " is not named in: " << text.toStdString();
        }

        program.options.AudioOn = false;
        game->ExitProcess();
        EXPECT_EQ(dialogs.shown.size(), 1u) << "told again at the way out";
        makeGame();
        startGame();
        game->ExitProcess();
        EXPECT_EQ(dialogs.shown.size(), 1u) << "kept or told again at the next start";
        for (const auto& [name, bytes] : row.files)
            EXPECT_EQ(fixtures::keptCopies(dir.path(), name).size(), 1u) << name.toStdString();
    }
}

// A file that does not read whole at the way out (another copy of the game, or
// a hand, wrote it during the session) is kept before it is saved over, and the
// box at the way out says where; with a file that could not be saved, the one
// box says both.
TEST_F(GameTest, AFileNotReadWholeAtTheWayOutIsKeptAndNamedThere) {
    for (const bool saveFails : {false, true}) {
        SCOPED_TRACE(saveFails ? "with a file that could not be saved" : "alone");
        makeGame();
        startGame();
        program.options.AudioOn = false;
        const QString recordPath = dir.filePath("Pelgor.runs");
        if (saveFails) {
            ASSERT_TRUE(QFile::remove(recordPath));
            ASSERT_TRUE(QDir().mkpath(recordPath));
        }
        const QByteArray foreign = "a file of another program's " + QByteArray::number(saveFails);
        writeDataFile(foreign);
        dialogs.shown.clear();
        log.clear();

        game->ExitProcess();

        ASSERT_EQ(log, (Log{"box Pelgor", "endProgram, file new"}));
        const std::map<QString, QByteArray> copies = fixtures::keptCopies(dir.path(), "Pelgor.dat");
        ASSERT_EQ(copies.size(), 1u + saveFails);
        QString copy;
        for (const auto& [name, bytes] : copies)
            if (bytes == foreign)
                copy = dir.filePath(name);
        ASSERT_FALSE(copy.isEmpty()) << "no copy holds the file as it was";
        const QString text = dialogs.shown[0].text;
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(dataPath()) +
                                  QStringLiteral(" could not be read whole")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(copy))) << text.toStdString();
        EXPECT_EQ(text.contains(QDir::toNativeSeparators(recordPath) +
                                QStringLiteral(" could not be saved:")),
                  saveFails)
            << text.toStdString();
        EXPECT_EQ(dialogs.shown[0].icon,
                  saveFails ? Dialogs::Icon::Critical : Dialogs::Icon::Information);
    }
}

// A race run to its end on the pad chosen now, its result box answered Yes (the
// table box follows).
void runRace(Game& game, fakes::LoggingDialogs& dialogs) {
    dialogs.answers = {Dialogs::Answer::Yes};
    RaceEngine& race = game.race().engine();
    goAndTick(race);
    for (int entry = 0; entry <= 100; ++entry)
        race.padMove(entry % 4);
    nextPass();
}

// Each pad size and direction races its own best run's ghost; a category with
// no run has none.
TEST_F(GameTest, TheGhostIsTheBestRunOfTheCategoryRaced) {
    writeDataFile(corpus("lf-line-ends.dat")); // sound off, x1, clockwise
    startGame();
    Form1& form = game->form();
    EXPECT_TRUE(game->race().ghostRun().empty()) << "no run yet";
    runRace(*game, dialogs);
    const std::vector<float> x1Run = game->race().ghostRun();
    ASSERT_EQ(x1Run.size(), size_t(RaceMetres)) << "the run just finished is the x1 best";

    form.M_RS[1]->trigger();
    EXPECT_TRUE(game->race().ghostRun().empty()) << "the x1 run is the ghost on the x2 pad";
    runRace(*game, dialogs);
    EXPECT_EQ(game->race().ghostRun().size(), size_t(RaceMetres));
    form.M_RS[0]->trigger();
    EXPECT_EQ(game->race().ghostRun(), x1Run);
    form.M_Anticlockwise->trigger();
    EXPECT_TRUE(game->race().ghostRun().empty()) << "another direction is another category";
    form.M_Clockwise->trigger();
    EXPECT_EQ(game->race().ghostRun(), x1Run);
}

// A best run exported from one copy is raced as the ghost in a fresh copy,
// until chosen again or the Ghost is unchecked; a run of another category asks
// first; a file that is no run says so and changes nothing.
TEST_F(GameTest, AnExportedRunIsRacedAsTheGhostInAFreshCopy) {
    writeDataFile(corpus("lf-line-ends.dat"));
    startGame();
    Form1& form = game->form();
    runRace(*game, dialogs);
    const std::vector<float> exported = game->race().ghostRun();
    ASSERT_FALSE(exported.empty());
    const QString path = dir.filePath("lumo.pelgor-run");
    dialogs.texts = {"Lumo"};
    dialogs.savePaths = {dir.filePath("lumo")}; // the suffix is added
    form.M_ExportRun->trigger();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(loadSharedRun(path).run->name, "Lumo");

    // A fresh copy of the game, in a folder of its own.
    QTemporaryDir fresh;
    ASSERT_TRUE(fresh.isValid());
    program.AppDir = fresh.path() + '/';
    writeDataFile(corpus("lf-line-ends.dat"));
    makeGame();
    startGame();
    Form1& copy = game->form();
    EXPECT_TRUE(game->race().ghostRun().empty());
    EXPECT_FALSE(copy.M_Ghost->isChecked());

    dialogs.openPaths = {path};
    copy.M_GhostFile->trigger();
    EXPECT_EQ(game->race().ghostRun(), exported);
    EXPECT_TRUE(copy.M_GhostFile->isChecked());
    EXPECT_TRUE(copy.M_Ghost->isChecked()) << "a ghost chosen is a ghost shown";
    // Another size: the run from the file stays the ghost.
    copy.M_RS[2]->trigger();
    EXPECT_EQ(game->race().ghostRun(), exported);
    // Chosen again: back to the copy's own best, which it has none of.
    copy.M_GhostFile->trigger();
    EXPECT_TRUE(game->race().ghostRun().empty());
    EXPECT_FALSE(copy.M_GhostFile->isChecked());

    // On the x3 pad the x1 run asks first: No keeps the own best, Yes races it.
    dialogs.shown.clear();
    dialogs.answers = {Dialogs::Answer::No};
    dialogs.openPaths = {path};
    copy.M_GhostFile->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].text.contains("x1 pad, clockwise"))
        << dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(dialogs.shown[0].text.contains("x3 pad, clockwise"));
    EXPECT_TRUE(game->race().ghostRun().empty());
    EXPECT_FALSE(copy.M_GhostFile->isChecked());
    dialogs.answers = {Dialogs::Answer::Yes};
    dialogs.openPaths = {path};
    copy.M_GhostFile->trigger();
    EXPECT_EQ(game->race().ghostRun(), exported);
    // Unchecking the Ghost returns to the own best too.
    copy.M_Ghost->trigger();
    EXPECT_FALSE(copy.M_GhostFile->isChecked());
    copy.M_Ghost->trigger();
    EXPECT_TRUE(game->race().ghostRun().empty());

    // A file that is no run: a box names it and what is wrong; nothing changes.
    const QString junk = fresh.filePath("junk.pelgor-run");
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Pelgor runs 2\nghost on\n");
    file.close();
    dialogs.shown.clear();
    dialogs.openPaths = {junk};
    copy.M_GhostFile->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].icon, Dialogs::Icon::Critical);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(QDir::toNativeSeparators(junk)));
    EXPECT_TRUE(dialogs.shown[0].text.contains("not a run")) << dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(game->race().ghostRun().empty());
    EXPECT_FALSE(copy.M_GhostFile->isChecked());

    // The choice of a file is not kept: the next start races the own best.
    makeGame();
    startGame();
    EXPECT_FALSE(game->form().M_GhostFile->isChecked());
}

// Export names the category it exports and the name's limit, asks for no
// more, and says where the file went; Ghost From File looks in the folder
// Export suggests.
TEST_F(GameTest, ExportSaysWhatItExportsAndWhereTheFileWent) {
    writeDataFile(corpus("lf-line-ends.dat"));
    startGame();
    Form1& form = game->form();
    form.M_RS[1]->trigger();
    form.M_Anticlockwise->trigger();
    runRace(*game, dialogs);
    dialogs.shown.clear();
    dialogs.texts = {"Lumo"};
    dialogs.savePaths = {dir.filePath("lumo")};
    form.M_ExportRun->trigger();

    ASSERT_EQ(dialogs.textsAsked.size(), 1u);
    const QString prompt = dialogs.textsAsked[0].label;
    EXPECT_TRUE(prompt.contains("x2 pad, anticlockwise")) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains("40 characters")) << prompt.toStdString();
    EXPECT_EQ(dialogs.textsAsked[0].maxLength, MaxSharedRunName);
    ASSERT_EQ(dialogs.suggestedPaths.size(), 1u);
    const QString folder = QFileInfo(dialogs.suggestedPaths[0]).path();
    EXPECT_EQ(folder, QDir::homePath());
    const QString path = dir.filePath("lumo.pelgor-run");
    ASSERT_TRUE(QFile::exists(path));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("The best run on the x2 pad, anticlockwise is saved as:\r") +
                  QDir::toNativeSeparators(path));
    EXPECT_EQ(dialogs.shown[0].icon, Dialogs::Icon::Information);
    EXPECT_EQ(dialogs.shown[0].title, "Export Best Run");

    form.M_GhostFile->trigger(); // cancelled
    ASSERT_EQ(dialogs.openFolders.size(), 1u);
    EXPECT_EQ(dialogs.openFolders[0], folder);
}

// A run file named on the command line is raced as the ghost once the main
// window is on screen, with the checks and boxes that Ghost From File has for
// the same file: a run of another pad asks first, a file that cannot be raced
// is named in a box with what is wrong, and the game goes on either way.
struct RunFileCase {
    const char* name;
    // Makes what stands at the run file's path in `folder`; returns the path.
    std::function<QString(const QString& folder)> make;
    std::deque<Dialogs::Answer> answers; // to the boxes, in order
    bool box;                            // a box shows
    bool raced;                          // the file's run is the ghost
};

void PrintTo(const RunFileCase& c, std::ostream* os) {
    *os << c.name;
}

QString sharedRunFile(const QString& folder, const Category& category) {
    const QString path = folder + QStringLiteral("/lumo.pelgor-run");
    return saveSharedRun(path, {QStringLiteral("Lumo"), category, fixtures::bestRun()}) ? path
                                                                                        : QString();
}

QString fileHolding(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
}

class GameRunFileTest : public GameTest, public testing::WithParamInterface<RunFileCase> {};

TEST_P(GameRunFileTest, IsRacedOnceTheWindowShowsAsGhostFromFileWouldRaceIt) {
    const RunFileCase& c = GetParam();
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString path = c.make(files.path());
    ASSERT_FALSE(path.isEmpty());
    writeDataFile(corpus("lf-line-ends.dat")); // sound off, x1, clockwise

    // Option > Ghost From File..., answered with the file.
    startGame();
    dialogs.shown.clear();
    dialogs.answers = c.answers;
    dialogs.openPaths = {path};
    game->form().M_GhostFile->trigger();
    const std::vector<fakes::LoggingDialogs::Shown> fromMenu = dialogs.shown;

    // The same file on the command line of a new start.
    dialogs.shown.clear();
    dialogs.answers = c.answers;
    makeGame(false, path);
    std::optional<size_t> boxesWhenShown;
    QObject::connect(&*game, &Game::shown, [&] { boxesWhenShown = dialogs.shown.size(); });
    startGame();
    Form1& form = game->form();
    EXPECT_EQ(boxesWhenShown, 0u) << "a box before the main window";
    EXPECT_FALSE(form.M_GhostFile->isChecked()) << "raced before the main window";
    runUntil([&] { return !dialogs.shown.empty() || form.M_GhostFile->isChecked(); });

    EXPECT_EQ(form.M_GhostFile->isChecked(), c.raced);
    EXPECT_EQ(form.M_Ghost->isChecked(), c.raced);
    EXPECT_EQ(game->race().ghostRun(),
              c.raced ? fixtures::bestRun().metreTimes : std::vector<float>{});
    ASSERT_EQ(dialogs.shown.size(), c.box ? 1u : 0u);
    ASSERT_EQ(fromMenu.size(), dialogs.shown.size()) << "Ghost From File showed other boxes";
    for (size_t i = 0; i < fromMenu.size(); ++i) {
        EXPECT_EQ(dialogs.shown[i].text, fromMenu[i].text);
        EXPECT_EQ(dialogs.shown[i].title, fromMenu[i].title);
        EXPECT_EQ(dialogs.shown[i].icon, fromMenu[i].icon);
        EXPECT_EQ(dialogs.shown[i].buttons, fromMenu[i].buttons);
    }
    if (c.box && c.answers.empty()) {
        EXPECT_EQ(dialogs.shown[0].icon, Dialogs::Icon::Critical);
        EXPECT_TRUE(dialogs.shown[0].text.startsWith(QDir::toNativeSeparators(path) +
                                                     " cannot be raced as a ghost:\r"))
            << dialogs.shown[0].text.toStdString();
    }

    // The game goes on: a race runs to its end and is recorded.
    log.clear();
    runRace(*game, dialogs);
    EXPECT_EQ(log.front(), "box Goal !");
    EXPECT_TRUE(form.M_LastRace->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Files, GameRunFileTest,
    testing::Values(RunFileCase{"ARunOfThisPad",
                                [](const QString& folder) {
                                    return sharedRunFile(folder, {1, Direction::Clockwise});
                                },
                                {},
                                false,
                                true},
                    RunFileCase{"ARunOfAnotherPadDeclined",
                                [](const QString& folder) {
                                    return sharedRunFile(folder, {3, Direction::Anticlockwise});
                                },
                                {Dialogs::Answer::No},
                                true,
                                false},
                    // The pad is its size and its direction: either one other asks.
                    RunFileCase{"ARunOfAnotherDirectionDeclined",
                                [](const QString& folder) {
                                    return sharedRunFile(folder, {1, Direction::Anticlockwise});
                                },
                                {Dialogs::Answer::No},
                                true,
                                false},
                    RunFileCase{"ARunOfAnotherSizeDeclined",
                                [](const QString& folder) {
                                    return sharedRunFile(folder, {3, Direction::Clockwise});
                                },
                                {Dialogs::Answer::No},
                                true,
                                false},
                    RunFileCase{"ARunOfAnotherPadAccepted",
                                [](const QString& folder) {
                                    return sharedRunFile(folder, {3, Direction::Anticlockwise});
                                },
                                {Dialogs::Answer::Yes},
                                true,
                                true},
                    RunFileCase{"Missing",
                                [](const QString& folder) { return folder + "/none.pelgor-run"; },
                                {},
                                true,
                                false},
                    RunFileCase{"AFolder",
                                [](const QString& folder) {
                                    const QString path = folder + "/folder.pelgor-run";
                                    return QDir().mkpath(path) ? path : QString();
                                },
                                {},
                                true,
                                false},
                    RunFileCase{"TheZeroDevice",
                                [](const QString&) { return QStringLiteral("/dev/zero"); },
                                {},
                                true,
                                false},
                    RunFileCase{"AFifo",
                                [](const QString& folder) {
                                    const QString path = folder + "/fifo.pelgor-run";
                                    return fixtures::makeFifo(path, {}) ? path : QString();
                                },
                                {},
                                true,
                                false},
                    RunFileCase{"NoRun",
                                [](const QString& folder) {
                                    return fileHolding(folder + "/record.pelgor-run",
                                                       "Pelgor runs 2\nghost on\n");
                                },
                                {},
                                true,
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

// A race belongs to the pad it was begun on: its size and direction at the
// click. A race whose pad is changed before its finish still enters the table
// and the finishes, as a finish of the pad it was begun on, but it is nobody's
// best or last run: the ghost and the Last Race window keep what they had.
struct PadChangeCase {
    const char* name;
    // The menu items chosen before the click, during READY, at 99 m and after
    // the finish; none where empty.
    std::function<void(Form1&)> beforeClick, atReady, at99m, afterFinish;
    Category finishedAs;
    bool counted; // the race is its pad's best run and the last run
};

void PrintTo(const PadChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class GamePadChangeTest : public GameTest, public testing::WithParamInterface<PadChangeCase> {};

TEST_P(GamePadChangeTest, ARaceIsOnlyARunOfThePadItWasRacedOn) {
    const PadChangeCase& c = GetParam();
    writeDataFile(corpus("lf-line-ends.dat")); // sound off, x1, clockwise
    startGame();
    Form1& form = game->form();
    RaceEngine& race = game->race().engine();
    const auto choose = [&form](const std::function<void(Form1&)>& items) {
        if (items)
            items(form);
    };
    choose(c.beforeClick);
    dialogs.answers = {Dialogs::Answer::Yes};
    race.padClick(0);
    choose(c.atReady);
    race.timer2Tick(); // GO, silently
    // One tick of the race clock, as every race the game records has.
    std::this_thread::sleep_for(std::chrono::milliseconds(RaceTickMs));
    race.timer1Tick();
    for (int entry = 0; entry <= 100; ++entry) {
        if (entry == 100)
            choose(c.at99m);
        race.padMove(entry % 4);
    }
    ASSERT_EQ(race.state(), RaceState::Finished);
    nextPass();
    choose(c.afterFinish);

    EXPECT_TRUE(form.M_HighScore->isVisible()) << "the table took the finish";
    EXPECT_EQ(form.M_LastRace->isEnabled(), c.counted);
    const RunsFileValues record = leaveAndReadRecord();
    ASSERT_EQ(record.finishes.size(), 1u);
    EXPECT_EQ(record.finishes[0].category(), c.finishedAs);
    if (c.counted) {
        ASSERT_EQ(record.best.size(), 1u);
        EXPECT_EQ(record.best[0].category, c.finishedAs);
        EXPECT_EQ(record.best[0].run.result, record.finishes[0].result);
        ASSERT_TRUE(record.last.has_value());
        EXPECT_EQ(record.last->category, c.finishedAs);
    } else {
        EXPECT_TRUE(record.best.empty())
            << "a best run of " << categoryWords(record.best[0].category).toStdString();
        EXPECT_FALSE(record.last.has_value())
            << "a last run of " << categoryWords(record.last->category).toStdString();
    }
}

const Category x1Clockwise{1, Direction::Clockwise};

INSTANTIATE_TEST_SUITE_P(
    Changes, GamePadChangeTest,
    testing::Values(
        PadChangeCase{
            "SizeAt99m", {}, {}, [](Form1& f) { f.M_RS[4]->trigger(); }, {}, x1Clockwise, false},
        PadChangeCase{"DirectionAt99m",
                      {},
                      {},
                      [](Form1& f) { f.M_Anticlockwise->trigger(); },
                      {},
                      x1Clockwise,
                      false},
        PadChangeCase{"SizeDuringReady",
                      {},
                      [](Form1& f) { f.M_RS[1]->trigger(); },
                      {},
                      {},
                      x1Clockwise,
                      false},
        // Changed and changed back: part of the race was run on another pad.
        PadChangeCase{"SizeThereAndBack",
                      {},
                      [](Form1& f) { f.M_RS[4]->trigger(); },
                      [](Form1& f) { f.M_RS[0]->trigger(); },
                      {},
                      x1Clockwise,
                      false},
        // The pad it was raced on chosen again is no change.
        PadChangeCase{"TheSameSizeAgain",
                      {},
                      {},
                      [](Form1& f) { f.M_RS[0]->trigger(); },
                      {},
                      x1Clockwise,
                      true},
        PadChangeCase{"TheSameDirectionAgain",
                      {},
                      {},
                      [](Form1& f) { f.M_Clockwise->trigger(); },
                      {},
                      x1Clockwise,
                      true},
        PadChangeCase{"SizeBeforeTheClick",
                      [](Form1& f) { f.M_RS[4]->trigger(); },
                      {},
                      {},
                      {},
                      {5, Direction::Clockwise},
                      true},
        PadChangeCase{"DirectionBeforeTheClick",
                      [](Form1& f) { f.M_Anticlockwise->trigger(); },
                      {},
                      {},
                      {},
                      {1, Direction::Anticlockwise},
                      true},
        PadChangeCase{"SizeAfterTheFinish",
                      {},
                      {},
                      {},
                      [](Form1& f) { f.M_RS[4]->trigger(); },
                      x1Clockwise,
                      true}),
    [](const auto& info) { return std::string(info.param.name); });

// After a race whose pad was changed, the last run and the best run are still
// the race before it, which the Last Race window and the ghost show.
TEST_F(GameTest, ARaceOnAChangedPadLeavesTheLastRunAsItWas) {
    writeDataFile(corpus("lf-line-ends.dat"));
    startGame();
    Form1& form = game->form();
    runRace(*game, dialogs);
    const std::vector<float> first = game->race().ghostRun();
    ASSERT_EQ(first.size(), size_t(RaceMetres));

    dialogs.answers = {Dialogs::Answer::Yes};
    RaceEngine& race = game->race().engine();
    goAndTick(race);
    for (int entry = 0; entry <= 100; ++entry) {
        if (entry == 100)
            form.M_RS[4]->trigger();
        race.padMove(entry % 4);
    }
    nextPass();
    EXPECT_TRUE(game->race().ghostRun().empty()) << "the race is the x5 pad's ghost";
    form.M_RS[0]->trigger();
    EXPECT_EQ(game->race().ghostRun(), first);
    EXPECT_TRUE(form.M_LastRace->isEnabled());

    const RunsFileValues record = leaveAndReadRecord();
    ASSERT_EQ(record.finishes.size(), 2u);
    EXPECT_EQ(record.finishes[1].category(), x1Clockwise);
    ASSERT_TRUE(record.last.has_value());
    EXPECT_EQ(record.last->category, x1Clockwise);
    EXPECT_EQ(record.last->run.metreTimes, first);
    ASSERT_EQ(record.best.size(), 1u);
    EXPECT_EQ(record.best[0].run.metreTimes, first);
}

// A run file that no race of the game could have given is refused at once,
// whatever the pad raced on: one box names the file and says on which line
// what is wrong, in one sentence; the ghost stays as it was.
TEST_F(GameTest, ARunFileNoRaceCouldGiveIsRefusedSayingWhereAndWhat) {
    writeDataFile(corpus("lf-line-ends.dat")); // x1, clockwise
    startGame();
    Form1& form = game->form();
    QByteArray times;
    for (int k = 1; k <= RaceMetres; ++k)
        times += ' ' + QByteArray::number(0.125 * k);
    const QByteArray run = "run 2026-12-13 14:05:09 12.5" + times + '\n';
    const struct {
        const char* why;
        QByteArray text;
        const char* problem;
    } rows[] = {
        {"the x99 pad", "Pelgor run 1\nname Lumo\ncategory 99 clockwise\n" + run,
         "On line 3, the pad size x99 is not one the game offers (x1 to x5)."},
        {"a result of 0 s",
         "Pelgor run 1\nname Lumo\ncategory 1 clockwise\nrun 2026-12-13 14:05:09 0" + times + '\n',
         "On line 4, the result comes before the race clock's first tick, 20 ms after GO."},
        {"a name with a tab", "Pelgor run 1\nname Lumo\tfast\ncategory 1 clockwise\n" + run,
         "On line 2, the name holds a tab."},
    };
    const QString path = dir.filePath("crafted.pelgor-run");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(row.text);
        file.close();
        dialogs.shown.clear();
        dialogs.openPaths = {path};
        form.M_GhostFile->trigger();
        ASSERT_EQ(dialogs.shown.size(), 1u) << "a question was asked about a run that is none";
        EXPECT_EQ(dialogs.shown[0].icon, Dialogs::Icon::Critical);
        EXPECT_EQ(dialogs.shown[0].text.toStdString(),
                  (QDir::toNativeSeparators(path) + " cannot be raced as a ghost:\r" + row.problem)
                      .toStdString());
        EXPECT_TRUE(game->race().ghostRun().empty());
        EXPECT_FALSE(form.M_GhostFile->isChecked());
    }
    // The same run on a pad of the game's is raced.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("Pelgor run 1\nname Lumo\ncategory 1 clockwise\n" + run);
    file.close();
    dialogs.shown.clear();
    dialogs.openPaths = {path};
    form.M_GhostFile->trigger();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(game->race().ghostRun().size(), size_t(RaceMetres));
}

// A data file may give the pad a size the Option menu does not offer: such a
// race is ranked in the table as every finish is, but it belongs to no
// category, so the race's own record keeps nothing of it.
TEST_F(GameTest, ARaceOnAPadTheMenuDoesNotOfferIsNotRecorded) {
    QByteArray data = corpus("lf-line-ends.dat");
    data.replace("\"MSSize\",1\n", "\"MSSize\",7\n");
    writeDataFile(data);
    startGame();
    Form1& form = game->form();
    ASSERT_EQ(program.options.MSSize, 7);
    dialogs.shown.clear();
    runRace(*game, dialogs);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown[0].title, "Goal !") << "the finish is ranked as always";
    EXPECT_FALSE(form.M_LastRace->isEnabled());
    EXPECT_TRUE(game->race().ghostRun().empty());
    form.M_RS[0]->trigger(); // x1
    runRace(*game, dialogs);
    EXPECT_TRUE(form.M_LastRace->isEnabled()) << "a race on the x1 pad is recorded";
}

// With no best run on the pad chosen, there is nothing to export: a box says so.
TEST_F(GameTest, ExportingWithNoBestRunSaysSo) {
    startGame();
    dialogs.shown.clear();
    game->form().M_ExportRun->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              "There is no best run on the x1 pad, clockwise to export yet.");
    EXPECT_TRUE(dialogs.savePaths.empty());
}

// A race by touch is a category of its own: its best run is the ghost of
// races by touch on that pad, the pointer's of races with the pointer; Export
// names it and writes it as a run by touch; a run by touch from a file asks
// first on a race with the pointer; and the record keeps both apart.
TEST_F(GameTest, ARaceByTouchKeepsItsOwnBestRunGhostAndExport) {
    writeDataFile(corpus("lf-line-ends.dat")); // sound off, x1, clockwise
    startGame();
    Form1& form = game->form();
    runRace(*game, dialogs);
    const std::vector<float> byPointer = game->race().ghostRun();
    ASSERT_EQ(byPointer.size(), size_t(RaceMetres));

    game->setRaceInput(RaceInput::Touch);
    EXPECT_TRUE(game->race().ghostRun().empty()) << "the pointer's run is the ghost by touch";
    runRace(*game, dialogs);
    const std::vector<float> byTouch = game->race().ghostRun();
    ASSERT_EQ(byTouch.size(), size_t(RaceMetres));
    game->setRaceInput(RaceInput::Pointer);
    EXPECT_EQ(game->race().ghostRun(), byPointer);

    // The input of a race is that of its click: told otherwise during READY,
    // the race is still the pointer's, and kept as one, also when its pad is
    // chosen again.
    dialogs.answers = {Dialogs::Answer::Yes};
    RaceEngine& race = game->race().engine();
    race.padClick(0);
    game->setRaceInput(RaceInput::Touch);
    form.M_RS[0]->trigger();
    race.timer2Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(RaceTickMs));
    race.timer1Tick();
    for (int entry = 0; entry <= 100; ++entry)
        race.padMove(entry % 4);
    ASSERT_EQ(race.state(), RaceState::Finished);
    nextPass();
    EXPECT_EQ(game->race().ghostRun(), byTouch)
        << "a race with the pointer became the ghost by touch";

    // Export of the best run by touch.
    dialogs.shown.clear();
    dialogs.texts = {"Lumo"};
    dialogs.savePaths = {dir.filePath("finger")};
    form.M_ExportRun->trigger();
    ASSERT_EQ(dialogs.textsAsked.size(), 1u);
    EXPECT_TRUE(dialogs.textsAsked[0].label.contains("the best run on the x1 pad, clockwise, "
                                                     "by touch, up to 40 characters"))
        << dialogs.textsAsked[0].label.toStdString();
    ASSERT_EQ(dialogs.suggestedPaths.size(), 1u);
    EXPECT_EQ(QFileInfo(dialogs.suggestedPaths[0]).fileName(),
              "Pelgor best run, x1 pad, clockwise, by touch.pelgor-run");
    const QString path = dir.filePath("finger.pelgor-run");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("The best run on the x1 pad, clockwise, by touch is saved as:\r") +
                  QDir::toNativeSeparators(path));
    QFile exported(path);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = exported.readAll().split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "Pelgor run 2");
    EXPECT_EQ(lines[2], "category 1 clockwise touch");
    const SharedRunRead read = loadSharedRun(path);
    ASSERT_TRUE(read.run) << read.problem.toStdString();
    EXPECT_EQ(read.run->run.metreTimes, byTouch);

    // Raced from the file on a race with the pointer: asked first; No keeps
    // the pointer's own best as the ghost.
    game->setRaceInput(RaceInput::Pointer);
    const std::vector<float> pointerGhost = game->race().ghostRun();
    dialogs.shown.clear();
    dialogs.answers = {Dialogs::Answer::No};
    dialogs.openPaths = {path};
    form.M_GhostFile->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("This run was raced on the x1 pad, clockwise, by touch, and you race "
                             "on the x1 pad, clockwise.\rRace it as your ghost anyway?"));
    EXPECT_EQ(game->race().ghostRun(), pointerGhost);
    // By touch it is raced without a question.
    game->setRaceInput(RaceInput::Touch);
    dialogs.shown.clear();
    dialogs.openPaths = {path};
    form.M_GhostFile->trigger();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(form.M_GhostFile->isChecked());

    const RunsFileValues record = leaveAndReadRecord();
    const Category x1ByTouch{1, Direction::Clockwise, RaceInput::Touch};
    ASSERT_EQ(record.best.size(), 2u);
    EXPECT_EQ(record.best[0].category, (Category{1, Direction::Clockwise}));
    EXPECT_EQ(record.best[1].category, x1ByTouch);
    EXPECT_EQ(record.best[1].run.metreTimes, byTouch);
    ASSERT_EQ(record.finishes.size(), 3u);
    EXPECT_EQ(record.finishes[0].input, RaceInput::Pointer);
    EXPECT_EQ(record.finishes[1].input, RaceInput::Touch);
    EXPECT_EQ(record.finishes[2].input, RaceInput::Pointer);
    ASSERT_TRUE(record.last.has_value());
    EXPECT_EQ(record.last->category.input, RaceInput::Pointer);
}

template <typename Window> Window* shownWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

template <typename Window> bool windowExists() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<Window*>(widget))
            return true;
    return false;
}

// The main window is made while the splash shows: start-up returns with the
// splash on screen and the window still to be made, and the event loop does
// the rest. A splash closed at once, even before its first paint, still leads
// to the main window as the file has it; one left to run its course has the
// main window made by the time it closes.
TEST_F(GameTest, TheMainWindowIsMadeWhileTheSplashShows) {
    for (const bool clickedAtOnce : {true, false}) {
        SCOPED_TRACE(clickedAtOnce ? "clicked at once" : "left to close by itself");
        // Sound off, the third character, the designed size.
        writeDataFile(corpus("lf-line-ends.dat"));
        makeGame(true);
        std::optional<bool> madeWhenClosed;
        QTimer::singleShot(0, [&] {
            Tamsel* splash = shownWindow<Tamsel>();
            if (!splash)
                return;
            QObject::connect(splash, &Tamsel::closed,
                             [&] { madeWhenClosed = windowExists<Form1>(); });
            if (clickedAtOnce) {
                const QPointF at(1, 1);
                QMouseEvent press(QEvent::MouseButtonPress, at, splash->mapToGlobal(at),
                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QMouseEvent release(QEvent::MouseButtonRelease, at, splash->mapToGlobal(at),
                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(splash, &press);
                QApplication::sendEvent(splash, &release);
            }
        });
        startGame([] {
            EXPECT_NE(shownWindow<Tamsel>(), nullptr) << "start-up waited for the splash";
            EXPECT_FALSE(windowExists<Form1>()) << "the main window was made at once";
        });

        ASSERT_TRUE(madeWhenClosed.has_value());
        EXPECT_EQ(*madeWhenClosed, !clickedAtOnce);
        Form1& form = game->form();
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.M_C[2]->isChecked());
        EXPECT_FALSE(form.M_Audio->isChecked());
        EXPECT_FLOAT_EQ(form.pad().quadrant(2).width, 750);
        EXPECT_FALSE(windowExists<Tamsel>());
    }
}

} // namespace
} // namespace pelgor
