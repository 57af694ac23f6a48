/*
 * Drives the race engine with fake players, timers, clock and view, and reads back its state and
 * what it sent to them. With sound on, a click leads to Ready and the end reports of two cues lead
 * on to Set and Running; with sound off, a tick of the second timer goes from Ready straight to
 * Running. The hundredth counted metre finishes the race, with the time of the last timer1Tick()
 * as its result. Tests move time by setting clock.now. The finished signal waits for the event
 * loop, so nextPass() has to run before it can be counted.
 */
#include "base/program.h"
#include "fakes/fakedialogs.h"
#include "fakes/fakeplayer.h"
#include "fakes/fakerace.h"
#include "race/raceengine.h"
#include "sound/backgroundmusic.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

using namespace pelgor;
using fakes::FakeClock;
using fakes::FakePlayer;
using fakes::FakeTimer;
using fakes::FakeView;

namespace {

// A race engine with everything it drives made inspectable.
class RaceTest : public testing::Test {
  protected:
    Program program{"/game/", {}};
    FakeView view;
    FakeTimer timer1, timer2;
    FakePlayer effects, music;
    fakes::FakeDialogs dialogs;
    BackgroundMusic backgroundMusic{program, music, dialogs};
    FakeClock clock;
    // The engine works on the members above, so it has to be declared after them: members are
    // constructed in order of declaration and destroyed in reverse.
    RaceEngine race{{program, view, timer1, timer2, effects, backgroundMusic, clock}};
    int highScoreChecks = 0;

    RaceTest() {
        // Carries effects.finish() to the engine as effectsDone(); without it a race with sound
        // would stay in Ready.
        QObject::connect(&effects, &MMControl::Done, [this](int c) { race.effectsDone(c); });
        QObject::connect(&race, &RaceEngine::finished, [this] {
            EXPECT_EQ(race.state(), RaceState::Finished);
            ++highScoreChecks;
        });
    }

    // Click, then READY and SET run out: the race is running from `clock.now`.
    void startWithSound(int quadrant = 0) {
        race.padClick(quadrant);
        effects.finish(); // READY done
        effects.finish(); // SET done: GO
        ASSERT_EQ(race.state(), RaceState::Running);
    }

    // Enters the quadrants after `from` in index order, `count` times.
    void circle(int from, int count) {
        // The entries all count only if `from` is the current quadrant: circle(0, 5) enters 1, 2,
        // 3, 0, 1. Whole laps end where they began, so circle(0, 100) finishes in quadrant 0.
        for (int i = 1; i <= count; ++i)
            race.padMove((from + i) % 4);
    }

    void tick(double at) {
        clock.now = at;
        race.timer1Tick();
    }

