/*
 * Triggers the main window's menu actions and checks what they do to the form, the pad and a race
 * in progress. The fixture builds a real form around recording players, and gives the menu
 * commands callbacks that only note their names. A race is moved along by hand: a pad click begins
 * the cues, each finish() reports one cue as ended, and pad moves then count metres. Because the
 * players log what they are told, a test can also show that an item left the sound alone.
 */
#include "base/program.h"
#include "commands/menucommands.h"
#include "fakes/fakeplayer.h"
#include "race/form1.h"
#include "pictures/pictures.h"
#include "race/playfield.h"

#include <QAction>

#include <gtest/gtest.h>

#include <vector>

using namespace pelgor;

namespace {

class MenuCommandsTest : public testing::Test {
  protected:
    Program program{"/game/", true};
    fakes::FakePlayer effects, music;
    Form1 form{program, effects, music};
    std::vector<QString> called;
    MenuCommands* commands;

    MenuCommandsTest() {
        form.startupPlacement();
        // Each call makes a callback that keeps only the pointer to its name, which stays good
        // because the names are string literals.
        auto record = [this](const char* name) { return [this, name] { called.push_back(name); }; };
        commands = new MenuCommands(form, program,
                                    {record("HighScoreDisp"), record("copyToClipboard"),
                                     record("ExitProcess"), record("helpContents"),
                                     record("helpFinder"), record("about")});
    }

