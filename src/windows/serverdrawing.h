#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <memory>

class QWidget;
struct xcb_connection_t;

namespace pelgor {

// Draws a top-level window's plain background, and one picture in it, on the X
// server, so that the program keeps no image of the window: the server fills
// the window from a colour and the picture's place from a pixmap it holds, and
// redraws both itself whenever they are uncovered. For a window as large as
// the screen this saves an image of the whole screen (3 MB at 1024 x 768,
// 8 MB at 1920 x 1080) and the work of filling and sending it on each change.
class ServerDrawing {
  public:
    // Takes over the drawing of `window`, a top-level widget with no painting
    // of its own: makes its native window and turns its updates off, so that
    // Qt neither paints it nor keeps an image of it. Null, leaving the window
    // as it was, where it is not on an X server or the server's pixels are not
    // plain 24-bit colour in 32-bit words; the window paints itself there.
    static std::unique_ptr<ServerDrawing> attach(QWidget& window);
    ~ServerDrawing();

    ServerDrawing(const ServerDrawing&) = delete;
    ServerDrawing& operator=(const ServerDrawing&) = delete;

    // Fills the window with `colour` now and whenever it is uncovered.
    void setBackground(const QColor& colour);
    // Shows `picture` stretched smoothly over `place`, in the window's own
    // (device-independent) pixels, in place of any picture shown before; a
    // picture with transparency is drawn over the background as it is now.
    void showPicture(const QImage& picture, const QRect& place);
    void hidePicture();

  private:
    ServerDrawing(xcb_connection_t* connection, std::uint32_t window, std::uint8_t depth,
                  std::uint32_t visual, qreal ratio);
    // Sends `image` (RGB32) into the pixmap, in as many requests as the
    // server's request size needs.
    void putImage(std::uint32_t pixmap, const QImage& image);

    xcb_connection_t* connection_;
    std::uint32_t window_;
    std::uint8_t depth_;
    std::uint32_t visual_;
    qreal ratio_;
    QColor background_{Qt::black};
    std::uint32_t gc_ = 0;
    std::uint32_t picture_ = 0; // the child window that shows the picture
};

} // namespace pelgor
