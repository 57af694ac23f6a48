#include "race/pointertap.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdlib>
#include <cstring>

#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace pelgor {

const char* qtDisplayName() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return nullptr;
    return DisplayString(x11->display());
}

xcb_connection_t* openInputConnection(int minor) {
    const char* display = qtDisplayName();
    if (!display)
        return nullptr;
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const xcb_query_extension_reply_t* input =
        xcb_connection_has_error(connection) ? nullptr
                                             : xcb_get_extension_data(connection, &xcb_input_id);
    xcb_input_xi_query_version_reply_t* version = nullptr;
    if (input && input->present)
        version = xcb_input_xi_query_version_reply(
            connection, xcb_input_xi_query_version(connection, 2, static_cast<uint16_t>(minor)),
            nullptr);
    const bool usable =
        version && (version->major_version > 2 ||
                    (version->major_version == 2 && version->minor_version >= minor));
    std::free(version);
    if (usable)
        return connection;
    xcb_disconnect(connection);
    return nullptr;
}

PointerTap::PointerTap(QWidget* target, QObject* parent) : QObject(parent), target_(target) {}

PointerTap::~PointerTap() {
    if (connection_)
        xcb_disconnect(connection_);
}

void PointerTap::attach() {
    if (connection_)
        return;
    // Qt takes the pointer through the X Input extension, and a window that
    // delivers an event that way delivers no core event for it: listen the same
    // way. Several clients may ask for the motion events of one window.
    xcb_connection_t* connection = openInputConnection(0);
    if (!connection)
        return;
    const auto give_up = [connection] { xcb_disconnect(connection); };

    // The window must be the one Qt made, on this display.
    const auto window = static_cast<xcb_window_t>(target_->window()->winId());
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (!geometry)
        return give_up();
    const xcb_window_t root = geometry->root;
    std::free(geometry);

    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection = {{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_MOTION};
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_input_xi_select_events_checked(connection, window, 1, &selection.head));
    if (error) {
        std::free(error);
        return give_up();
    }

    // A small window that is never shown names the connection, so that tools
    // such as xkill can find it.
    const xcb_window_t named = xcb_generate_id(connection);
    xcb_create_window(connection, 0, named, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, named, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                        8, static_cast<uint32_t>(std::strlen(WindowName)), WindowName);
    xcb_flush(connection);

    inputOpcode_ = xcb_get_extension_data(connection, &xcb_input_id)->major_opcode;
    connection_ = connection;
    notifier_ =
        new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &PointerTap::readEvents);
}

void PointerTap::readEvents() {
    while (connection_) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection_);
        if (!event)
            break;
        const auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
        const bool isMotion = (event->response_type & 0x7f) == XCB_GE_GENERIC &&
                              generic->extension == inputOpcode_ &&
                              generic->event_type == XCB_INPUT_MOTION;
        QPoint at;
        if (isMotion) {
            // Window coordinates in 16.16 fixed point, in device pixels.
            const auto* m = reinterpret_cast<xcb_input_motion_event_t*>(event);
            const qreal ratio = target_->window()->devicePixelRatioF();
            const QPointF device(m->event_x / 65536.0, m->event_y / 65536.0);
            at = target_->mapFrom(target_->window(), (device / ratio).toPoint());
        }
        std::free(event);
        if (isMotion)
            emit motion(at);
    }
    if (connection_ && xcb_connection_has_error(connection_)) // the connection broke
        stop();
}

void PointerTap::stop() {
    notifier_->setEnabled(false);
    notifier_->deleteLater();
    notifier_ = nullptr;
    xcb_disconnect(connection_);
    connection_ = nullptr;
    emit lost();
}

} // namespace pelgor
