/*
 * Loads a picture anew on each call from the path picturefiles gives, caching nothing; a file that
 * cannot be read yields a null QImage.
 */
#include "race/pictures.h"

#include "pictures/picturefiles.h"

namespace pelgor::pictures {

QImage runner(int index) {
    return QImage(picturefiles::runnerSprite(index));
}

QImage pad(Direction direction, int index) {
    return QImage(direction == Direction::Clockwise ? picturefiles::clockwise(index)
                                                    : picturefiles::anticlock(index));
}

QImage icon() {
    return QImage(picturefiles::icon());
}

QImage logo() {
    return QImage(picturefiles::logo());
}

} // namespace pelgor::pictures
