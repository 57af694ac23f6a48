#pragma once

#include "base/options.h"

#include <QImage>

namespace pelgor::pictures {

// The program's pictures, loaded from its resources.
inline constexpr int SpriteCount = 24; // six characters of four frames

// Sprite `index`: 4 x character + frame (frames: start, two strides, goal).
QImage runner(int index);
// Quarter `index` of the rotation pad for the direction.
QImage pad(Direction direction, int index);
// The same pad picture drawn for a screen that scales by `scale` (2 or 3 times
// its size), carrying its device pixel ratio; larger scales get the largest
// drawing there is.
QImage sharperPad(Direction direction, int index, int scale);
QImage icon();
QImage logo();

} // namespace pelgor::pictures
