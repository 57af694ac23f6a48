#pragma once

#include <QtCore/QString>

// Names of the pictures compiled into the program (resource prefix ":/pictures").
namespace pelgor::picturefiles {

inline constexpr int kCharacters = 6;
inline constexpr int kFramesPerCharacter = 4;
inline constexpr int kRunnerSprites = kCharacters * kFramesPerCharacter;
inline constexpr int kPadQuarters = 4;

// Sprite 4 * character + frame; frame 0 is the start pose, 1 and 2 the running
// strides, 3 the pose at the goal.
QString runner(int character, int frame);
QString runnerSprite(int index);

// Quarter i of the rotation pad.  Clockwise quarters lie top left, top right,
// bottom right, bottom left; anticlockwise ones top left, bottom left,
// bottom right, top right.
QString clockwise(int quarter);
QString anticlock(int quarter);

QString icon();
QString logo();

} // namespace pelgor::picturefiles
