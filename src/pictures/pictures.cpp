#include "pictures/pictures.h"

#include "pictures/picturefiles.h"

#include <QImageReader>

#include <algorithm>

namespace pelgor::pictures {

namespace {

// Reads one of the program's own pictures with Qt's reader for its format
// alone. Left to find the format, Qt would load the image plugins of every
// other format (JPEG, GIF, ICO, with the libraries under them) to ask them,
// and keep them for the rest of the run.
QImage read(const QString& path, const char* format) {
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QImage readXpm(const QString& path) {
    return read(path, "xpm");
}

} // namespace

QImage runner(int index) {
    return readXpm(picturefiles::runnerSprite(index));
}

QImage pad(Direction direction, int index) {
    return readXpm(direction == Direction::Clockwise ? picturefiles::clockwise(index)
                                                     : picturefiles::anticlock(index));
}

QImage sharperPad(Direction direction, int index, int scale) {
    scale = std::clamp(scale, 1, picturefiles::kPadScales);
    QImage drawing =
        readXpm(direction == Direction::Clockwise ? picturefiles::clockwise(index, scale)
                                                  : picturefiles::anticlock(index, scale));
    drawing.setDevicePixelRatio(scale);
    return drawing;
}

QImage icon() {
    return read(picturefiles::icon(), "png");
}

QImage logo() {
    return read(picturefiles::logo(), "png");
}

} // namespace pelgor::pictures