    // The event loop's next pass, where the finish is reported.
    static void nextPass() { QCoreApplication::processEvents(); }
};

TEST_F(RaceTest, ClickWithSoundResetsAndPlaysReadyWithoutTouchingNotify) {
    race.padClick(2);
    EXPECT_EQ(race.state(), RaceState::Ready);
    EXPECT_EQ(race.StartQuadrant(), 2);
    EXPECT_EQ(view.caption, "Pelgor READY!");
    EXPECT_EQ(view.time, "0.000");
    EXPECT_EQ(view.distance, "0m");
    EXPECT_TRUE(view.runnerVisible);
    EXPECT_FALSE(timer1.enabled);
    EXPECT_FALSE(timer2.enabled);
    EXPECT_EQ(music.take(), QStringList{"Stop"});
    EXPECT_EQ(effects.take(), (QStringList{"DeviceType=WaveAudio", "Close",
                                           "FileName=/game/Pelgor1.wav", "Open", "Play"}));
}

TEST_F(RaceTest, StartSequenceWithSoundGoesThroughSetToGoAndStartsMusic) {
    race.padClick(0);
    effects.take();
    music.take();
    effects.finish();
    EXPECT_EQ(race.state(), RaceState::Set);
    // Comparing whole lists fixes the order too. Notify=1 goes out before Play for this cue, whose
    // end starts the race, while the false start's cue, which nothing waits for, has Notify=0.
    EXPECT_EQ(effects.take(),
              (QStringList{"Close", "FileName=/game/Pelgor7.wav", "Open", "Notify=1", "Play"}));
    EXPECT_FALSE(timer1.enabled);

    effects.finish();
    EXPECT_EQ(race.state(), RaceState::Running);
    EXPECT_EQ(view.caption, "Pelgor GO!");
    EXPECT_TRUE(timer1.enabled);
    EXPECT_EQ(music.take(), (QStringList{"Stop", "Notify=1", "From=0", "Play"}));
}

TEST_F(RaceTest, ClicksWhileARaceIsUnderWayDoNothing) {
    race.padClick(0);
    for (RaceState state : {RaceState::Ready, RaceState::Set, RaceState::Running}) {
        SCOPED_TRACE(int(state));
        ASSERT_EQ(race.state(), state);
        effects.take();
        race.padClick(1);
        EXPECT_EQ(race.state(), state);
        EXPECT_EQ(race.StartQuadrant(), 0);
        EXPECT_TRUE(effects.take().isEmpty());
        // A report that arrives while the race is running would end it, so the last pass sends
        // none.
        if (state != RaceState::Running)
            effects.finish();
    }
}

TEST_F(RaceTest, ReportsAreIgnoredWithSoundOffAndInIdleOrFinished) {
    effects.finish();
    EXPECT_EQ(race.state(), RaceState::Idle);
    race.padClick(0);
    program.options.AudioOn = false; // switched off while READY plays
    // The switch is read when the report arrives, not just at the click, so SET does not start.
    // Timer 2 is no way out either, as the click came with the sound on and did not enable it.
    effects.finish();
    EXPECT_EQ(race.state(), RaceState::Ready); // waits until Retry or a false start
    EXPECT_FALSE(timer2.enabled);
}

TEST_F(RaceTest, ReportWhileRunningEndsTheRaceWithoutResult) {
    startWithSound();
    // The first two reports belonged to READY and SET. A third one during the run moves the race
    // to Finished with no metre counted and puts the plain caption back.
    effects.finish();
    EXPECT_EQ(race.state(), RaceState::Finished);
    EXPECT_FALSE(timer1.enabled);
    EXPECT_EQ(view.caption, "Pelgor");
    EXPECT_EQ(highScoreChecks, 0);
}

TEST_F(RaceTest, SilentStartGoesAtTimer2Tick) {
    program.options.AudioOn = false;
    race.padClick(3);
    EXPECT_TRUE(timer2.enabled);
    EXPECT_TRUE(effects.log.isEmpty());
    EXPECT_TRUE(music.log.isEmpty());
    clock.now = 50;
    // Timer 2 stands in for both cues, so the race skips Set. GO is at clock 50, and the tick at
    // 51.5 therefore shows 1.500.
    race.timer2Tick();
    EXPECT_EQ(race.state(), RaceState::Running);
    EXPECT_FALSE(timer2.enabled);
    EXPECT_TRUE(timer1.enabled);
    EXPECT_EQ(view.caption, "Pelgor GO!");
    EXPECT_TRUE(music.log.isEmpty()); // no music without sound
    tick(51.5);
    EXPECT_EQ(view.time, "1.500");
}

TEST_F(RaceTest, SilentFalseStartLeavesTimer2RunningSoNextGoComesAtItsNextTick) {
    program.options.AudioOn = false;
    race.padClick(0);
    race.padMove(1);
    EXPECT_EQ(race.state(), RaceState::Idle);
    EXPECT_EQ(view.caption, "Pelgor FLYING!");
    EXPECT_TRUE(timer2.enabled);
    race.timer2Tick(); // not in READY: nothing, the timer stays on
    EXPECT_EQ(race.state(), RaceState::Idle);
    EXPECT_TRUE(timer2.enabled);
    race.padClick(0);
    // The false start left the timer on, so the second GO comes at whichever tick is next, not a
    // full interval after the click.
    race.timer2Tick();
    EXPECT_EQ(race.state(), RaceState::Running);
}

TEST_F(RaceTest, Timer2TickIsIgnoredWithSoundOn) {
    race.padClick(0);
    race.timer2Tick();
    EXPECT_EQ(race.state(), RaceState::Ready);
}

TEST_F(RaceTest, FalseStartOnlyInReady) {
    race.padClick(1);
    race.padMove(1); // within the start quadrant: allowed
    EXPECT_EQ(race.state(), RaceState::Ready);
    effects.take();
    // The start quadrant is 1, so entering 2 in Ready is a false start. It leaves the engine Idle,
    // and the next click starts over without a Retry.
    race.padMove(2);
    EXPECT_EQ(race.state(), RaceState::Idle);
    EXPECT_EQ(view.caption, "Pelgor FLYING!");
    EXPECT_EQ(effects.take(),
              (QStringList{"Close", "FileName=/game/Pelgor6.wav", "Open", "Notify=0", "Play"}));

    race.padClick(1);
    effects.finish(); // SET
    race.padMove(3);  // free during SET: neither counted nor a false start
    race.padMove(0);
    EXPECT_EQ(race.state(), RaceState::Set);
    EXPECT_EQ(race.Meters(), 0);
}

TEST_F(RaceTest, FirstMoveAfterGoOnlyAnchorsThenOnlyTheNextIndexCounts) {
    startWithSound(0);
    // The anchor may be a quadrant other than the start: entering 2 makes (2 + 1) % 4 = 3 the next
    // one to count.
    race.padMove(2);
    EXPECT_EQ(race.Meters(), 0);
    EXPECT_EQ(race.CurQuadrant(), 2);
    EXPECT_EQ(race.NextQuadrant(), 3);

    struct Move {
        int quadrant;
        int meters;
        const char* why;
    };
    // An entry that does not count leaves the current quadrant as it was. After the anchor in 2,
    // entering 1 and 0 changes nothing, so 3 still counts; had 0 become current, 1 would have been
    // next.
    const std::vector<Move> moves = {
        {2, 0, "re-entering the current quadrant"},
        {1, 0, "backwards"},
        {0, 0, "diagonally across"},
        {3, 1, "the next quadrant"},
        {3, 1, "moving within it"},
        {2, 1, "backwards again"},
        {0, 2, "the next one, wrapping round"},
        {2, 2, "diagonally"},
        {1, 3, "next"},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.why);
        race.padMove(m.quadrant);
        EXPECT_EQ(race.Meters(), m.meters);
    }
    EXPECT_EQ(view.distance, " 3m");
    EXPECT_EQ(view.sprite, 0 + 3 % 2 + 1); // odd metres show frame 2
    // The runner covers 7905 units in 100 metres from 720, so metre 3 puts it at 957.15 and metre
    // 100 at 8625. A reset puts it further back, at 240.
    EXPECT_FLOAT_EQ(view.runnerLeft, 720 + 7905.0f * 3 / 100);
}

