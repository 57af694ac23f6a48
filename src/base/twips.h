#pragma once

#include <QRect>

#include <algorithm>
#include <cmath>

namespace pelgor {

// Geometry is kept in twips (1/1440 inch); at the designed resolution a
// logical pixel is 15 twips. Qt scales logical pixels on high-DPI screens.
inline constexpr int TwipsPerPixel = 15;

// Saturates far outside any screen, so that an outlandish size from the data
// file gives an outlandish but well-defined rectangle.
inline int toPixels(double twips) {
    constexpr double Limit = 1e9;
    return static_cast<int>(std::lround(std::clamp(twips / TwipsPerPixel, -Limit, Limit)));
}

struct TwipRect {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;

    constexpr float right() const { return left + width; }
    constexpr float bottom() const { return top + height; }
    bool operator==(const TwipRect&) const = default;
};

// A rectangle in pixels: its edges rounded, so that rectangles that meet in
// twips meet in pixels.
inline QRect toPixels(const TwipRect& rect) {
    const int left = toPixels(rect.left), top = toPixels(rect.top);
    return {left, top, toPixels(rect.left + rect.width) - left,
            toPixels(rect.top + rect.height) - top};
}

} // namespace pelgor
