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

// The same quarter drawn at `scale` (1 to 3) times its designed 50 x 50 pixels,
// for screens that show `scale` device pixels for each pixel. Scale 1 is the
// designed picture.
inline constexpr int kPadScales = 3;
QString clockwise(int quarter, int scale);
QString anticlock(int quarter, int scale);

QString icon();
QString logo();

} // namespace pelgor::picturefiles
