#pragma once

namespace pelgor {

enum class Direction { Clockwise, Anticlockwise };

// The player's options as one value: the main window shows them, the data
// file keeps them, and start-up and exit apply or gather them in one go.
struct Options {
    Direction direction = Direction::Clockwise;
    // The rotate-size multiplier: 1 to 5 from the menu, anything from the data file.
    float MSSize = 1;
    // The chosen character's first sprite: 4k for character k.
    int CharacterNumber = 0;
    // The sound switch. It only decides whether new player commands are
    // issued: switching it off stops nothing that already plays.
    bool AudioOn = true;

    bool operator==(const Options&) const = default;
};

} // namespace pelgor
