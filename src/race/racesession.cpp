/*
 * Relays between the race engine and whatever window listens: the engine's calls to its view leave
 * as signals, and the timers' timeouts go into the engine. The engine's start, tick and reset
 * signals in turn drive the ghost. The two read-out texts are also stored, so they can be read at
 * any time.
 */
#include "race/racesession.h"

#include "race/ghost.h"

namespace pelgor {

// The engine's constructor already switches off timer2_ and calls setTimeText here, so both timers
// and timeText_ must be declared before engine_.
RaceSession::RaceSession(const Program& program, MMControl& effects, BackgroundMusic& music,
                         QObject* parent)
    : QObject(parent), engine_({program, *this, timer1_, timer2_, effects, music, clock_}) {
    connect(&timer1_.timer(), &QTimer::timeout, &engine_, &RaceEngine::timer1Tick);
    connect(&timer2_.timer(), &QTimer::timeout, &engine_, &RaceEngine::timer2Tick);
    // Places the ghost at GO itself, without waiting for the first tick.
    connect(&engine_, &RaceEngine::started, this, [this] { moveGhost(0); });
    connect(&engine_, &RaceEngine::ticked, this, &RaceSession::moveGhost);
    connect(&engine_, &RaceEngine::reset, this, &RaceSession::ghostHidden);
}

RaceSession::~RaceSession() = default;

void RaceSession::setGhostWanted(bool wanted) {
    ghostWanted_ = wanted;
    if (!wanted)
        emit ghostHidden();
    emit ghostChanged(ghostWanted_, ghostFromFile_);
}

void RaceSession::setGhostRun(const std::vector<float>& metreTimes, bool fromFile) {
    // Nothing is redrawn here: a run swapped in mid-race shows from the next tick.
    ghostRun_ = metreTimes;
    ghostFromFile_ = fromFile;
    emit ghostChanged(ghostWanted_, ghostFromFile_);
}

void RaceSession::moveGhost(float elapsed) {
    if (!ghostWanted_ || ghostRun_.empty())
        emit ghostHidden();
    else
        emit ghostMoved(metresAt(ghostRun_, elapsed));
}

void RaceSession::setCaption(const QString& caption) {
    emit captionChanged(caption);
}

void RaceSession::setDistanceText(const QString& text) {
    distanceText_ = text;
    emit distanceTextChanged(text);
}

void RaceSession::setTimeText(const QString& text) {
    timeText_ = text;
    emit timeTextChanged(text);
}

void RaceSession::setRunnerVisible(bool visible) {
    emit runnerVisibleChanged(visible);
}

void RaceSession::setRunnerLeft(float twips) {
    emit runnerLeftChanged(twips);
}

void RaceSession::showSprite(int index) {
    emit spriteShown(index);
}

} // namespace pelgor
