#include "base/program.h"
#include "fakes/fakedialogs.h"
#include "fakes/fakeplayer.h"
#include "race/racesession.h"
#include "sound/backgroundmusic.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace pelgor;

namespace {

// The race as the program runs it, with what it reports written down.
class RaceSessionTest : public testing::Test {
  protected:
    Program program{"/game/", {.AudioOn = false}};
    fakes::FakePlayer effects, music;
    fakes::FakeDialogs dialogs;
    BackgroundMusic backgroundMusic{program, music, dialogs};
    RaceSession race{program, effects, backgroundMusic};
    QStringList reports;

    RaceSessionTest() {
        QObject::connect(&race, &RaceSession::ghostMoved,
                         [this](int metres) { reports << "ghost at " + QString::number(metres); });
        QObject::connect(&race, &RaceSession::ghostHidden, [this] { reports << "no ghost"; });
        QObject::connect(&race, &RaceSession::ghostChanged, [this](bool wanted, bool fromFile) {
            reports << QStringLiteral("menu %1 %2").arg(wanted).arg(fromFile);
        });
        QObject::connect(&race, &RaceSession::captionChanged,
                         [this](const QString& caption) { reports << caption; });
        QObject::connect(&race, &RaceSession::distanceTextChanged,
                         [this](const QString& text) { reports << "distance" + text; });
    }

    // A run whose metre k was counted at k / 10 s.
    static std::vector<float> tenthsRun() {
        std::vector<float> times;
        for (int k = 1; k <= 100; ++k)
            times.push_back(float(k) / 10);
        return times;
    }
};

// The ghost runs only while wanted and with a run: at GO, at each tick of the
// clock, and it leaves the track when the race goes back to the start line.
TEST_F(RaceSessionTest, TheGhostRunsOnlyWhenWantedAndWithARun) {
    const struct {
        const char* name;
        bool wanted;
        std::vector<float> run;
        QStringList atGo, atTick, atReset;
    } rows[] = {
        {"wanted, with a run", true, tenthsRun(), {"ghost at 0"}, {"ghost at 25"}, {"no ghost"}},
        {"not wanted", false, tenthsRun(), {"no ghost"}, {"no ghost"}, {"no ghost"}},
        {"wanted, no run", true, {}, {"no ghost"}, {"no ghost"}, {"no ghost"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        race.setGhostWanted(row.wanted);
        race.setGhostRun(row.run, false);
        race.engine().padClick(0);
        reports.clear();
        race.engine().timer2Tick(); // GO, silently
        reports.removeAll("Pelgor GO!");
        EXPECT_EQ(reports, row.atGo);
        reports.clear();
        emit race.engine().ticked(2.55f);
        EXPECT_EQ(reports, row.atTick);
        reports.clear();
        race.engine().Retry();
        reports.removeAll("distance0m");
        EXPECT_EQ(reports, row.atReset);
    }
}

// The menu's two Ghost checks follow the one ghost: unwanted, it leaves the
// track at once; a run from a file says so.
TEST_F(RaceSessionTest, TheMenuFollowsTheGhostAndAnUnwantedGhostLeavesAtOnce) {
    race.setGhostWanted(true);
    race.setGhostRun(tenthsRun(), true);
    EXPECT_TRUE(race.ghostFromFile());
    EXPECT_EQ(race.ghostRun(), tenthsRun());
    EXPECT_EQ(reports, (QStringList{"menu 1 0", "menu 1 1"}));
    reports.clear();
    race.setGhostWanted(false);
    EXPECT_EQ(reports, (QStringList{"no ghost", "menu 0 1"}));
    reports.clear();
    race.setGhostRun({}, false);
    EXPECT_EQ(reports, (QStringList{"menu 0 0"}));
}

// A window made at any moment starts from the read-outs' texts as they are.
TEST_F(RaceSessionTest, KeepsTheReadOutsTextsForAWindowToStartFrom) {
    EXPECT_EQ(race.timeText(), "0.000");
    EXPECT_EQ(race.distanceText(), "0m");
    race.engine().padClick(0);
    race.engine().timer2Tick();
    race.engine().padMove(0);
    race.engine().padMove(1);
    EXPECT_EQ(race.distanceText(), " 1m");
    EXPECT_EQ(reports.back(), "distance 1m");
}

} // namespace
