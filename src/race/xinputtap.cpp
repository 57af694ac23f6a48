/*
 * Opens X connections of the program's own to Qt's display and reads them from Qt's event loop.
 * openInputConnection gives a connection only when the X Input version suffices; listen takes it
 * over, and a socket notifier then has readEvents pass its events to handle. A broken connection
 * ends in stop, which emits lost.
 */
#include "race/xinputtap.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdlib>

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
    // xcb_connect returns an object even on failure, so the error is asked for before any request.
    const xcb_query_extension_reply_t* input =
        xcb_connection_has_error(connection) ? nullptr
                                             : xcb_get_extension_data(connection, &xcb_input_id);
    xcb_input_xi_query_version_reply_t* version = nullptr;
    if (input && input->present)
        version = xcb_input_xi_query_version_reply(
            connection, xcb_input_xi_query_version(connection, 2, static_cast<uint16_t>(minor)),
            nullptr);
    // With minor 2, a reply of 2.1 is refused, while 2.2 and 3.0 pass.
    const bool usable =
        version && (version->major_version > 2 ||
                    (version->major_version == 2 && version->minor_version >= minor));
    std::free(version);
    if (usable)
        return connection;
    xcb_disconnect(connection);
    return nullptr;
}

XInputTap::~XInputTap() {
    if (connection_)
        xcb_disconnect(connection_);
}

void XInputTap::listen(xcb_connection_t* connection) {
    // The extension data is used unchecked: openInputConnection has already found the extension
    // present.
    inputOpcode_ = xcb_get_extension_data(connection, &xcb_input_id)->major_opcode;
    connection_ = connection;
    notifier_ =
        new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &XInputTap::readEvents);
}

void XInputTap::readEvents() {
    // A handler may run a nested event loop (a box): take one event at a
    // time, so that a nested call simply goes on with the next.
    while (connection_) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection_);
        if (!event)
            break;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        // The top bit only marks an event sent by another client, so it is masked off.
        if ((event->response_type & 0x7f) == XCB_GE_GENERIC && generic->extension == inputOpcode_)
            handle(*generic);
        // The event lives only until handle returns.
        std::free(event);
    }
    // No event can mean an empty queue or a failure, and a nested call may already have stopped
    // the tap.
    if (connection_ && xcb_connection_has_error(connection_)) // the connection broke
        stop();
}

void XInputTap::stop() {
    notifier_->setEnabled(false);
    // Deleted later because this may run inside the notifier's own signal.
    notifier_->deleteLater();
    notifier_ = nullptr;
    xcb_disconnect(connection_);
    connection_ = nullptr;
    emit lost();
}

} // namespace pelgor
