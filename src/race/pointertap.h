#pragma once

#include <QObject>
#include <QPoint>

class QSocketNotifier;
class QWidget;
struct xcb_connection_t;

namespace pelgor {

// The name of the X display Qt's own connection is on, or null when Qt does not
// say (another platform, or an X11 layer without Xlib). Connections of the
// program's own go to the same display.
const char* qtDisplayName();

// A connection of the program's own to Qt's X display, whose X Input
// extension is at least version 2.`minor`; null where Qt is not on X11, the
// display cannot be reached or the extension is older. The caller
// disconnects it.
::xcb_connection_t* openInputConnection(int minor);

// Every pointer motion over a window, straight from the X server.
//
// Qt's X11 layer thins out motion events when they come faster than the GUI
// thread takes them, whatever the application asks, and a fast circle over the
// pad would lose quadrant entries. So the window also listens on an X
// connection of its own to the display Qt uses, which the X server sends each
// motion event over the window to as it happens. While a button is held after
// a press on the window, the pointer would be grabbed by Qt's connection and
// only Qt would see the motion; the play field gives that grab up at the press
// (see PlayField), so the tap goes on seeing every motion.
//
// It does nothing on other platforms or when no connection can be had. Should
// its connection fail later, it stops and says so (lost).
class PointerTap final : public QObject {
    Q_OBJECT
  public:
    explicit PointerTap(QWidget* target, QObject* parent = nullptr);
    ~PointerTap() override;

    // Starts listening for the target's top-level window; call once it exists.
    void attach();
    bool isActive() const { return connection_ != nullptr; }

    // The name of the tap's own (never shown) window, by which tools find its
    // connection on the display.
    static constexpr const char* WindowName = "Pelgor pointer tap";

  signals:
    // A motion event, in the target's coordinates.
    void motion(QPoint at);
    // The connection has failed; the tap reports nothing more.
    void lost();

  private:
    void readEvents();
    void stop();

    QWidget* target_;
    ::xcb_connection_t* connection_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    int inputOpcode_ = 0; // the X Input extension's
};

} // namespace pelgor