TEST_F(RaceTest, RunningSpritesFollowTheChosenCharacter) {
    program.options.CharacterNumber = 12;
    startWithSound(0);
    EXPECT_EQ(view.sprite, 12);
    race.padMove(0);
    race.padMove(1);
    EXPECT_EQ(view.sprite, 14);
    race.padMove(2);
    EXPECT_EQ(view.sprite, 13);
}

TEST_F(RaceTest, HundredthEntryFinishesWithTheLastTickTime) {
    startWithSound(0);
    race.padMove(0);
    tick(clock.now + 9.98);
    // As 99 % 4 = 3, these entries end in quadrant 3, which leaves quadrant 0 to be the hundredth.
    circle(0, 99);
    EXPECT_EQ(race.Meters(), 99);
    EXPECT_EQ(race.state(), RaceState::Running);
    effects.take();
    clock.now += 0.015; // the finish comes between two ticks
    race.padMove(0);
    EXPECT_EQ(race.state(), RaceState::Finished);
    EXPECT_EQ(view.distance, "100m");
    EXPECT_FLOAT_EQ(view.runnerLeft, 8625);
    // The finish has a sprite of its own, 3; the running frame for metre 100 would be 100 % 2 + 1
    // = 1.
    EXPECT_EQ(view.sprite, 3);
    EXPECT_FALSE(timer1.enabled);
    // The clock stands at 9.995 after GO, but the result is taken from the last tick.
    EXPECT_NEAR(race.ElapsedTime(), 9.98, 1e-5);
    EXPECT_EQ(effects.take(), (QStringList{"Close", "FileName=/game/Pelgor2.wav", "Open", "Play"}));
    EXPECT_EQ(highScoreChecks, 0) << "the finish is reported after the entry's handler returns";

    // Before the report: entries count nothing, a click starts nothing.
    circle(0, 4);
    // Refused because the finish is still waiting to be reported; once it has been, a click in the
    // same state is accepted, as below.
    race.padClick(1);
    EXPECT_EQ(race.state(), RaceState::Finished);
    EXPECT_EQ(race.Meters(), 100);
    EXPECT_EQ(race.metreTimes().size(), 100u);
    EXPECT_EQ(view.distance, "100m");
    EXPECT_TRUE(effects.take().isEmpty());
    nextPass();
    EXPECT_EQ(highScoreChecks, 1);
    nextPass();
    EXPECT_EQ(highScoreChecks, 1) << "once per finish";

    race.padMove(1); // after the finish nothing counts
    EXPECT_EQ(highScoreChecks, 1);
    race.padClick(2); // a click starts the next race
    EXPECT_EQ(race.state(), RaceState::Ready);
    EXPECT_EQ(view.distance, "0m");
    EXPECT_FLOAT_EQ(view.runnerLeft, 240);
}

