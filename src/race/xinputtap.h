#pragma once

#include <QObject>

class QSocketNotifier;
struct xcb_connection_t;
struct xcb_ge_generic_event_t;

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

// What the pointer tap and the touch tap share: an X connection of the
// program's own, read from the event loop as its events come, each X Input
// event handed to `handle`. Should the connection fail, it is let go of and
// the tap says so (lost).
class XInputTap : public QObject {
    Q_OBJECT
  public:
    ~XInputTap() override;

    bool isActive() const { return connection_ != nullptr; }

  signals:
    // The connection has failed; the tap reports nothing more.
    void lost();

  protected:
    explicit XInputTap(QObject* parent) : QObject(parent) {}

    // Takes `connection` over (from openInputConnection, its events selected)
    // and reads it from now on.
    void listen(::xcb_connection_t* connection);
    ::xcb_connection_t* connection() const { return connection_; }

    // One event of the X Input extension.
    virtual void handle(const ::xcb_ge_generic_event_t& event) = 0;

  private:
    void readEvents();
    void stop();

    ::xcb_connection_t* connection_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    int inputOpcode_ = 0;
};

} // namespace pelgor
