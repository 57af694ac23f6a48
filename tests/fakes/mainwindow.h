#pragma once

#include "base/program.h"
#include "fakes/fakedialogs.h"
#include "fakes/fakeplayer.h"
#include "race/form1.h"
#include "race/padinput.h"
#include "race/racesession.h"
#include "sound/backgroundmusic.h"

namespace pelgor::fakes {

// The main window with fake players, showing its race and with the pad's
// input, at its start-up placement, for the window's own tests.
struct MainWindow {
    Program program{"/game/", {}};
    FakePlayer effects, music;
    FakeDialogs dialogs;
    BackgroundMusic backgroundMusic{program, music, dialogs};
    RaceSession race{program, effects, backgroundMusic};
    Form1 form{program, race};
    PadInput padInput{form.field()};

    MainWindow() {
        form.startupPlacement();
        // Wired as Game wires them.
        QObject::connect(&effects, &MMControl::Done, &race.engine(), &RaceEngine::effectsDone);
        QObject::connect(&music, &MMControl::Done, &backgroundMusic, &BackgroundMusic::Done);
        QObject::connect(&padInput, &PadInput::moved, &race.engine(), &RaceEngine::padMove);
        QObject::connect(&padInput, &PadInput::clicked, &race.engine(), &RaceEngine::padClick);
        QObject::connect(&form, &Form1::ghostSwitched, &race, &RaceSession::setGhostWanted);
    }
};

} // namespace pelgor::fakes
