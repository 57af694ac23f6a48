/*
 * Offers a text on the CLIPBOARD selection from a tiny unmapped window and answers requests for it
 * until the clipboard manager reports on its save. The order matters: a manager must exist, the
 * window must be made to obtain a server timestamp, and ownership must be taken with that time and
 * confirmed before the manager is asked. From then on one loop passes each request to the offer,
 * which writes the data onto the asking window and then notifies it. Every return disconnects,
 * which also destroys the window and gives up the selection.
 */
#include "app/clipboardhandover.h"

#include "race/pointertap.h"

#include <QClipboard>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace pelgor {

namespace {

// xcb allocates replies and events with malloc and leaves them to the caller, so they must go back
// through free, not delete.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

// The 0 lets the server create a name it does not know yet, so None comes back only when the
// request itself fails. Each call waits for a round trip.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// None stands for both "no owner" and a failed request; the caller gives up on either.
xcb_window_t selectionOwner(xcb_connection_t* c, xcb_atom_t selection) {
    const Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
}

// What our window offers on the CLIPBOARD selection while the manager copies it.
class Offer {
  public:
    // Atoms and both encodings are prepared once, so answering needs no further lookups.
    // Characters outside Latin-1 do not survive in the second encoding.
    Offer(xcb_connection_t* c, const QString& text) : c_(c) {
        targets_ = atom(c, "TARGETS");
        multiple_ = atom(c, "MULTIPLE");
        atomPair_ = atom(c, "ATOM_PAIR");
        utf8_ = atom(c, "UTF8_STRING");
        textPlainUtf8_ = atom(c, "text/plain;charset=utf-8");
        text_ = atom(c, "TEXT");
        utf8Bytes_ = text.toUtf8();
        latin1Bytes_ = text.toLatin1();
    }

    // Answers one request for the selection's contents.
    void answer(const xcb_selection_request_event_t& request) {
        // Older clients may send no property; by the selection convention the target's own atom
        // then names it.
        xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
        if (request.target == multiple_)
            property =
                convertMultiple(request.requestor, property) ? property : xcb_atom_t(XCB_ATOM_NONE);
        else if (!convert(request.requestor, request.target, property))
            property = XCB_ATOM_NONE;

        // The data must already be in the property, since the requestor reads it on this event.
        // Time, selection and target are echoed so that it can match the answer to its request;
        // property None means refused.
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(c_);
    }

  private:
    // A new target needs both an entry in this list and a branch below. MULTIPLE is dealt with in
    // answer(), so one nested inside a pair is refused here.
    bool convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property) {
        if (target == targets_) {
            const xcb_atom_t offered[] = {targets_,       multiple_, utf8_,
                                          textPlainUtf8_, text_,     XCB_ATOM_STRING};
            // With format 32 the length counts atoms, here 6; with format 8 below it counts bytes.
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                                std::size(offered), offered);
            return true;
        }
        if (target == utf8_ || target == textPlainUtf8_ || target == text_) {
            // TEXT leaves the encoding to the owner, so the property's type has to name the one
            // chosen, UTF8_STRING.
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property,
                                target == text_ ? utf8_ : target, 8,
                                static_cast<uint32_t>(utf8Bytes_.size()), utf8Bytes_.constData());
            return true;
        }
        if (target == XCB_ATOM_STRING) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_STRING, 8,
                                static_cast<uint32_t>(latin1Bytes_.size()),
                                latin1Bytes_.constData());
            return true;
        }
        return false;
    }

    // A list of (target, property) pairs in one request; a pair that cannot be
    // converted gets its property replaced by None.
    bool convertMultiple(xcb_window_t requestor, xcb_atom_t property) {
        // The limit is in four-byte units: 1024 atoms, or 512 pairs. A property that does not
        // exist comes back with format 0 and is refused.
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, requestor, property, atomPair_, 0, 1024), nullptr));
        if (!reply || reply->format != 32)
            return false;
        const auto* pairs = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes: 24 bytes make 6 atoms, or three pairs. They are copied because
        // refusals are marked in the list.
        std::vector<xcb_atom_t> result(pairs,
                                       pairs + xcb_get_property_value_length(reply.get()) / 4);
        // An unpaired last atom is left as it is: of 5 atoms, pairs start at 0 and 2, and index 4
        // is not touched.
        for (std::size_t i = 0; i + 1 < result.size(); i += 2) {
            if (!convert(requestor, result[i], result[i + 1]))
                result[i + 1] = XCB_ATOM_NONE;
        }
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, atomPair_, 32,
                            static_cast<uint32_t>(result.size()), result.data());
        return true;
    }

    // Borrowed from handOverClipboard, whose connection outlives the offer.
    xcb_connection_t* c_;
    xcb_atom_t targets_, multiple_, atomPair_, utf8_, textPlainUtf8_, text_;
    QByteArray utf8Bytes_, latin1Bytes_;
};