// The finish reports the designed result, the last tick's time, and beside it
// the clock's time since GO at which each metre was counted; a race that ends
// without a finish reports nothing, and the next race starts a new list.
TEST_F(RaceTest, FinishCarriesItsResultAndTheTimeOfEveryMetre) {
    std::vector<std::pair<float, std::vector<float>>> finishes;
    QObject::connect(
        &race, &RaceEngine::finished,
        [&](float time, const std::vector<float>& metres) { finishes.emplace_back(time, metres); });

    // A false start and a Retry mid-race leave nothing.
    race.padClick(0);
    race.padMove(1);
    startWithSound(0);
    race.padMove(0);
    clock.now += 1;
    circle(0, 5);
    EXPECT_EQ(race.metreTimes().size(), 5u);
    race.Retry();
    EXPECT_TRUE(race.metreTimes().empty());

    clock.now = 5000;
    startWithSound(0); // GO at 5000
    race.padMove(0);   // anchors, counts nothing
    std::vector<float> expected;
    for (int metre = 1; metre <= 100; ++metre) {
        // Steps of 1/8 are exact in binary, so the lists can be compared without a tolerance.
        // Metre 1 comes at 0.625 and metre 100 at 13.
        clock.now = 5000 + 0.125 * metre + 0.5;
        // Ticks are rarer than metres, which sets the two measures apart: the last tick is at
        // metre 98, 12.75 after GO, while metre 100 is stamped 13.
        if (metre % 7 == 0)
            race.timer1Tick();
        race.padMove(metre % 4);
        expected.push_back(float(clock.now - 5000));
    }
    EXPECT_TRUE(finishes.empty());
    const float result = race.ElapsedTime();
    EXPECT_EQ(race.metreTimes(), expected);
    // What is reported is the race as it finished, whatever came after.
    tick(6000);
    nextPass();
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_FLOAT_EQ(finishes[0].first, result);
    EXPECT_FLOAT_EQ(finishes[0].first, 0.125f * 98 + 0.5f); // the last tick, at metre 98
    EXPECT_EQ(finishes[0].second, expected);

    race.padClick(1);
    EXPECT_TRUE(race.metreTimes().empty());
}

// The window's ghost follows the clock: GO, each tick, and the way back to the
// start line are reported.
TEST_F(RaceTest, ReportsGoEachTickAndTheReset) {
    QStringList reports;
    QObject::connect(&race, &RaceEngine::started, [&] { reports << "GO"; });
    QObject::connect(&race, &RaceEngine::ticked,
                     [&](float elapsed) { reports << QString::number(elapsed); });
    QObject::connect(&race, &RaceEngine::reset, [&] { reports << "reset"; });
    clock.now = 10;
    startWithSound(0);
    tick(10.5);
    tick(11.25);
    race.Retry();
    // The click sends the first reset, before GO. Ticks carry the time since GO at 10, so 10.5
    // reports 0.5, and the last reset comes from Retry.
    EXPECT_EQ(reports, (QStringList{"reset", "GO", "0.5", "1.25", "reset"}));
}

