#include "race/pointertap.h"

#include <QWidget>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace pelgor {

PointerTap::PointerTap(QWidget* target, QObject* parent) : XInputTap(parent), target_(target) {}

void PointerTap::attach() {
    if (isActive())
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

    listen(connection);
}

void PointerTap::handle(const xcb_ge_generic_event_t& event) {
    if (event.event_type != XCB_INPUT_MOTION)
        return;
    // Window coordinates in 16.16 fixed point, in device pixels.
    const auto& m = reinterpret_cast<const xcb_input_motion_event_t&>(event);
    const qreal ratio = target_->window()->devicePixelRatioF();
    const QPointF device(m.event_x / 65536.0, m.event_y / 65536.0);
    emit motion(target_->mapFrom(target_->window(), (device / ratio).toPoint()));
}

} // namespace pelgor
