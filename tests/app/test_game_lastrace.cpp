// Game > Last Race... as the game opens it: the last race against the best run
// of the last race's own category, whatever pad is chosen now.

#include "gamesession.h"

#include "race/form1.h"
#include "records/run_fixtures.h"
#include "records/runsfile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>

namespace pelgor {
namespace {

// A record whose last race was on the x2 pad, clockwise (the file's pad is
// x1): each category's best run has a result of its own.
RunsFileValues recordOfAnX2Race() {
    using fixtures::runOf;
    const std::array<float, SplitCount> eighths{0.125f, 0.125f, 0.125f, 0.125f, 0.125f,
                                                0.125f, 0.125f, 0.125f, 0.125f, 0.125f};
    const std::array<float, SplitCount> threeEighths{0.375f, 0.375f, 0.375f, 0.375f, 0.375f,
                                                     0.375f, 0.375f, 0.375f, 0.375f, 0.375f};
    RunsFileValues record;
    record.best = {{{1, Direction::Clockwise}, runOf(0.5f, eighths)},           // 12.875 s
                   {{2, Direction::Clockwise}, fixtures::bestRun()},            // 25.250 s
                   {{2, Direction::Anticlockwise}, runOf(0.5f, threeEighths)}}; // 37.625 s
    record.last = CategoryRun{{2, Direction::Clockwise}, fixtures::lastRun()};  // 26.375 s
    return record;
}

// What the Last Race window showed: its category and its heading.
struct Shown {
    QString category;
    QString runs;
};

struct PadChosen {
    const char* name;
    std::function<void(Form1&)> choose; // the pad chosen before the window opens
};

class GameLastRace : public fixtures::GameSession, public testing::WithParamInterface<PadChosen> {};

void PrintTo(const PadChosen& pad, std::ostream* os) {
    *os << pad.name;
}

TEST_P(GameLastRace, ComparesWithTheBestOfTheLastRacesCategory) {
    // The Last Race window's module, from the build's application folder.
    ASSERT_TRUE(QFile::link(QStringLiteral(PELGOR_APP_DIR "/modules"), dir.filePath("modules")));
    writeDataFile("lf-line-ends.dat"); // sound off, x1, clockwise
    ASSERT_TRUE(saveRunsFileMerging(runsFilePath(program.AppDir), recordOfAnX2Race()));
    makeGame();
    startGame();
    Form1& form = game->form();
    if (GetParam().choose)
        GetParam().choose(form);

    std::optional<Shown> shown;
    QTimer::singleShot(0, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window)
            return;
        Shown seen;
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (label->accessibleName() == "Category")
                seen.category = label->text();
            if (label->accessibleName() == "Runs")
                seen.runs = label->text();
        }
        shown = seen;
        window->close();
    });
    ASSERT_TRUE(form.M_LastRace->isEnabled());
    form.M_LastRace->trigger();

    ASSERT_TRUE(shown.has_value()) << "no window came up";
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text.toStdString();
    EXPECT_EQ(shown->category, "Category: x2 pad, clockwise");
    EXPECT_EQ(shown->runs, "Last run 26.375 s  (2026-12-13 20:30:00)      Best run 25.250 s  "
                           "(2026-12-13 20:30:00)");
}

INSTANTIATE_TEST_SUITE_P(
    Pads, GameLastRace,
    testing::Values(PadChosen{"TheFilesPad", {}},
                    PadChosen{"TheLastRacesPad", [](Form1& f) { f.M_RS[1]->trigger(); }},
                    PadChosen{"TheLastRacesSizeTheOtherDirection",
                              [](Form1& f) {
                                  f.M_RS[1]->trigger();
                                  f.M_Anticlockwise->trigger();
                              }},
                    PadChosen{"APadWithNoBestRun", [](Form1& f) { f.M_RS[2]->trigger(); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelgor
