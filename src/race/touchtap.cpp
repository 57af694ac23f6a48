/*
 * Turns raw touches read from the X server into points in a widget's coordinates. attach selects
 * the events on the root window, notes the screen's size and gives the connection to the base
 * class, which from then on calls handle for each X Input event. handle picks the x and y values
 * out of the event, gets the device's ranges and matrix from axesOf, maps the values with toScreen
 * and emits touched. A device's axes are asked once and kept, also when it turns out to have none.
 */
#include "race/touchtap.h"

#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace pelgor {

namespace {

// The fraction counts in steps of 1/2^32: integral 5 with frac 2147483648 gives 5.5.
double fromFixed(const xcb_input_fp3232_t& value) {
    return value.integral + value.frac / 4294967296.0;
}

// The X server's atom of a name, or none.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    // The 1 asks only for a name that exists already, so a name the server does not know yields
    // none rather than a new atom.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
}

} // namespace

// With a range of 0 to 4000, x = 1000 becomes 0.25; the identity matrix leaves it so, and a width
// of 1920 makes it 480. Nothing is clamped: a matrix may place a point off the screen.
std::optional<QPointF> TouchTap::toScreen(const Axes& axes, double x, double y, double width,
                                          double height) {
    // Written as negations so that a NaN in a range is refused too.
    if (!(axes.maxX > axes.minX) || !(axes.maxY > axes.minY))
        return std::nullopt;
    const double nx = (x - axes.minX) / (axes.maxX - axes.minX);
    const double ny = (y - axes.minY) / (axes.maxY - axes.minY);
    const std::array<double, 9>& m = axes.matrix;
    const double w = m[6] * nx + m[7] * ny + m[8];
    // The matrix is projective, so both results are divided by w; one close to zero would throw
    // the point far away.
    if (!(std::abs(w) > 1e-9))
        return std::nullopt;
    const double tx = (m[0] * nx + m[1] * ny + m[2]) / w;
    const double ty = (m[3] * nx + m[4] * ny + m[5]) / w;
    if (!std::isfinite(tx) || !std::isfinite(ty))
        return std::nullopt;
    return QPointF(tx * width, ty * height);
}

TouchTap::TouchTap(QWidget* target) : XInputTap(target), target_(target) {}

void TouchTap::attach() {
    // A second connection would replace the first in the base class without closing it.
    if (isActive())
        return;
    // Raw touch events came with version 2.2 of the X Input extension.
    xcb_connection_t* connection = openInputConnection(2);
    if (!connection)
        return;
    // Until listen takes the connection over, every way out has to close it here.
    const auto give_up = [connection] { xcb_disconnect(connection); };
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return give_up();

    // Raw events are selected on the root window, by any number of clients.
    struct {
        // The request reads its mask words straight after the head, which announces one of them.
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection = {{XCB_INPUT_DEVICE_ALL, 1},
                   XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_BEGIN |
                       XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_UPDATE |
                       XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_END};
    // The checked form waits for the server's answer, so a refusal is known before the tap counts
    // as active.
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_input_xi_select_events_checked(connection, screen->root,
                                                                         1, &selection.head));
    if (error) {
        std::free(error);
        return give_up();
    }

    screenWidth_ = screen->width_in_pixels;
    screenHeight_ = screen->height_in_pixels;
    listen(connection);
}

// A touch device's absolute x and y axes (valuators 0 and 1) and its
// coordinate transformation matrix, asked once per device.
const TouchTap::Axes* TouchTap::axesOf(int device) {
    // An empty entry means the device was asked and has no usable axes; it is not asked again at
    // every update.
    const auto known = axes_.constFind(device);
    if (known != axes_.constEnd())
        return known->has_value() ? &**known : nullptr;
    std::optional<Axes> found;
    xcb_input_xi_query_device_reply_t* reply = xcb_input_xi_query_device_reply(
        connection(),
        xcb_input_xi_query_device(connection(), static_cast<xcb_input_device_id_t>(device)),
        nullptr);
    if (reply) {
        bool x = false, y = false;
        Axes axes;
        for (auto info = xcb_input_xi_query_device_infos_iterator(reply); info.rem;
             xcb_input_xi_device_info_next(&info)) {
            for (auto c = xcb_input_xi_device_info_classes_iterator(info.data); c.rem;
                 xcb_input_device_class_next(&c)) {
                if (c.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_VALUATOR)
                    continue;
                const auto* v = reinterpret_cast<const xcb_input_valuator_class_t*>(c.data);
                // Only an absolute axis has a range in which a value is a position.
                if (v->mode != XCB_INPUT_VALUATOR_MODE_ABSOLUTE)
                    continue;
                if (v->number == 0) {
                    axes.minX = fromFixed(v->min);
                    axes.maxX = fromFixed(v->max);
                    x = true;
                } else if (v->number == 1) {
                    axes.minY = fromFixed(v->min);
                    axes.maxY = fromFixed(v->max);
                    y = true;
                }
            }
        }
        std::free(reply);
        // One axis alone cannot place a point, so such a device counts as having none.
        if (x && y)
            found = axes;
    }
    if (found) {
        const xcb_atom_t matrixAtom = atom(connection(), "Coordinate Transformation Matrix");
        const xcb_atom_t floatAtom = atom(connection(), "FLOAT");
        if (matrixAtom != XCB_ATOM_NONE && floatAtom != XCB_ATOM_NONE) {
            xcb_input_xi_get_property_reply_t* property = xcb_input_xi_get_property_reply(
                connection(),
                xcb_input_xi_get_property(connection(), static_cast<xcb_input_device_id_t>(device),
                                          0, matrixAtom, XCB_ATOM_ANY, 0, 9),
                nullptr);
            // The items are read as nine floats only once type, format and count confirm it;
            // otherwise the identity matrix of Axes stays.
            if (property && property->type == floatAtom && property->format == 32 &&
                property->num_items == 9) {
                const auto* items =
                    static_cast<const float*>(xcb_input_xi_get_property_items(property));
                for (int i = 0; i < 9; ++i)
                    found->matrix[i] = items[i];
            }
            std::free(property);
        }
    }
    axes_.insert(device, found);
    // The pointer leads into the hash and holds only until the hash next changes; handle uses it
    // at once.
    return found ? &*axes_.constFind(device).value() : nullptr;
}

void TouchTap::handle(const xcb_ge_generic_event_t& event) {
    if (event.event_type != XCB_INPUT_RAW_TOUCH_BEGIN &&
        event.event_type != XCB_INPUT_RAW_TOUCH_UPDATE &&
        event.event_type != XCB_INPUT_RAW_TOUCH_END)
        return;
    // The three raw touch events share one layout, so the accessors of the begin event serve them
    // all.
    const auto* raw = reinterpret_cast<const xcb_input_raw_touch_begin_event_t*>(&event);
    // The remainder keeps the server's unsigned id within a non-negative int.
    const int id = static_cast<int>(raw->detail % 0x7fffffffu);
    const bool ended = event.event_type == XCB_INPUT_RAW_TOUCH_END;
    // The values given are those of the valuators whose bits are set.
    const uint32_t* mask = xcb_input_raw_touch_begin_valuator_mask(raw);
    const int maskWords = xcb_input_raw_touch_begin_valuator_mask_length(raw);
    const xcb_input_fp3232_t* values = xcb_input_raw_touch_begin_axisvalues(raw);
    const int valueCount = xcb_input_raw_touch_begin_axisvalues_length(raw);
    std::optional<double> x, y;
    int value = 0;
    // Values are packed without gaps: with bits 0 and 2 set there are two values, the second
    // belongs to valuator 2, and y stays empty.
    for (int bit = 0; bit < 32 * maskWords && value < valueCount; ++bit) {
        if (!(mask[bit / 32] & (1u << (bit % 32))))
            continue;
        if (bit == 0)
            x = fromFixed(values[value]);
        else if (bit == 1)
            y = fromFixed(values[value]);
        ++value;
    }
    std::optional<QPointF> at;
    if (const Axes* axes = (x && y) ? axesOf(raw->sourceid) : nullptr) {
        if (const std::optional<QPointF> device =
                toScreen(*axes, *x, *y, screenWidth_, screenHeight_)) {
            // The server counts device pixels, Qt logical ones: at a ratio of 2, 960 becomes 480.
            const qreal ratio = target_->window()->devicePixelRatioF();
            at = target_->mapFromGlobal(*device / ratio);
        }
    }
    // An end is told even without a position, so that the receiver can let go of the point; its
    // position may then be a mere (0, 0).
    if (at || ended)
        emit touched(id, at.value_or(QPointF()), ended);
}

} // namespace pelgor
