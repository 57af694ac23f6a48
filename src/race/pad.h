#pragma once

#include "base/options.h"
#include "base/twips.h"

#include <array>

namespace pelgor {

// The rotation pad: four quadrants in a 2 x 2 block. Quadrant 0 is the anchor
// and never moves; the others are placed so that the index order 0, 1, 2, 3
// runs clockwise or anticlockwise round the block.
class Pad {
  public:
    static constexpr float BaseSize = 750; // the designed quadrant size

    Pad();

    // Places quadrants 1 to 3 around the anchor for a direction (positions only).
    void arrange(Direction direction);
    // Gives all four quadrants `multiplier` x BaseSize as their size, then
    // re-places them for the direction.
    void resize(float multiplier, Direction direction);

    const TwipRect& quadrant(int index) const { return quadrants_[index]; }
    // The bottom edge of quadrant 2, the lowest point of the pad.
    float bottom() const { return quadrants_[2].bottom(); }

  private:
    std::array<TwipRect, 4> quadrants_;
};

} // namespace pelgor