// The server's time now, from a property change on our own window.
xcb_timestamp_t serverTime(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    // Appending nothing leaves the property empty but still raises a PropertyNotify, which carries
    // the time. The window must have asked for property changes, or no such event would come.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, property, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(c);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        // The top bit marks events sent by another client, so it is masked off before comparing.
        const bool found = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        const xcb_timestamp_t time =
            found ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
        std::free(event);
        if (found)
            return time;
    }
    return XCB_CURRENT_TIME;
}

} // namespace

bool handOverClipboard(const QByteArray& display, const QString& text, int timeoutMs) {
    // xcb_connect returns an object even when it fails, and that too must be disconnected; hence
    // the owner is set up before the error check.
    xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(c,
                                                                                    xcb_disconnect);
    if (xcb_connection_has_error(c))
        return false;
    const xcb_atom_t clipboard = atom(c, "CLIPBOARD");
    const xcb_atom_t manager = atom(c, "CLIPBOARD_MANAGER");
    const xcb_atom_t saveTargets = atom(c, "SAVE_TARGETS");
    const xcb_atom_t saved = atom(c, "PELGOR_SAVED");
    if (selectionOwner(c, manager) == XCB_WINDOW_NONE)
        return false;

    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    // The server's time comes from a property of its own: the manager reads a
    // property of the name given with SAVE_TARGETS, when our window has one, as
    // the list of targets to save, and an empty one saves nothing. With none,
    // it asks for TARGETS and saves what the offer holds.
    const xcb_timestamp_t time = serverTime(c, window, atom(c, "PELGOR_TIME"));

    Offer offer(c, text);
    // The server silently ignores a claim with an unsuitable time, so only asking for the owner
    // shows whether it worked.
    xcb_set_selection_owner(c, window, clipboard, time);
    if (selectionOwner(c, clipboard) != window)
        return false;
    xcb_convert_selection(c, window, manager, saveTargets, saved, time);
    xcb_flush(c);

    // Serve the manager's requests until it says it is done.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Queued events are taken before sleeping, as xcb may already have read them off the socket,
    // where poll would no longer see them. The deadline covers the whole exchange: with 2000 ms
    // allowed and 1500 gone, poll waits at most 500.
    for (;;) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (event == nullptr) {
            if (xcb_connection_has_error(c))
                return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(left.count()));
            continue;
        }
        const std::unique_ptr<xcb_generic_event_t, Free> owned(event);
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST:
            offer.answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
            break;
        case XCB_SELECTION_NOTIFY: {
            const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
            // The manager's reply names its own selection, and property None in it means that the
            // save was refused.
            if (notify->selection == manager)
                return notify->property != XCB_ATOM_NONE;
            break;
        }
        default:
            break;
        }
    }
}

void handOverOwnClipboard() {
    const QByteArray display = qtDisplayName(); // null: not on X11
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // Text owned by another program does not depend on this one staying alive.
    if (display.isEmpty() || !clipboard->ownsClipboard())
        return;
    handOverClipboard(display, clipboard->text());
}

} // namespace pelgor
