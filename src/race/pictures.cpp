#include "race/pictures.h"

#include <QString>

namespace pelgor::pictures {

QImage runner(int index) {
    return QImage(QStringLiteral(":/pictures/runner%1.xpm").arg(index, 2, 10, QLatin1Char('0')));
}

QImage pad(Direction direction, int index) {
    const auto name = direction == Direction::Clockwise
                          ? QStringLiteral(":/pictures/clockwise%1.xpm")
                          : QStringLiteral(":/pictures/anticlock%1.xpm");
    return QImage(name.arg(index));
}

QImage icon() {
    return QImage(QStringLiteral(":/pictures/icon.xpm"));
}

QImage logo() {
    return QImage(QStringLiteral(":/pictures/logo.png"));
}

} // namespace pelgor::pictures
