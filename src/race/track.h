#pragma once

#include "base/twips.h"

namespace pelgor {

// The field, the track strip with its start and goal markers, and the runner
// on it, in twips: the one place the track's geometry is written down.
struct Track {
    static constexpr TwipRect Field{120, 120, 9255, 615};
    static constexpr TwipRect Strip{120, 720, 9255, 255};
    static constexpr TwipRect Start{720, 720, 135, 135};
    static constexpr TwipRect Goal{8760, 720, 135, 135};
    // The runner's picture: its size, and its place before the first race.
    static constexpr TwipRect Runner{240, 240, 480, 480};

    // From the start marker's right edge to the goal marker's left edge.
    static constexpr float length() { return Goal.left - Start.left - Start.width; }

    // The runner's left edge after `meters` of 100.
    static float runnerLeft(int meters) {
        return static_cast<float>(Start.left + double(length()) * meters / 100.0);
    }

    // The sprite of character `characterNumber` (4k) after `meters` of 100:
    // the start pose at 0, the goal pose at 100, the two strides in turn between.
    static constexpr int runnerSprite(int characterNumber, int meters) {
        if (meters <= 0)
            return characterNumber;
        if (meters >= 100)
            return characterNumber + 3;
        return characterNumber + (meters % 2) + 1;
    }

    // The runner standing on the lower edge of the field.
    static constexpr float runnerTop() { return Field.bottom() - Runner.height; }
};

} // namespace pelgor
