#pragma once

#include "race/pad.h"

#include <QImage>

namespace pelgor::pictures {

// The hidden picture stores of the main window, loaded from the program's resources.
inline constexpr int SpriteCount = 24; // six characters of four frames

QImage runner(int index);                   // I_Runners(index)
QImage pad(Direction direction, int index); // clockwise(index) or anticlock(index)
QImage icon();
QImage logo();

} // namespace pelgor::pictures
