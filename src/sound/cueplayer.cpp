/*
 * Turns a cue into the series of commands that plays it on one `MMControl`; the sound switch is
 * read anew at every `play` and `close`, while `closeEvenIfSoundOff` and `selectWaveAudio` pass it
 * by.
 */
#include "sound/cueplayer.h"

#include "sound/mmcontrol.h"
#include "sound/soundfiles.h"
#include "sound/soundswitch.h"

namespace pelgor {

QStringList cueFilePaths(const QString& appDir) {
    QStringList paths;
    for (const QLatin1StringView file : CueFiles)
        paths.append(appDir + file);
    return paths;
}

CuePlayer::CuePlayer(const Program& program, MMControl& player)
    : program_(program), player_(player) {}

void CuePlayer::play(Cue cue, std::optional<bool> notify) {
    if (!soundOn())
        return;
    player_.setCommand(QStringLiteral("Close"));
    player_.setFileName(program_.AppDir + cueFile(cue));
    player_.setCommand(QStringLiteral("Open"));
    // Tests whether a value was given, not what it is: `false` is still issued, and only
    // `std::nullopt` issues no Notify here.
    if (notify)
        player_.setNotify(*notify);
    player_.setCommand(QStringLiteral("Play"));
}

void CuePlayer::close() {
    if (soundOn())
        closeEvenIfSoundOff();
}

void CuePlayer::closeEvenIfSoundOff() {
    player_.setCommand(QStringLiteral("Close"));
}

void CuePlayer::selectWaveAudio() {
    player_.setDeviceType(sounds::WaveAudio);
}

bool CuePlayer::soundOn() const {
    return pelgor::soundOn(program_);
}

} // namespace pelgor
