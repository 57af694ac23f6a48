/*
 * Keeps the pad's geometry in twips. resize() sets the sizes before calling arrange(), which
 * derives the other places from the anchor's width and height.
 */
#include "race/pad.h"

namespace pelgor {

// The designed places; quadrants 1 to 3 are re-placed at start-up so that the
// block is exactly adjacent.
Pad::Pad()
    : quadrants_{{{120, 1080, BaseSize, BaseSize},
                  {840, 1080, BaseSize, BaseSize},
                  {840, 1800, BaseSize, BaseSize},
                  {120, 1800, BaseSize, BaseSize}}} {}

void Pad::arrange(Direction direction) {
    const TwipRect& anchor = quadrants_[0];
    const float l = anchor.left, t = anchor.top, w = anchor.width, h = anchor.height;
    auto place = [this](int index, float left, float top) {
        quadrants_[index].left = left;
        quadrants_[index].top = top;
    };
    // Quadrants 1 and 3 swap corners between the directions, while 2 stays diagonal to the anchor:
    // at size 750 its corner is 120 + 750 = 870, 1080 + 750 = 1830.
    if (direction == Direction::Clockwise) {
        place(1, l + w, t);
        place(2, l + w, t + h);
        place(3, l, t + h);
    } else {
        place(3, l + w, t);
        place(2, l + w, t + h);
        place(1, l, t + h);
    }
}

void Pad::resize(float multiplier, Direction direction) {
    const float size = multiplier * BaseSize;
    for (TwipRect& q : quadrants_) {
        q.width = size;
        q.height = size;
    }
    arrange(direction);
}

} // namespace pelgor
