/*
 * Checks the commands a cue player sends to its media player for each cue, with and without a
 * notify setting, and with sound on and off. The fake player logs commands as text, and take()
 * returns those since the last take, so each comparison fixes both content and order.
 */
#include "base/program.h"
#include "fakes/fakeplayer.h"
#include "sound/cueplayer.h"

#include <gtest/gtest.h>

#include <ostream>

#include <optional>

// Commands read as text when a comparison fails.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

using namespace pelgor;

namespace {

class CuePlayerTest : public testing::Test {
  protected:
    // Sound is on unless a test changes it; the first two tests rely on that. The folder given
    // here is the prefix expected before each file name.
    Program program{"/game/", {}};
    fakes::FakePlayer player;
    CuePlayer cues{program, player};
};

TEST_F(CuePlayerTest, EachCuePlaysItsFileFromTheApplicationFolderFromItsStart) {
    const struct {
        Cue cue;
        const char* file;
    } cases[] = {
        {Cue::Ready, "Pelgor1.wav"},      {Cue::Set, "Pelgor7.wav"},
        {Cue::Goal, "Pelgor2.wav"},       {Cue::TooLate, "Pelgor5.wav"},
        {Cue::FalseStart, "Pelgor6.wav"}, {Cue::Ranked, "Pelgor3.wav"},
        {Cue::Unranked, "Pelgor4.wav"},   {Cue::Splash, "tamsel.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // With a QString on one side the text is compared; two plain char pointers would be
        // compared by address.
        EXPECT_EQ(QString(cueFile(c.cue)), c.file);
        cues.play(c.cue);
        // Close is expected even before the first cue, when nothing has been opened yet.
        EXPECT_EQ(player.take(), (QStringList{"Close", QStringLiteral("FileName=/game/") + c.file,
                                              "Open", "Play"}));
    }
}

TEST_F(CuePlayerTest, NotifyIsSetBeforePlayOnlyWhenGiven) {
    const struct {
        // Three states: an empty value issues no Notify command at all, which differs from false,
        // which issues Notify=0 before Play.
        std::optional<bool> notify;
        QStringList issued;
    } cases[] = {
        {std::nullopt, {"Close", "FileName=/game/Pelgor7.wav", "Open", "Play"}},
        {true, {"Close", "FileName=/game/Pelgor7.wav", "Open", "Notify=1", "Play"}},
        {false, {"Close", "FileName=/game/Pelgor7.wav", "Open", "Notify=0", "Play"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.issued.join(' ').toStdString());
        cues.play(Cue::Set, c.notify);
        EXPECT_EQ(player.take(), c.issued);
    }
}

TEST_F(CuePlayerTest, WhatEachCallIssuesWithSoundOnAndOff) {
    const struct {
        const char* name;
        void (*call)(CuePlayer&);
        // The two lists differ for play and close, which obey the sound switch, and agree for
        // closeEvenIfSoundOff and selectWaveAudio, which issue their command either way.
        QStringList soundOn;
        QStringList soundOff;
    } cases[] = {
        {"play",
         [](CuePlayer& c) { c.play(Cue::Goal, false); },
         {"Close", "FileName=/game/Pelgor2.wav", "Open", "Notify=0", "Play"},
         {}},
        {"close", [](CuePlayer& c) { c.close(); }, {"Close"}, {}},
        {"closeEvenIfSoundOff",
         [](CuePlayer& c) { c.closeEvenIfSoundOff(); },
         {"Close"},
         {"Close"}},
        {"selectWaveAudio",
         [](CuePlayer& c) { c.selectWaveAudio(); },
         {"DeviceType=WaveAudio"},
         {"DeviceType=WaveAudio"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool on : {true, false}) {
            program.options.AudioOn = on;
            EXPECT_EQ(cues.soundOn(), on);
            c.call(cues);
            EXPECT_EQ(player.take(), on ? c.soundOn : c.soundOff) << "sound " << on;
        }
    }
}

TEST_F(CuePlayerTest, NoCuePlaysWithSoundOffAndTheSwitchIsReadAtEachCall) {
    program.options.AudioOn = false;
    for (const Cue cue : {Cue::Ready, Cue::Set, Cue::Goal, Cue::TooLate, Cue::FalseStart,
                          Cue::Ranked, Cue::Unranked, Cue::Splash})
        cues.play(cue, true);
    // The log gathers over the whole loop, so one check covers all eight cues: with sound off not
    // even the leading Close is issued.
    EXPECT_TRUE(player.log.isEmpty());

    program.options.AudioOn = true; // the Audio command switched it back on
    // The same cue player is used as before the switch, so this fails if the setting is copied at
    // construction instead of read from program at each call.
    cues.play(Cue::Ready);
    EXPECT_EQ(player.take(), (QStringList{"Close", "FileName=/game/Pelgor1.wav", "Open", "Play"}));
}

} // namespace
