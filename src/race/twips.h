#pragma once

#include <cmath>

namespace pelgor {

// Geometry is kept in twips (1/1440 inch); at the designed resolution a
// logical pixel is 15 twips. Qt scales logical pixels on high-DPI screens.
inline constexpr int TwipsPerPixel = 15;

inline int toPixels(double twips) {
    return static_cast<int>(std::lround(twips / TwipsPerPixel));
}

struct TwipRect {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;

    float right() const { return left + width; }
    float bottom() const { return top + height; }
    bool operator==(const TwipRect&) const = default;
};

} // namespace pelgor
