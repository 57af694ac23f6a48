#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>

#include <array>
#include <span>

namespace pelgor {

// The sizes of the desktop icons installed with the program: the icon theme's
// sizes, 22 and 24 for panels among them.
inline constexpr std::array<int, 8> IconSizes{16, 22, 24, 32, 48, 64, 128, 256};
// A window hands every size of its icon to the X server when it is made, all
// at once, for the desktop to show where it has no theme icon. The main window
// offers those up to 128 (100 KB; with 256, 362 KB and three times the work),
// its dialogs and message boxes, whose icon shows only in their title bar,
// those up to 48, a title bar's on a screen that scales by two (18 KB).
inline constexpr std::array<int, 7> WindowIconSizes{16, 22, 24, 32, 48, 64, 128};
inline constexpr std::array<int, 5> DialogIconSizes{16, 22, 24, 32, 48};

// The program's 32 x 32 pixel-art icon at `size` x `size`. Smaller whole-number
// reductions (16) average each block of pixels, colours weighted by opacity;
// every other size repeats pixels (nearest neighbour, sampled at pixel centres:
// 64, 128 and 256 are exact 2x, 4x and 8x blocks, 22, 24 and 48 drop or double
// rows and columns). No smoothing, so the drawing stays crisp and the result
// depends only on the source.
QImage scaledIcon(const QImage& source, int size);

// The icon as a scalable SVG drawing: one square of its colour per pixel on a
// 32 x 32 grid (runs of equal pixels in a row joined), drawn with crisp edges.
QByteArray iconSvg(const QImage& source);

// The main window's icon, offered at the sizes of WindowIconSizes (and drawn
// the same way at any other), each made when it is asked for.
QIcon mainWindowIcon(const QImage& source);
// The same icon offered at the sizes of DialogIconSizes.
QIcon dialogIcon(const QImage& source);

} // namespace pelgor
