#pragma once

#include "race/xinputtap.h"

#include <QHash>
#include <QPointF>

#include <array>
#include <optional>

class QWidget;

namespace pelgor {

// Every touch update on the screen, straight from the X server.
//
// Qt's X11 layer hands on only some of a touch point's updates when they come
// faster than the GUI thread takes them, and a finger circling the pad would
// lose quadrant entries. So the window also listens on an X connection of its
// own to the display Qt uses for the raw touch events of every touch screen,
// which the X server sends each client that asks, whatever window is touched.
// They carry the device's own coordinates: the tap maps them to the screen as
// the X server does (the device's range over the whole screen, through its
// coordinate transformation matrix) and then to the target.
//
// A raw touch is not told to belong to a window: TouchInput uses only the
// updates of a touch point that Qt has reported on the play field.
//
// It does nothing on other platforms or when no connection can be had. Should
// its connection fail later, it stops and says so (lost).
class TouchTap final : public XInputTap {
    Q_OBJECT
  public:
    explicit TouchTap(QWidget* target);

    // Starts listening for the target's display; call once its window exists.
    void attach();

    // A device's mapping of its raw coordinates to the screen's pixels.
    struct Axes {
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
        // The device's coordinate transformation matrix, row by row.
        std::array<double, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
    };
    // Where raw coordinates (x, y) of a device with these axes fall on a
    // screen of `width` x `height` pixels; nothing for a range that is empty.
    static std::optional<QPointF> toScreen(const Axes& axes, double x, double y, double width,
                                           double height);

  signals:
    // Touch point `id` (the X server's touch id, which Qt's points carry too)
    // is at `at`, in the target's coordinates; `ended` at its last event.
    void touched(int id, QPointF at, bool ended);

  private:
    void handle(const ::xcb_ge_generic_event_t& event) override;
    const Axes* axesOf(int device);

    QWidget* target_;
    int screenWidth_ = 0, screenHeight_ = 0;
    QHash<int, std::optional<Axes>> axes_; // by device, once asked
};

} // namespace pelgor