    RaceEngine& race() { return form.race(); }
    // The click leads to Ready, the first report to Set and the second to Running. A failed ASSERT
    // leaves only this helper, so the calling test would still go on.
    void startRace(int quadrant = 0) {
        race().padClick(quadrant);
        effects.finish();
        effects.finish();
        ASSERT_EQ(race().RaceState(), Running);
    }
};

TEST_F(MenuCommandsTest, CharactersCheckTheirItemAndShowTheirStandingSpriteAtOnce) {
    startRace();
    // The numbers are shuffled so that the choice jumps both up and down, and an item that failed
    // to uncheck its predecessor would show.
    for (int k : {3, 0, 5, 1, 4, 2}) {
        SCOPED_TRACE(k);
        form.M_C[k]->trigger();
        EXPECT_EQ(form.CharacterNumber(), 4 * k);
        EXPECT_EQ(form.field().runnerPicture(), pictures::runner(4 * k));
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(form.M_C[j]->isChecked(), j == k);
        // The next counted metre shows the new character running.
        const int next = (race().CurQuadrant() == -1) ? 1 : race().NextQuadrant();
        // With no quadrant entered yet, the first move only sets the anchor and counts nothing, so
        // a move to 0 has to come before the one to 1 that makes the metre.
        if (race().CurQuadrant() == -1)
            race().padMove(0);
        race().padMove(next);
        // Each character has a block of four picture numbers: standing at 4 * k, then two running
        // frames chosen by the parity of the metres. For k = 3 at 1 metre the frame is 2 and the
        // picture 14.
        const int frame = race().Meters() % 2 + 1;
        EXPECT_EQ(form.field().runnerPicture(), pictures::runner(4 * k + frame));
    }
}

TEST_F(MenuCommandsTest, SizesSetTheMultiplierThePadAndTheChecks) {
    for (int n : {3, 5, 1, 4, 2}) {
        SCOPED_TRACE(n);
        // The sizes run from 1 to 5 but the items are indexed from 0. Size 3 gives squares 2250
        // wide, with the right-hand one starting at 120 + 2250 = 2370.
        form.M_RS[n - 1]->trigger();
        EXPECT_FLOAT_EQ(form.MSSize, n);
        EXPECT_FLOAT_EQ(form.pad().quadrant(2).width, 750.f * n);
        EXPECT_FLOAT_EQ(form.pad().quadrant(2).left, 120 + 750.f * n);
        for (int j = 1; j <= 5; ++j)
            EXPECT_EQ(form.M_RS[j - 1]->isChecked(), j == n);
    }
}

TEST_F(MenuCommandsTest, DirectionChangedDuringARaceRearrangesThePadAndCountingFollows) {
    startRace(0);
    race().padMove(0); // anchor
    race().padMove(1); // 1 m clockwise: quadrant 1 is top-right
    EXPECT_EQ(race().Meters(), 1);
    form.M_Anticlockwise->trigger();
    EXPECT_TRUE(form.M_Anticlockwise->isChecked());
    EXPECT_FALSE(form.M_Clockwise->isChecked());
    EXPECT_EQ(form.field().quadrantPicture(0), pictures::pad(Direction::Anticlockwise, 0));
    // Index 2 is still next, but now the index order runs down the left first.
    const TwipRect q3 = form.pad().quadrant(3);
    // The right column starts one square of 750 after the margin of 120, so index 3 has moved
    // there from the left column.
    EXPECT_FLOAT_EQ(q3.left, 870);
    EXPECT_FLOAT_EQ(q3.top, 1080);
    // The metre counted before the change is kept, so these two moves bring the total from 1 to 3.
    race().padMove(2);
    race().padMove(3);
    EXPECT_EQ(race().Meters(), 3);
    form.M_Clockwise->trigger();
    EXPECT_TRUE(form.M_Clockwise->isChecked());
    EXPECT_FLOAT_EQ(form.pad().quadrant(3).left, 120);
    EXPECT_EQ(race().RaceState(), Running);
}

TEST_F(MenuCommandsTest, AudioTogglesTheSwitchAndLetsAPlayingCueFinish) {
    race().padClick(0); // READY plays
    // Empties both logs of what the click caused, so that anything found in them later comes from
    // the audio item.
    effects.take();
    music.take();
    form.M_Audio->trigger();
    EXPECT_FALSE(program.AudioOn);
    EXPECT_FALSE(form.M_Audio->isChecked());
    EXPECT_TRUE(effects.log.isEmpty()); // nothing stopped
    EXPECT_TRUE(music.log.isEmpty());
    form.M_Audio->trigger();
    EXPECT_TRUE(program.AudioOn);
    EXPECT_TRUE(form.M_Audio->isChecked());
    EXPECT_TRUE(effects.log.isEmpty());
    effects.finish(); // the cue ends as it would have
    EXPECT_EQ(race().RaceState(), Set);
}

TEST_F(MenuCommandsTest, RetryDuringReadySetAndARunGoesHomeAndLeavesTheCuePlaying) {
    struct Case {
        const char* name;
        int reports; // completion reports after the click
    };
    // No report leaves the race in Ready, one brings it to Set and two to Running. Each pass ends
    // in Idle, which lets the next one start with a fresh click.
    for (const Case& c : {Case{"ready", 0}, Case{"set", 1}, Case{"running", 2}}) {
        SCOPED_TRACE(c.name);
        race().padClick(0);
        for (int i = 0; i < c.reports; ++i)
            effects.finish();
        effects.take();
        form.M_Retry->trigger();
        EXPECT_EQ(form.windowTitle(), "Pelgor");
        EXPECT_EQ(race().RaceState(), Idle);
        EXPECT_FALSE(form.Timer1().isEnabled());
        EXPECT_FLOAT_EQ(form.field().runnerLeft(), 240);
        EXPECT_TRUE(effects.take().isEmpty()); // the current cue plays on
    }
}

TEST_F(MenuCommandsTest, TableHelpQuitAndAboutItemsReachTheirProcedures) {
    for (QAction* item : {form.M_HighScore, form.M_ClipBoard, form.M_Quit, form.M_Contents,
                          form.M_Help_Finder, form.M_About})
        item->trigger();
    // Comparing the whole list proves the order as well as that each item calls its own procedure
    // exactly once.
    EXPECT_EQ(called, (std::vector<QString>{"HighScoreDisp", "copyToClipboard", "ExitProcess",
                                            "helpContents", "helpFinder", "about"}));
}

} // namespace
