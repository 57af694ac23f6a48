/*
 * Turns picture numbers into resource paths by filling fixed name patterns; numbers go in
 * unchecked, so callers keep them within the header's counts.
 */
#include "pictures/picturefiles.h"

namespace pelgor::picturefiles {

QString runnerSprite(int index) {
    // Zero-padded to two digits: index 7 gives runner07.xpm.
    return QStringLiteral(":/pictures/runner%1.xpm").arg(index, 2, 10, QLatin1Char('0'));
}

QString runner(int character, int frame) {
    // Character 2, frame 3 is sprite 4 * 2 + 3 = 11.
    return runnerSprite(kFramesPerCharacter * character + frame);
}

namespace {

QString padQuarter(const char* direction, int quarter, int scale) {
    const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
    return QStringLiteral(":/pictures/%1%2%3.xpm")
        .arg(QLatin1StringView(direction))
        .arg(quarter)
        .arg(suffix);
}

} // namespace

QString clockwise(int quarter) {
    return clockwise(quarter, 1);
}

QString anticlock(int quarter) {
    return anticlock(quarter, 1);
}

QString clockwise(int quarter, int scale) {
    return padQuarter("clockwise", quarter, scale);
}

QString anticlock(int quarter, int scale) {
    return padQuarter("anticlock", quarter, scale);
}

QString icon() {
    return QStringLiteral(":/pictures/icon.png");
}

QString logo() {
    return QStringLiteral(":/pictures/logo.png");
}

} // namespace pelgor::picturefiles
