/*
 * Triggers the main window's menu items directly and checks what follows in the options, the pad,
 * the field, the race engine and the window's own signals. The fixture inherits the window, the
 * engine and two fake players whose logs hold what was sent to them. A cue ends when a test calls
 * effects.finish(), so a race is stepped from READY through SET to GO by hand.
 */
#include "base/program.h"
#include "fakes/fakeplayer.h"
#include "fakes/mainwindow.h"
#include "pictures/pictures.h"
#include "race/form1.h"
#include "race/playfield.h"
#include "sound/backgroundmusic.h"

#include <QAction>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace pelgor;

namespace {

// The main window's menu items, triggered as a player chooses them.
class MenuCommandsTest : public testing::Test, protected fakes::MainWindow {
  protected:
    RaceEngine& engine() { return race.engine(); }
    // Two completion reports take the race from Ready through Set to Running, which needs the
    // sound on. The ASSERT leaves this helper alone, so a test that calls it goes on after a
    // failure.
    void startRace(int quadrant = 0) {
        engine().padClick(quadrant);
        effects.finish();
        effects.finish();
        ASSERT_EQ(engine().state(), RaceState::Running);
    }
};

TEST_F(MenuCommandsTest, CharactersCheckTheirItemAndShowTheirStandingSpriteAtOnce) {
    startRace();
    for (int k : {3, 0, 5, 1, 4, 2}) {
        SCOPED_TRACE(k);
        form.M_C[k]->trigger();
        // Sprite numbers step by four from one character to the next: k = 3 stores 12, the
        // standing sprite, and 13 and 14 are its running frames.
        EXPECT_EQ(program.options.CharacterNumber, 4 * k);
        EXPECT_EQ(form.field().runnerPicture(), pictures::runner(4 * k));
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(form.M_C[j]->isChecked(), j == k);
        // The next counted metre shows the new character running.
        const int next = (engine().CurQuadrant() == -1) ? 1 : engine().NextQuadrant();
        // In the first pass nothing has been entered since GO, so quadrant 0 is the anchor and
        // quadrant 1 the entry that counts. Later passes go on from there, one metre a character.
        if (engine().CurQuadrant() == -1)
            engine().padMove(0);
        engine().padMove(next);
        const int frame = engine().Meters() % 2 + 1;
        EXPECT_EQ(form.field().runnerPicture(), pictures::runner(4 * k + frame));
    }
}

TEST_F(MenuCommandsTest, SizesSetTheMultiplierThePadAndTheChecks) {
    for (int n : {3, 5, 1, 4, 2}) {
        SCOPED_TRACE(n);
        form.M_RS[n - 1]->trigger();
        EXPECT_FLOAT_EQ(program.options.MSSize, n);
        // Sizes are in twips and grow with n, while the margin of 120 does not: n = 3 gives a
        // width of 2250 and a right column at 2370.
        EXPECT_FLOAT_EQ(form.pad().quadrant(2).width, 750.f * n);
        EXPECT_FLOAT_EQ(form.pad().quadrant(2).left, 120 + 750.f * n);
        for (int j = 1; j <= 5; ++j)
            EXPECT_EQ(form.M_RS[j - 1]->isChecked(), j == n);
    }
}

TEST_F(MenuCommandsTest, DirectionChangedDuringARaceRearrangesThePadAndCountingFollows) {
    startRace(0);
    engine().padMove(0); // anchor
    engine().padMove(1); // 1 m clockwise: quadrant 1 is top-right
    EXPECT_EQ(engine().Meters(), 1);
    form.M_Anticlockwise->trigger();
    EXPECT_TRUE(form.M_Anticlockwise->isChecked());
    EXPECT_FALSE(form.M_Clockwise->isChecked());
    EXPECT_EQ(form.field().quadrantPicture(0), pictures::pad(Direction::Anticlockwise, 0));
    // Index 2 is still next, but now the index order runs down the left first.
    const TwipRect q3 = form.pad().quadrant(3);
    EXPECT_FLOAT_EQ(q3.left, 870);
    EXPECT_FLOAT_EQ(q3.top, 1080);
    engine().padMove(2);
    engine().padMove(3);
    EXPECT_EQ(engine().Meters(), 3);
    form.M_Clockwise->trigger();
    EXPECT_TRUE(form.M_Clockwise->isChecked());
    EXPECT_FLOAT_EQ(form.pad().quadrant(3).left, 120);
    EXPECT_EQ(engine().state(), RaceState::Running);
}

TEST_F(MenuCommandsTest, AudioTogglesTheSwitchAndLetsAPlayingCueFinish) {
    engine().padClick(0); // READY plays
    effects.take();
    music.take();
    form.M_Audio->trigger();
    EXPECT_FALSE(program.options.AudioOn);
    EXPECT_FALSE(form.M_Audio->isChecked());
    EXPECT_TRUE(effects.log.isEmpty()); // nothing stopped
    EXPECT_TRUE(music.log.isEmpty());
    // The switch has to be on again before the cue ends, because a report that arrives with the
    // sound off is ignored and the race would stay in Ready.
    form.M_Audio->trigger();
    EXPECT_TRUE(program.options.AudioOn);
    EXPECT_TRUE(form.M_Audio->isChecked());
    EXPECT_TRUE(effects.log.isEmpty());
    effects.finish(); // the cue ends as it would have
    EXPECT_EQ(engine().state(), RaceState::Set);
}

TEST_F(MenuCommandsTest, RetryDuringReadySetAndARunGoesHomeAndLeavesTheCuePlaying) {
    struct Case {
        const char* name;
        int reports; // completion reports after the click
    };
    for (const Case& c : {Case{"ready", 0}, Case{"set", 1}, Case{"running", 2}}) {
        SCOPED_TRACE(c.name);
        engine().padClick(0);
        for (int i = 0; i < c.reports; ++i)
            effects.finish();
        effects.take();
        form.M_Retry->trigger();
        // The engine's own Retry leaves the caption as it was, so the plain title has to come from
        // the menu command.
        EXPECT_EQ(form.windowTitle(), "Pelgor");
        EXPECT_EQ(engine().state(), RaceState::Idle);
        EXPECT_FALSE(race.Timer1().isEnabled());
        EXPECT_FLOAT_EQ(form.field().runnerLeft(), 240);
        EXPECT_TRUE(effects.take().isEmpty()); // the current cue plays on
    }
}

// What the window cannot do itself it asks for, one signal per item.
TEST_F(MenuCommandsTest, TableHelpQuitAndAboutItemsAskForTheirProcedures) {
    const struct {
        const char* name;
        QAction* item;
        void (Form1::*signal)();
    } rows[] = {
        {"HighScore", form.M_HighScore, &Form1::highScoreRequested},
        {"ClipBoard", form.M_ClipBoard, &Form1::clipboardRequested},
        {"Quit", form.M_Quit, &Form1::quitRequested},
        {"Help Index", form.M_Contents, &Form1::helpContentsRequested},
        {"Help Finder", form.M_Help_Finder, &Form1::helpFinderRequested},
        {"About", form.M_About, &Form1::aboutRequested},
    };
    // A QSignalSpy can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const auto& row : rows)
        spies.push_back(std::make_unique<QSignalSpy>(&form, row.signal));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        rows[i].item->trigger();
        // Counts add up over the rows: after i = 2 the first three spies stand at 1 and the rest
        // at 0, so a double or misdirected signal shows.
        for (std::size_t j = 0; j < std::size(rows); ++j)
            EXPECT_EQ(spies[j]->count(), j <= i ? 1 : 0) << rows[j].name;
    }
}

// Closing the window by any means asks to leave, as Quit does.
TEST_F(MenuCommandsTest, ClosingTheWindowAsksToLeave) {
    QSignalSpy quit(&form, &Form1::quitRequested);
    form.show();
    // close() returns false when the close event is refused, which leaves the window open.
    EXPECT_FALSE(form.close());
    EXPECT_EQ(quit.count(), 1);
    EXPECT_TRUE(form.isVisible());
}

} // namespace
