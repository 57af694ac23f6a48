#include "pictures/picturefiles.h"

namespace pelgor::picturefiles {

QString runnerSprite(int index) {
    return QStringLiteral(":/pictures/runner%1.xpm").arg(index, 2, 10, QLatin1Char('0'));
}

QString runner(int character, int frame) {
    return runnerSprite(kFramesPerCharacter * character + frame);
}

QString clockwise(int quarter) {
    return QStringLiteral(":/pictures/clockwise%1.xpm").arg(quarter);
}

QString anticlock(int quarter) {
    return QStringLiteral(":/pictures/anticlock%1.xpm").arg(quarter);
}

QString icon() {
    return QStringLiteral(":/pictures/icon.png");
}

QString logo() {
    return QStringLiteral(":/pictures/logo.png");
}

} // namespace pelgor::picturefiles
