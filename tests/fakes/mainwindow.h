#pragma once

#include "base/program.h"
#include "fakes/fakedialogs.h"
#include "fakes/fakeplayer.h"
#include "race/form1.h"
#include "sound/backgroundmusic.h"

namespace pelgor::fakes {

// The main window with fake players, at its start-up placement, for the
// window's own tests.
struct MainWindow {
    Program program{"/game/", {}};
    FakePlayer effects, music;
    FakeDialogs dialogs;
    BackgroundMusic backgroundMusic{program, music, dialogs};
    Form1 form{program, effects, backgroundMusic};

    MainWindow() {
        form.startupPlacement();
        QObject::connect(&effects, &MMControl::Done, &form.race(), &RaceEngine::effectsDone);
        QObject::connect(&music, &MMControl::Done, &backgroundMusic, &BackgroundMusic::Done);
    }
};

} // namespace pelgor::fakes
