#include "sound/mmcontrol.h"

namespace pelgor {

MMControl::~MMControl() = default;

void playFromStart(MMControl& player, const QString& fileName, std::optional<bool> notify) {
    player.setCommand(QStringLiteral("Close"));
    player.setFileName(fileName);
    player.setCommand(QStringLiteral("Open"));
    if (notify)
        player.setNotify(*notify);
    player.setCommand(QStringLiteral("Play"));
}

} // namespace pelgor
