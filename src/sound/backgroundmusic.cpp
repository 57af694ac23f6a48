/*
 * Drives one borrowed player by setting its properties and then issuing text commands, so within
 * each method the order of calls matters. open() must come before start(), and the player's
 * completion code comes back through Done(), which loops the tune.
 */
#include "sound/backgroundmusic.h"

#include "base/dialogs.h"
#include "base/program.h"
#include "sound/mmcontrol.h"
#include "sound/soundfiles.h"
#include "sound/soundswitch.h"

namespace pelgor {

BackgroundMusic::BackgroundMusic(const Program& program, MMControl& player, Dialogs& dialogs,
                                 QObject* parent)
    : QObject(parent), program_(program), player_(player), dialogs_(dialogs) {}

void BackgroundMusic::open() {
    if (!soundOn(program_))
        return;
    player_.setDeviceType(sounds::Sequencer);
    // Plain concatenation: AppDir has to end with its own separator.
    player_.setFileName(program_.AppDir + sounds::Music);
    player_.setCommand(QStringLiteral("Open"));
}

void BackgroundMusic::start() {
    if (!soundOn(program_))
        return;
    player_.setCommand(QStringLiteral("Stop"));
    // Set on every start, because stopQuietly() leaves it false.
    player_.setNotify(true);
    player_.setFrom(0);
    player_.setCommand(QStringLiteral("Play"));
}

void BackgroundMusic::stop() {
    if (soundOn(program_))
        player_.setCommand(QStringLiteral("Stop"));
}

void BackgroundMusic::stopQuietly() {
    if (!soundOn(program_))
        return;
    // Goes off ahead of Stop, so the flag is already false when that command is issued.
    player_.setNotify(false);
    player_.setCommand(QStringLiteral("Stop"));
}

void BackgroundMusic::close() {
    if (!soundOn(program_))
        return;
    player_.setNotify(false);
    player_.setCommand(QStringLiteral("Stop"));
    player_.setCommand(QStringLiteral("Close"));
}

void BackgroundMusic::Done(int notifyCode) {
    dialogs_.message(QString::number(notifyCode), Dialogs::Buttons::Ok, Dialogs::Icon::None,
                     QStringLiteral("PELGOR"));
    // Any other code leaves the player untouched; Notify keeps its current value for the repeat.
    if (notifyCode == 1) {
        player_.setCommand(QStringLiteral("Stop"));
        player_.setFrom(0);
        player_.setCommand(QStringLiteral("Play"));
    }
}

} // namespace pelgor
