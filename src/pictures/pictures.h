#pragma once

#include "base/options.h"

#include <QImage>
#include <QList>

namespace pelgor::pictures {

// The program's pictures, loaded from its resources.
inline constexpr int SpriteCount = 24; // six characters of four frames

// Sprite `index`: 4 x character + frame (frames: start, two strides, goal).
QImage runner(int index);
// Quarter `index` of the rotation pad for the direction.
QImage pad(Direction direction, int index);
// The same pad picture drawn at 2 and 3 times its size for screens that scale,
// each carrying its device pixel ratio.
QList<QImage> sharperPads(Direction direction, int index);
QImage icon();
QImage logo();

} // namespace pelgor::pictures
