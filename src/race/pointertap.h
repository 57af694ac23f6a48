#pragma once

#include "race/xinputtap.h"

#include <QPoint>

class QWidget;

namespace pelgor {

// Every pointer motion over a window, straight from the X server.
//
// Qt's X11 layer thins out motion events when they come faster than the GUI
// thread takes them, whatever the application asks, and a fast circle over the
// pad would lose quadrant entries. So the window also listens on an X
// connection of its own to the display Qt uses, which the X server sends each
// motion event over the window to as it happens. While a button is held after
// a press on the window, the pointer would be grabbed by Qt's connection and
// only Qt would see the motion; the pad's input gives that grab up at the press
// (see PadInput), so the tap goes on seeing every motion.
//
// It does nothing on other platforms or when no connection can be had. Should
// its connection fail later, it stops and says so (lost).
class PointerTap final : public XInputTap {
    Q_OBJECT
  public:
    explicit PointerTap(QWidget* target, QObject* parent = nullptr);

    // Starts listening for the target's top-level window; call once it exists.
    void attach();

    // The name of the tap's own (never shown) window, by which tools find its
    // connection on the display.
    static constexpr const char* WindowName = "Pelgor pointer tap";

  signals:
    // A motion event, in the target's coordinates.
    void motion(QPoint at);

  private:
    void handle(const ::xcb_ge_generic_event_t& event) override;

    QWidget* target_;
};

} // namespace pelgor
