#pragma once

#include "base/options.h"

#include <QImage>
#include <QList>

namespace pelgor::pictures {

// The hidden picture stores of the main window, loaded from the program's resources.
inline constexpr int SpriteCount = 24; // six characters of four frames

QImage runner(int index);                   // I_Runners(index)
QImage pad(Direction direction, int index); // clockwise(index) or anticlock(index)
// The same pad picture drawn at 2 and 3 times its size for screens that scale,
// each carrying its device pixel ratio.
QList<QImage> sharperPads(Direction direction, int index);
QImage icon();
QImage logo();

} // namespace pelgor::pictures
