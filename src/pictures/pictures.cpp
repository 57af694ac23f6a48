#include "pictures/pictures.h"

#include "pictures/picturefiles.h"

namespace pelgor::pictures {

QImage runner(int index) {
    return QImage(picturefiles::runnerSprite(index));
}

QImage pad(Direction direction, int index) {
    return QImage(direction == Direction::Clockwise ? picturefiles::clockwise(index)
                                                    : picturefiles::anticlock(index));
}

QList<QImage> sharperPads(Direction direction, int index) {
    QList<QImage> drawings;
    for (int scale = 2; scale <= picturefiles::kPadScales; ++scale) {
        QImage drawing(direction == Direction::Clockwise ? picturefiles::clockwise(index, scale)
                                                         : picturefiles::anticlock(index, scale));
        drawing.setDevicePixelRatio(scale);
        drawings.append(drawing);
    }
    return drawings;
}

QImage icon() {
    return QImage(picturefiles::icon());
}

QImage logo() {
    return QImage(picturefiles::logo());
}

} // namespace pelgor::pictures
