#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QSocketNotifier;
class QWidget;
struct xcb_connection_t;

namespace pelgor {

// Every pointer motion over a window, straight from the X server.
//
// Qt's X11 layer thins out motion events when they come faster than the GUI
// thread takes them, whatever the application asks, and a fast circle over the
// pad would lose quadrant entries. So the window also listens on an X connection
// of its own, which the X server sends each motion event to as it happens.
// While a button is held the pointer is grabbed by Qt's connection and only Qt
// sees the motion; the tap then reports nothing.
//
// It does nothing on other platforms or when no connection can be had.
class PointerTap final : public QObject {
    Q_OBJECT
  public:
    explicit PointerTap(QWidget* target);
    ~PointerTap() override;

    // Starts listening on the target's top-level window; call once it exists.
    void attach();
    bool isActive() const { return connection_ != nullptr; }

    // A motion event, in the target's coordinates.
    std::function<void(QPoint)> onMotion;

  private:
    void readEvents();

    QWidget* target_;
    ::xcb_connection_t* connection_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    int inputOpcode_ = 0; // the X Input extension's
};

} // namespace pelgor