TEST_F(RaceTest, TimeLimitStopsTheClockButTheRaceRunsOn) {
    startWithSound(0);
    const double go = clock.now;
    tick(go + 60.0);
    EXPECT_TRUE(timer1.enabled); // exactly 60 is not past the limit
    effects.take();
    tick(go + 60.02);
    EXPECT_FALSE(timer1.enabled);
    // The display reads 60.000 though the elapsed time is 60.02. With timer 1 off that value is no
    // longer renewed, so it is also the result when the runner finishes later.
    EXPECT_EQ(view.time, "60.000");
    EXPECT_EQ(view.caption, "Pelgor Too Late! (Hit F2)");
    EXPECT_EQ(race.state(), RaceState::Running);
    EXPECT_EQ(effects.take(),
              (QStringList{"Close", "FileName=/game/Pelgor5.wav", "Open", "Notify=0", "Play"}));
    race.padClick(1);
    EXPECT_EQ(race.state(), RaceState::Running); // a click does nothing until F2

    // Nothing has been entered since GO, so this is the anchor and the next 100 entries count.
    race.padMove(0);
    circle(0, 100);
    EXPECT_EQ(race.state(), RaceState::Finished);
    EXPECT_NEAR(race.ElapsedTime(), 60.02, 1e-4); // ranked with its real time
    nextPass();
    EXPECT_EQ(highScoreChecks, 1);
}

TEST_F(RaceTest, TimeLimitIsSilentWithSoundOff) {
    program.options.AudioOn = false;
    race.padClick(0);
    race.timer2Tick();
    tick(clock.now + 61);
    EXPECT_TRUE(effects.log.isEmpty());
    EXPECT_EQ(view.caption, "Pelgor Too Late! (Hit F2)");
}

// The clock is monotonic: a race across midnight or near the end of a day has
// its real time, to the precision of a double.
TEST_F(RaceTest, ElapsedTimeIsExactNearTheEndOfADay) {
    clock.now = 86399.987;
    startWithSound(0);
    // A day has 86400 seconds, so the race spans its end: 86412.331 - 86399.987 = 12.344.
    tick(86412.331);
    EXPECT_NEAR(race.ElapsedTime(), 12.344, 1e-5);
    EXPECT_EQ(view.time, "12.344");
}

TEST_F(RaceTest, RetryInEveryStateReturnsHomeAndLeavesCaptionTimer2AndEffectsAlone) {
    struct Case {
        const char* name;
        std::function<void()> reach;
    };
    const std::vector<Case> cases = {
        {"idle", [] {}},
        {"ready", [&] { race.padClick(0); }},
        {"set",
         [&] {
             race.padClick(0);
             effects.finish();
         }},
        {"running",
         [&] {
             startWithSound(0);
             race.padMove(0);
             circle(0, 5);
         }},
        {"finished",
         [&] {
             startWithSound(0);
             race.padMove(0);
             circle(0, 100);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        race.Retry();
        c.reach();
        // Read after reach(), because the caption depends on the state, READY in one case and GO
        // in another, and Retry has to leave that very text standing.
        const QString caption = view.caption;
        const bool timer2WasOn = timer2.enabled;
        effects.take();
        music.take();
        race.Retry();
        EXPECT_EQ(race.state(), RaceState::Idle);
        EXPECT_EQ(race.Meters(), 0);
        EXPECT_EQ(race.CurQuadrant(), -1);
        EXPECT_EQ(race.NextQuadrant(), -1);
        EXPECT_EQ(view.time, "0.000");
        EXPECT_EQ(view.distance, "0m");
        EXPECT_FLOAT_EQ(view.runnerLeft, 240);
        EXPECT_EQ(view.sprite, 0);
        EXPECT_FALSE(timer1.enabled);
        EXPECT_EQ(view.caption, caption);
        EXPECT_EQ(timer2.enabled, timer2WasOn);
        EXPECT_TRUE(effects.take().isEmpty());
        // Notify goes off before Stop. Both are sent in Idle too, where no music was started; with
        // the sound off Retry sends neither.
        EXPECT_EQ(music.take(), (QStringList{"Notify=0", "Stop"}));
    }
}

TEST_F(RaceTest, RetryWithSoundOffLeavesTheMusicAlone) {
    program.options.AudioOn = false;
    race.Retry();
    EXPECT_TRUE(music.log.isEmpty());
}

} // namespace
