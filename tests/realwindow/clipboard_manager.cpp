// A minimal clipboard manager for the tests, as desktops have: it owns
// CLIPBOARD_MANAGER and, when a program that owns the clipboard asks it to
// SAVE_TARGETS before it ends, copies the clipboard's text and from then on
// offers that text on the clipboard itself. Prints "ready" once it runs.
// As the clipboard manager convention has it, a property named in the request
// that exists on the asking window lists the targets to save (type ATOM), and
// the text is saved only if UTF8_STRING is among them; without that property
// it is saved. The text is copied as UTF8_STRING, or as the target named by
// PELGOR_MANAGER_TARGET (TEXT, as some managers ask).

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_connection_t* c;
xcb_window_t window;

xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

void notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
    xcb_selection_notify_event_t event{};
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request.time;
    event.requestor = request.requestor;
    event.selection = request.selection;
    event.target = request.target;
    event.property = property;
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

// Whether the SAVE_TARGETS request asks for the text to be saved.
bool asksForText(const xcb_selection_request_event_t& request, xcb_atom_t utf8) {
    if (request.property == XCB_ATOM_NONE)
        return true;
    xcb_get_property_reply_t* list = xcb_get_property_reply(
        c, xcb_get_property(c, 0, request.requestor, request.property, XCB_ATOM_ATOM, 0, 1024),
        nullptr);
    bool asks = false;
    if (list == nullptr || list->type == XCB_ATOM_NONE) {
        asks = true; // no list: save what the owner offers
    } else if (list->type == XCB_ATOM_ATOM && list->format == 32) {
        const auto* targets = static_cast<const xcb_atom_t*>(xcb_get_property_value(list));
        const int count = xcb_get_property_value_length(list) / 4;
        for (int i = 0; i < count; ++i)
            asks = asks || targets[i] == utf8;
    }
    std::free(list);
    return asks;
}

} // namespace

int main() {
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "clipboard manager: no display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = atom("CLIPBOARD");
    const xcb_atom_t manager = atom("CLIPBOARD_MANAGER");
    const xcb_atom_t saveTargets = atom("SAVE_TARGETS");
    const xcb_atom_t targets = atom("TARGETS");
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    const char* const named = std::getenv("PELGOR_MANAGER_TARGET");
    const xcb_atom_t copyAs = named && *named ? atom(named) : utf8;
    const xcb_atom_t copy = atom("MANAGER_COPY");

    xcb_set_selection_owner(c, window, manager, XCB_CURRENT_TIME);
    xcb_flush(c);
    std::printf("ready\n");
    std::fflush(stdout);

    std::string saved;
    bool ownsClipboard = false;
    xcb_selection_request_event_t pending{}; // the SAVE_TARGETS request being served
    bool saving = false;

    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST: {
            const auto& request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
            if (request.selection == manager && request.target == saveTargets && !saving) {
                if (asksForText(request, utf8)) {
                    // Copy the owner's text, then answer.
                    pending = request;
                    saving = true;
                    xcb_convert_selection(c, window, clipboard, copyAs, copy, request.time);
                    xcb_flush(c);
                } else {
                    notify(request, XCB_ATOM_NONE);
                    std::printf("saved nothing: the targets to save hold no UTF8_STRING\n");
                    std::fflush(stdout);
                }
            } else if (request.selection == clipboard && ownsClipboard) {
                const xcb_atom_t property =
                    request.property == XCB_ATOM_NONE ? request.target : request.property;
                if (request.target == targets) {
                    const xcb_atom_t offered[] = {targets, utf8, XCB_ATOM_STRING};
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                        XCB_ATOM_ATOM, 32, 3, offered);
                    notify(request, property);
                } else if (request.target == utf8 || request.target == XCB_ATOM_STRING) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                        request.target, 8, static_cast<uint32_t>(saved.size()),
                                        saved.data());
                    notify(request, property);
                } else {
                    notify(request, XCB_ATOM_NONE);
                }
            } else {
                notify(request, XCB_ATOM_NONE);
            }
            break;
        }
        case XCB_SELECTION_NOTIFY: {
            const auto& reply = *reinterpret_cast<xcb_selection_notify_event_t*>(event);
            if (reply.selection != clipboard || !saving)
                break;
            bool ok = false;
            if (reply.property != XCB_ATOM_NONE) {
                xcb_get_property_reply_t* data = xcb_get_property_reply(
                    c, xcb_get_property(c, 1, window, copy, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
                    nullptr);
                if (data) {
                    saved.assign(static_cast<const char*>(xcb_get_property_value(data)),
                                 xcb_get_property_value_length(data));
                    ok = true;
                }
                std::free(data);
            }
            if (ok) {
                xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
                ownsClipboard = true;
            }
            notify(pending, ok ? pending.property : xcb_atom_t(XCB_ATOM_NONE));
            std::printf("saved %s\n", ok ? saved.c_str() : "nothing");
            std::fflush(stdout);
            saving = false;
            break;
        }
        case XCB_SELECTION_CLEAR:
            if (reinterpret_cast<xcb_selection_clear_event_t*>(event)->selection == clipboard)
                ownsClipboard = false;
            break;
        default:
            break;
        }
        std::free(event);
    }
    return 0;
}
