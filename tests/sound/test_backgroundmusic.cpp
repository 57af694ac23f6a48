/*
 * Checks which commands the background music sends to its player, both when called directly and
 * when a race engine drives it. A fake player records each command as text, and take() hands back
 * what came since the last take, so the comparisons cover order as well as content. Calling
 * finish() on a fake player stands for the end of playback and travels through the Done signal to
 * the race or to the music.
 */
#include "base/program.h"
#include "fakes/fakedialogs.h"
#include "fakes/fakeplayer.h"
#include "fakes/fakerace.h"
#include "race/raceengine.h"
#include "sound/backgroundmusic.h"

#include <gtest/gtest.h>

#include <ostream>

// Commands read as text when a comparison fails.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

using namespace pelgor;

namespace {

// The music as the race and its own report handler drive it.
class MusicTest : public testing::Test {
  protected:
    // Members are constructed in the order declared, so program, the fakes and the clock must stay
    // above music and race, which are built from them.
    Program program{"/game/", {}};
    fakes::FakePlayer effects, player;
    fakes::FakeDialogs dialogs;
    fakes::FakeView view;
    fakes::FakeTimer timer1, timer2;
    fakes::FakeClock clock;
    BackgroundMusic music{program, player, dialogs};
    RaceEngine race{{program, view, timer1, timer2, effects, music, clock}};

    // The two players report to different receivers: a finished effect moves the race on, while a
    // finished tune goes to the music's own handler.
    MusicTest() {
        QObject::connect(&effects, &MMControl::Done, [this](int c) { race.effectsDone(c); });
        QObject::connect(&player, &MMControl::Done, &music, &BackgroundMusic::Done);
    }
    // Brings a race to the point where the tune starts: the click, then the ends of two effects.
    void go() {
        race.padClick(0);
        effects.finish();
        effects.finish();
    }
};

TEST_F(MusicTest, OpensTheTuneWithoutPlayingOnlyWithSoundOn) {
    music.open();
    EXPECT_EQ(player.take(),
              (QStringList{"DeviceType=Sequencer", "FileName=/game/Pelgor.mid", "Open"}));
    program.options.AudioOn = false;
    music.open();
    EXPECT_TRUE(player.take().isEmpty());
}

TEST_F(MusicTest, EveryRaceStartsTheTuneFromItsBeginningAndStartOrRetryStopsIt) {
    music.open();
    for (int raceNumber = 0; raceNumber < 2; ++raceNumber) {
        SCOPED_TRACE(raceNumber);
        // Drops what open() issued before the first race, so that the next check sees the click's
        // commands alone.
        player.take();
        race.padClick(0);
        EXPECT_EQ(player.take(), QStringList{"Stop"}); // a new race's click
        effects.finish();
        effects.finish();
        EXPECT_EQ(player.take(), (QStringList{"Stop", "Notify=1", "From=0", "Play"}));
        race.Retry();
        EXPECT_EQ(player.take(), (QStringList{"Notify=0", "Stop"}));
    }
}

TEST_F(MusicTest, EveryMusicCommandInItsOrderAndNothingWithSoundOff) {
    const struct {
        const char* name;
        void (*call)(BackgroundMusic&);
        QStringList soundOn;
    } cases[] = {
        {"open",
         [](BackgroundMusic& m) { m.open(); },
         {"DeviceType=Sequencer", "FileName=/game/Pelgor.mid", "Open"}},
        {"start", [](BackgroundMusic& m) { m.start(); }, {"Stop", "Notify=1", "From=0", "Play"}},
        {"stop", [](BackgroundMusic& m) { m.stop(); }, {"Stop"}},
        {"stopQuietly", [](BackgroundMusic& m) { m.stopQuietly(); }, {"Notify=0", "Stop"}},
        {"close", [](BackgroundMusic& m) { m.close(); }, {"Notify=0", "Stop", "Close"}},
    };
    // The same music object serves all rows, and each take() empties the log for the next call.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool on : {true, false}) {
            program.options.AudioOn = on;
            c.call(music);
            EXPECT_EQ(player.take(), on ? c.soundOn : QStringList{}) << "sound " << on;
        }
    }
    // The list of dialogs is never cleared here, so this covers all the calls above.
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MusicTest, EveryReportIsShownAndOnlyCompletionRestartsTheTune) {
    struct Case {
        int code;
        bool restarts;
    };
    for (const Case& c : {Case{1, true}, Case{2, false}, Case{4, false}, Case{8, false}}) {
        SCOPED_TRACE(c.code);
        dialogs.shown.clear();
        player.take();
        player.finish(c.code);
        // ASSERT leaves the test on failure, so shown[0] is not read from an empty list.
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, QString::number(c.code));
        EXPECT_EQ(dialogs.shown[0].title, "PELGOR");
        EXPECT_EQ(dialogs.shown[0].buttons, Dialogs::Buttons::Ok);
        EXPECT_EQ(player.take(),
                  c.restarts ? (QStringList{"Stop", "From=0", "Play"}) : QStringList{});
    }
}

// The report handler does not look at AudioOn, unlike start(), which issues nothing with sound
// off.
TEST_F(MusicTest, CompletionRestartsTheTuneEvenWithSoundSwitchedOffSince) {
    go();
    program.options.AudioOn = false;
    player.take();
    player.finish(1);
    EXPECT_EQ(player.take(), (QStringList{"Stop", "From=0", "Play"}));
}

TEST_F(MusicTest, StartingSilentNeverOpensTheTuneButLaterSoundBringsCuesBack) {
    program.options.AudioOn = false;
    music.open();
    race.padClick(0);
    // With sound off no effect plays that could finish, so the timer is ticked instead.
    race.timer2Tick();
    race.Retry();
    // Nothing was taken before, so both logs reach back to the start of the test.
    EXPECT_TRUE(player.log.isEmpty());
    EXPECT_TRUE(effects.log.isEmpty());

    program.options.AudioOn = true; // the Audio command
    race.padClick(0);
    EXPECT_TRUE(effects.take().contains("FileName=/game/Pelgor1.wav"));
    // The music player is only told to stop and play; it was never opened, so
    // it stays silent until the next start of the program.
    EXPECT_FALSE(player.log.contains("Open"));
}

} // namespace
