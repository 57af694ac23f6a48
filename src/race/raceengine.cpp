#include "race/raceengine.h"

#include "race/track.h"

#include "base/numbertext.h"
#include "base/program.h"
#include "sound/backgroundmusic.h"
#include "sound/mmcontrol.h"

namespace pelgor {

RaceView::~RaceView() = default;
RaceTimer::~RaceTimer() = default;
RaceClock::~RaceClock() = default;

RaceEngine::RaceEngine(const Collaborators& with, QObject* parent)
    : QObject(parent), with_(with), cues_(with.program, with.effects) {
    with_.timer2.setEnabled(false);
    with_.view.setTimeText(timeText(0));
}

int RaceEngine::characterNumber() const {
    return with_.program.options.CharacterNumber;
}

void RaceEngine::padClick(int quadrant) {
    if (!clickStarts())
        return;
    with_.view.setRunnerVisible(false);
    backToStartLine();
    with_.view.setRunnerVisible(true);

    if (cues_.soundOn()) {
        with_.music.stop();
        cues_.selectWaveAudio();
        cues_.play(Cue::Ready);
    } else {
        with_.timer2.setEnabled(true);
    }
    with_.view.setCaption(QStringLiteral("Pelgor READY!"));
    startQuadrant_ = quadrant;
    raceState_ = RaceState::Ready;
}

void RaceEngine::startClock() {
    startTime_ = with_.clock.seconds();
    with_.timer1.setEnabled(true);
    raceState_ = RaceState::Running;
    with_.view.setCaption(QStringLiteral("Pelgor GO!"));
    emit started();
}

// The silent start: without sound there is no SET phase and no music. The
// timer is only switched off here, so after a silent false start it keeps
// running and the next race's GO comes at its next tick.
void RaceEngine::timer2Tick() {
    if (cues_.soundOn() || raceState_ != RaceState::Ready)
        return;
    startClock();
    with_.timer2.setEnabled(false);
}

void RaceEngine::effectsDone(int /*notifyCode*/) {
    if (!cues_.soundOn())
        return;
    switch (raceState_) {
    case RaceState::Ready:
        cues_.play(Cue::Set, true);
        raceState_ = RaceState::Set;
        break;
    case RaceState::Set: // GO
        startClock();
        with_.music.start();
        break;
    case RaceState::Running: // a report while running ends the race without a result
        raceState_ = RaceState::Finished;
        with_.timer1.setEnabled(false);
        with_.view.setCaption(QStringLiteral("Pelgor"));
        break;
    case RaceState::Idle:
    case RaceState::Finished:
        break;
    }
}

// The clock. Past the time limit it stops and shows the limit, but the race
// stays running: entries still count and a finish keeps the last tick's time.
void RaceEngine::timer1Tick() {
    elapsedTime_ = static_cast<float>(with_.clock.seconds() - startTime_);
    with_.view.setTimeText(timeText(elapsedTime_));
    emit ticked(elapsedTime_);
    if (elapsedTime_ > TimeLimit) {
        with_.timer1.setEnabled(false);
        with_.view.setTimeText(timeText(TimeLimit));
        cues_.play(Cue::TooLate, false);
        with_.view.setCaption(QStringLiteral("Pelgor Too Late! (Hit F2)"));
    }
}

void RaceEngine::padMove(int quadrant) {
    if (quadrant != startQuadrant_ && raceState_ == RaceState::Ready) { // false start
        cues_.play(Cue::FalseStart, false);
        with_.view.setCaption(QStringLiteral("Pelgor FLYING!"));
        Retry();
        return;
    }
    if (raceState_ != RaceState::Running)
        return;

    if (curQuadrant_ == -1) {
        // The first movement after GO only anchors the count.
        curQuadrant_ = quadrant;
    } else {
        if (quadrant != nextQuadrant_)
            return;
        ++meters_;
        metreTimes_.push_back(static_cast<float>(with_.clock.seconds() - startTime_));
        if (meters_ > 99) {
            // The result is the time of the last clock tick.
            with_.timer1.setEnabled(false);
            with_.view.setDistanceText(QStringLiteral("100m"));
            with_.view.setRunnerLeft(Track::runnerLeft(100));
            with_.view.showSprite(Track::runnerSprite(characterNumber(), meters_));
            cues_.play(Cue::Goal);
            raceState_ = RaceState::Finished;
            // Reported once this entry's handler has returned: the result box
            // that answers it runs an event loop of its own, which does not
            // belong inside the pad's input handler.
            finishPending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this, time = elapsedTime_, times = metreTimes_] {
                    finishPending_ = false;
                    emit finished(time, times);
                },
                Qt::QueuedConnection);
            return;
        }
        with_.view.setDistanceText(numberText(meters_) + u'm');
        with_.view.setRunnerVisible(false);
        with_.view.setRunnerLeft(Track::runnerLeft(meters_));
        with_.view.showSprite(Track::runnerSprite(characterNumber(), meters_));
        with_.view.setRunnerVisible(true);
        curQuadrant_ = nextQuadrant_;
    }
    nextQuadrant_ = (curQuadrant_ + 1) % 4;
}

void RaceEngine::Retry() {
    raceState_ = RaceState::Idle;
    backToStartLine();
    with_.music.stopQuietly();
}

void RaceEngine::backToStartLine() {
    curQuadrant_ = -1;
    nextQuadrant_ = -1;
    meters_ = 0;
    metreTimes_.clear();
    with_.view.setTimeText(timeText(0));
    with_.view.setRunnerLeft(Track::Runner.left);
    with_.view.setDistanceText(QStringLiteral("0m"));
    with_.timer1.setEnabled(false);
    with_.view.showSprite(characterNumber());
    emit reset();
}

} // namespace pelgor
