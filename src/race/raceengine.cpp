#include "race/raceengine.h"

#include "base/numbertext.h"
#include "base/program.h"
#include "sound/mmcontrol.h"
#include "sound/soundfiles.h"

namespace pelgor {

RaceView::~RaceView() = default;
RaceTimer::~RaceTimer() = default;
RaceClock::~RaceClock() = default;

RaceEngine::RaceEngine(const Parts& parts, float runnerHome) : p_(parts), runnerHome_(runnerHome) {
    p_.timer2.setEnabled(false);
    p_.view.setTimeText(timeText(0));
}

// Close, name the file, open, (notify), play: a cue from its start.
void RaceEngine::playCue(QLatin1StringView file, std::optional<bool> notify) {
    playFromStart(p_.effects, p_.program.AppDir + file, notify);
}

void RaceEngine::padClick(int quadrant) {
    if (raceState_ == Ready || raceState_ == Set || raceState_ == Running)
        return;
    curQuadrant_ = -1;
    nextQuadrant_ = -1;
    meters_ = 0;
    p_.view.setTimeText(timeText(0));

    p_.view.setRunnerVisible(false);
    p_.view.setRunnerLeft(runnerHome_);
    p_.view.setDistanceText(QStringLiteral("0m"));
    p_.timer1.setEnabled(false);
    p_.view.showSprite(CharacterNumber);
    p_.view.setRunnerVisible(true);

    if (p_.program.AudioOn) {
        p_.music.setCommand(QStringLiteral("Stop"));
        p_.effects.setDeviceType(sounds::WaveAudio);
        playCue(sounds::Ready);
    } else {
        p_.timer2.setEnabled(true);
    }
    p_.view.setCaption(QStringLiteral("Pelgor READY!"));
    startQuadrant_ = quadrant;
    raceState_ = Ready;
}

void RaceEngine::startClock() {
    startTime_ = p_.clock.seconds();
    p_.timer1.setEnabled(true);
    raceState_ = Running;
    p_.view.setCaption(QStringLiteral("Pelgor GO!"));
}

// The silent start: without sound there is no SET phase and no music. The
// timer is only switched off here, so after a silent false start it keeps
// running and the next race's GO comes at its next tick.
void RaceEngine::timer2Tick() {
    if (p_.program.AudioOn || raceState_ != Ready)
        return;
    startClock();
    p_.timer2.setEnabled(false);
}

void RaceEngine::effectsDone(int /*notifyCode*/) {
    if (!p_.program.AudioOn)
        return;
    switch (raceState_) {
    case Ready:
        playCue(sounds::Set, true);
        raceState_ = Set;
        break;
    case Set: // GO
        startClock();
        p_.music.setCommand(QStringLiteral("Stop"));
        p_.music.setNotify(true);
        p_.music.setFrom(0);
        p_.music.setCommand(QStringLiteral("Play"));
        break;
    case Running: // a report while running ends the race without a result
        raceState_ = Finished;
        p_.timer1.setEnabled(false);
        p_.view.setCaption(QStringLiteral("Pelgor"));
        break;
    default:
        break;
    }
}

// The clock. Past the time limit it stops and shows the limit, but the race
// stays running: entries still count and a finish keeps the last tick's time.
void RaceEngine::timer1Tick() {
    elapsedTime_ = static_cast<float>(p_.clock.seconds() - startTime_);
    p_.view.setTimeText(timeText(elapsedTime_));
    if (elapsedTime_ > TimeLimit) {
        p_.timer1.setEnabled(false);
        p_.view.setTimeText(timeText(TimeLimit));
        if (p_.program.AudioOn)
            playCue(sounds::TooLate, false);
        p_.view.setCaption(QStringLiteral("Pelgor Too Late! (Hit F2)"));
    }
}

void RaceEngine::padMove(int quadrant) {
    if (quadrant != startQuadrant_ && raceState_ == Ready) { // false start
        if (p_.program.AudioOn)
            playCue(sounds::FalseStart, false);
        p_.view.setCaption(QStringLiteral("Pelgor FLYING!"));
        Retry();
        return;
    }
    if (raceState_ != Running)
        return;

    if (curQuadrant_ == -1) {
        // The first movement after GO only anchors the count.
        curQuadrant_ = quadrant;
    } else {
        if (quadrant != nextQuadrant_)
            return;
        ++meters_;
        if (meters_ > 99) {
            // The result is the time of the last clock tick.
            p_.timer1.setEnabled(false);
            p_.view.setDistanceText(QStringLiteral("100m"));
            p_.view.setRunnerLeft(track_.runnerLeft(100));
            p_.view.showSprite(CharacterNumber + 3);
            if (p_.program.AudioOn)
                playCue(sounds::Goal);
            raceState_ = Finished;
            if (HighScoreCheck)
                HighScoreCheck();
            return;
        }
        p_.view.setDistanceText(numberText(meters_) + u'm');
        p_.view.setRunnerVisible(false);
        p_.view.setRunnerLeft(track_.runnerLeft(meters_));
        p_.view.showSprite(CharacterNumber + (meters_ % 2) + 1);
        p_.view.setRunnerVisible(true);
        curQuadrant_ = nextQuadrant_;
    }
    nextQuadrant_ = (curQuadrant_ + 1) % 4;
}

void RaceEngine::Retry() {
    raceState_ = Idle;
    curQuadrant_ = -1;
    nextQuadrant_ = -1;
    meters_ = 0;
    p_.view.setTimeText(timeText(0));
    p_.view.setRunnerLeft(runnerHome_);
    p_.view.setDistanceText(QStringLiteral("0m"));
    p_.timer1.setEnabled(false);
    p_.view.showSprite(CharacterNumber);
    if (p_.program.AudioOn) {
        p_.music.setNotify(false);
        p_.music.setCommand(QStringLiteral("Stop"));
    }
}

} // namespace pelgor
