// A small Wayland compositor for tests that need a real touch screen: the
// headless backend with one 1280x1024 output, a seat with a touch screen, a
// pointer and a keyboard, xdg-shell windows placed where the tests expect them
// and an Xwayland server, through which X clients get X Input touch events.
// It renders in software and serves screencopy, so grim takes screenshots.
//
// It reads commands on standard input, one a line, and answers each with "ok"
// (after lines of its own for `list`) or "error WHAT". Positions are in layout
// pixels. Touch events go through the touch device as a driver's would: the
// screen's frame groups the events before it, so a motion without `frame`
// after it reaches the client together with the next.
//   down ID X Y        a finger touches the screen
//   motion ID X Y      it moves
//   up ID              it lifts
//   cancel ID          the touch is taken away from the client
//   frame              the end of a group of touch events
//   touchpath ID MICROSECONDS X Y X Y ...
//                      finger ID moves through the points, each motion in a
//                      frame of its own, MICROSECONDS apart (0: at once)
//   move X Y           the pointer moves
//   press [BUTTON] / release [BUTTON]
//                      a button (left unless "right" or "middle")
//   click X Y          the pointer moves, then a left press and release
//   key SYM ...        keys pressed and released, by keysym name
//   keydown SYM / keyup SYM
//   list               one line a mapped window: ID SHELL X Y WIDTH HEIGHT
//                      TITLE (SHELL xdg or x11), its content in layout pixels
//   focus ID           gives a window the keyboard
//   quit
//
// On start it prints "ready WAYLAND_SOCKET X_DISPLAY" once both servers take
// clients. A toplevel window without a parent is placed with its content at
// MAIN_X, MAIN_Y; one with a parent (a dialog) in the output's middle.

#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <linux/input-event-codes.h>
#include <signal.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <wayland-server-core.h>
#include <wlr/backend.h>
#include <wlr/backend/headless.h>
#include <wlr/interfaces/wlr_keyboard.h>
#include <wlr/render/allocator.h>
#include <wlr/render/wlr_renderer.h>
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_data_device.h>
#include <wlr/types/wlr_input_device.h>
#include <wlr/types/wlr_keyboard.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_scene.h>
#include <wlr/types/wlr_screencopy_v1.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_touch.h>
#include <wlr/types/wlr_xdg_output_v1.h>
#include <wlr/types/wlr_xdg_shell.h>
#include <wlr/util/log.h>
#include <wlr/xwayland.h>
#include <xkbcommon/xkbcommon.h>

// OutputWidth and OutputHeight give the headless output its size and also scale touch positions
// between layout pixels and the 0 to 1 range of touch events, so the emit functions and the touch
// handlers have to share them. MaxTouches bounds the fingers tracked at one time.
enum { OutputWidth = 1280, OutputHeight = 1024, MainX = 40, MainY = 40, MaxTouches = 16 };

enum shell { SHELL_XDG, SHELL_X11 };

// One window of either shell. `shell` tells which of `xdg` and `xsurface` is set; the other stays
// NULL. A view lives from the creation of its surface to its destroy signal and may be mapped and
// unmapped in between, so code that walks server.views has to check `mapped`.
struct view {
    struct wl_list link; // server.views, topmost first
    struct server* server;
    enum shell shell;
    int id;
    struct wlr_xdg_surface* xdg;
    struct wlr_xwayland_surface* xsurface;
    // For an xdg window the node exists as long as the view and is disabled while unmapped. For an
    // X11 window it is created on map and destroyed on unmap, and is NULL otherwise.
    struct wlr_scene_node* node;
    bool mapped;
    int x, y; // the content's place in the layout
    // `configure` is linked for X11 views only, which view_destroy has to respect.
    struct wl_listener map, unmap, destroy, configure;
};

// A finger that is down on a surface. The origin is taken at touch down and kept, so later motions
// stay relative to that surface even when the finger leaves it.
struct touch_point {
    bool active;
    int32_t id;
    double origin_x, origin_y; // the touched surface's place in the layout
};

// All the state of the compositor. It lives in main's frame, zeroed, and the listeners are
// embedded in it so that a handler gets back to it with wl_container_of.
struct server {
    struct wl_display* display;
    struct wlr_backend* backend;
    struct wlr_renderer* renderer;
    struct wlr_allocator* allocator;
    struct wlr_scene* scene;
    struct wlr_output_layout* layout;
    struct wlr_seat* seat;
    struct wlr_xwayland* xwayland;
    struct wlr_input_device* touch;
    struct wlr_input_device* pointer;
    struct wlr_input_device* keyboard;
    // The order matters: focus_topmost takes the first suitable view as the next to get the
    // keyboard, and `list` prints in this order.
    struct wl_list views;
    // Starts at 1 and only grows, so an ID that a test has read from `list` is not given to
    // another window later.
    int next_id;
    const char* socket;
    bool xwayland_ready;
    bool announced;

    struct touch_point touches[MaxTouches];
    double pointer_x, pointer_y;
    // While this is above zero, pointer_move sends motion to pointer_surface whatever lies under
    // the pointer.
    int buttons_down;
    // The surface the pointer last entered and its place in the layout, from which positions
    // during a drag are worked out.
    struct wlr_surface* pointer_surface;
    double pointer_origin_x, pointer_origin_y;

    // Bytes read from standard input but not yet run. Between reads it holds at most the
    // unfinished start of a line, of input_length bytes and without a terminating zero.
    char input[1 << 16];
    size_t input_length;

    struct wl_listener new_output, new_xdg_surface, new_xwayland_surface, xwayland_ready_l;
    struct wl_listener touch_down, touch_up, touch_motion, touch_cancel, touch_frame;
    struct wl_listener key, modifiers;
};

// Ties an output to the server, because the frame handler is given nothing but its listener and
// needs both.
struct output {
    struct server* server;
    struct wlr_output* output;
    struct wl_listener frame;
};

// Event time stamps in milliseconds from the monotonic clock, so a change of the wall clock does
// not disturb them: 12 s and 345678901 ns give 12345. The cast keeps the low 32 bits, so the value
// wraps after about 49.7 days of clock time.
static uint32_t now_msec(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// The attribute makes the compiler check the arguments against the format, as it does for printf.
static void reply(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes one line of answer and flushes it. Standard output to a pipe is buffered in blocks, so
// without the flush a test would wait for an answer still held here.
static void reply(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    putchar('\n');
    fflush(stdout);
}

// --- Outputs ------------------------------------------------------------------

static void output_frame(struct wl_listener* listener, void* data) {
    (void)data;
    struct output* output = wl_container_of(listener, output, frame);
    struct wlr_scene_output* scene_output =
        wlr_scene_get_scene_output(output->server->scene, output->output);
    // Draws whatever changed in the scene and commits it to the output.
    wlr_scene_output_commit(scene_output);
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Answers the clients' frame callbacks. Toolkits wait for these before they draw again, so
    // without this line windows would stop updating after their first frames.
    wlr_scene_output_send_frame_done(scene_output, &now);
}

// Runs for each output the backend announces, which happens once the backend is started. It makes
// the output usable, then adds it to the layout, and through the layout to the scene.
static void new_output(struct wl_listener* listener, void* data) {
    struct server* server = wl_container_of(listener, server, new_output);
    struct wlr_output* wlr_output = data;
    // Has to come before the first commit, since it gives the output the allocator and renderer
    // its buffers come from.
    wlr_output_init_render(wlr_output, server->allocator, server->renderer);
    struct wlr_output_mode* mode = wlr_output_preferred_mode(wlr_output);
    // NULL when the output lists no modes; the size it was created with then stays.
    if (mode)
        wlr_output_set_mode(wlr_output, mode);
    wlr_output_enable(wlr_output, true);
    // An output that cannot be committed is left out of the layout, so nothing is shown on it.
    if (!wlr_output_commit(wlr_output))
        return;
    struct output* output = calloc(1, sizeof *output);
    output->server = server;
    output->output = wlr_output;
    output->frame.notify = output_frame;
    wl_signal_add(&wlr_output->events.frame, &output->frame);
    // At 0, 0 the layout's pixels are the output's pixels, which the touch conversion and
    // placement() rely on. The scene is attached to the layout, so this also creates the scene
    // output that output_frame looks up.
    wlr_output_layout_add(server->layout, wlr_output, 0, 0);
}

// --- Windows ------------------------------------------------------------------

static const char* view_title(const struct view* view) {
    // The title is NULL until the client sets one. An empty string keeps the title field of the
    // `list` line present and printable.
    const char* title =
        view->shell == SHELL_XDG ? view->xdg->toplevel->title : view->xsurface->title;
    return title ? title : "";
}

// May be NULL for an X11 window, whose Wayland surface is tied to it some time after the X window
// is created. focus_view checks for that.
static struct wlr_surface* view_surface(const struct view* view) {
    return view->shell == SHELL_XDG ? view->xdg->surface : view->xsurface->surface;
}

// A window with a parent counts as a dialog. xdg_map passes this to placement() to choose between
// the fixed place and the middle.
static bool view_has_parent(const struct view* view) {
    return view->shell == SHELL_XDG ? view->xdg->toplevel->parent != NULL
                                    : view->xsurface->parent != NULL;
}

// Where a window's content goes: a main window at the fixed place, a dialog
// in the output's middle.
static void placement(bool dialog, int width, int height, int* x, int* y) {
    // The size plays no part here: each main window gets the same corner, so a second one lies
    // over the first.
    if (!dialog) {
        *x = MainX;
        *y = MainY;
        return;
    }
    *x = (OutputWidth - width) / 2;
    *y = (OutputHeight - height) / 2;
    // A dialog larger than the output would start off screen. One of 400x300 goes to 440, 362; one
    // 1400 wide would get x = -60 and is moved to 0, so its left edge stays reachable.
    if (*x < 0)
        *x = 0;
    if (*y < 0)
        *y = 0;
}

// Makes a window the active one: the others are deactivated, this one goes to the front of the
// list and the top of the scene, and the keyboard enters its surface. It relinks the view in
// server.views, so a caller that is walking that list must stop walking once it has called this.
static void focus_view(struct view* view) {
    struct server* server = view->server;
    struct wlr_surface* surface = view_surface(view);
    // Without a surface there is nothing for the keyboard to enter, so the present focus and order
    // are left as they are.
    if (!surface)
        return;
    struct view* other;
    // This loop has to end before the view is relinked below, as wl_list_for_each follows the
    // links of the current element.
    wl_list_for_each(other, &server->views, link) {
        if (other == view || !other->mapped)
            continue;
        if (other->shell == SHELL_XDG)
            wlr_xdg_toplevel_set_activated(other->xdg, false);
        else
            wlr_xwayland_surface_activate(other->xsurface, false);
    }
    // Moving the view to the head keeps the list topmost first, in step with raising its scene
    // node.
    wl_list_remove(&view->link);
    wl_list_insert(&server->views, &view->link);
    wlr_scene_node_raise_to_top(view->node);
    if (view->shell == SHELL_XDG) {
        wlr_xdg_toplevel_set_activated(view->xdg, true);
    } else {
        // The X server keeps a stacking order of its own and uses it to decide which X window gets
        // input. It has to match the scene, or a click could go to a window lying underneath.
        wlr_xwayland_surface_restack(view->xsurface, NULL, XCB_STACK_MODE_ABOVE);
        wlr_xwayland_surface_activate(view->xsurface, true);
    }
    struct wlr_keyboard* keyboard = wlr_seat_get_keyboard(server->seat);
    // The keys and modifiers held now go along with the enter event, so a window focused during a
    // `keydown Shift_L` knows that Shift is down.
    if (keyboard)
        wlr_seat_keyboard_notify_enter(server->seat, surface, keyboard->keycodes,
                                       keyboard->num_keycodes, &keyboard->modifiers);
}

// Finds a new owner for the keyboard after a window is unmapped. Override-redirect X11 windows,
// such as menus and tooltips, are passed over, as they are not meant to be given the focus by a
// window manager.
static void focus_topmost(struct server* server) {
    struct view* view;
    wl_list_for_each(view, &server->views, link) {
        if (view->mapped && !(view->shell == SHELL_X11 && view->xsurface->override_redirect)) {
            focus_view(view);
            // Leaving at once is needed: focus_view has just moved this view within the list being
            // walked.
            return;
        }
    }
    // No window is left to take keys, so the seat lets go of the last surface.
    wlr_seat_keyboard_notify_clear_focus(server->seat);
}

// Shared by both shells, and the one place a view is freed. Each listener has to be unlinked
// first, or the signal's list would still point into freed memory.
static void view_destroy(struct wl_listener* listener, void* data) {
    (void)data;
    struct view* view = wl_container_of(listener, view, destroy);
    wl_list_remove(&view->link);
    wl_list_remove(&view->map.link);
    wl_list_remove(&view->unmap.link);
    wl_list_remove(&view->destroy.link);
    // An xdg view never linked this listener. Its link is still zero from calloc, and removing it
    // would follow NULL pointers.
    if (view->shell == SHELL_X11)
        wl_list_remove(&view->configure.link);
    free(view);
}

// Places the window anew on each map, shows it and gives it the keyboard. The size is known only
// now, which is why this does not happen in new_xdg_surface.
static void xdg_map(struct wl_listener* listener, void* data) {
    (void)data;
    struct view* view = wl_container_of(listener, view, map);
    struct wlr_box geometry;
    // The geometry is the window without the shadows a client may draw around it. With a geometry
    // starting at 10, 10 a main window's node goes to 30, 30, so that its content starts at 40,
    // 40.
    wlr_xdg_surface_get_geometry(view->xdg, &geometry);
    placement(view_has_parent(view), geometry.width, geometry.height, &view->x, &view->y);
    // The scene node's origin is the surface's, the content is `geometry` into it.
    wlr_scene_node_set_position(view->node, view->x - geometry.x, view->y - geometry.y);
    wlr_scene_node_set_enabled(view->node, true);
    view->mapped = true;
    focus_view(view);
}

static void xdg_unmap(struct wl_listener* listener, void* data) {
    (void)data;
    struct view* view = wl_container_of(listener, view, unmap);
    // Cleared before focus_topmost runs, or this view, often first in the list, would be given the
    // keyboard again.
    view->mapped = false;
    wlr_scene_node_set_enabled(view->node, false);
    focus_topmost(view->server);
}

// Sets up a window or a menu when a client creates it. A toplevel gets a view that stays hidden
// until xdg_map; a popup only gets a scene node under its parent's.
static void new_xdg_surface(struct wl_listener* listener, void* data) {
    struct server* server = wl_container_of(listener, server, new_xdg_surface);
    struct wlr_xdg_surface* xdg = data;
    if (xdg->role == WLR_XDG_SURFACE_ROLE_POPUP) {
        // A menu: drawn in its parent's tree, placed by the positioner.
        struct wlr_xdg_surface* parent = wlr_xdg_surface_from_wlr_surface(xdg->popup->parent);
        // `data` of an xdg surface holds its scene node, set below for popups and toplevels alike.
        // So a submenu finds the node of the menu it hangs from, and moves and stacks with it.
        struct wlr_scene_node* parent_node = parent ? parent->data : NULL;
        xdg->data =
            wlr_scene_xdg_surface_create(parent_node ? parent_node : &server->scene->node, xdg);
        // A popup gets no view: it is not in `list`, has no ID and is never passed to focus_view.
        return;
    }
    if (xdg->role != WLR_XDG_SURFACE_ROLE_TOPLEVEL)
        return;
    struct view* view = calloc(1, sizeof *view);
    view->server = server;
    view->shell = SHELL_XDG;
    view->id = server->next_id++;
    view->xdg = xdg;
    view->node = wlr_scene_xdg_surface_create(&server->scene->node, xdg);
    // Hidden until it is mapped and placed, so that surface_at does not find it at 0, 0 in the
    // meantime.
    wlr_scene_node_set_enabled(view->node, false);
    xdg->data = view->node;
    view->map.notify = xdg_map;
    wl_signal_add(&xdg->events.map, &view->map);
    view->unmap.notify = xdg_unmap;
    wl_signal_add(&xdg->events.unmap, &view->unmap);
    view->destroy.notify = view_destroy;
    wl_signal_add(&xdg->events.destroy, &view->destroy);
    // It goes to the front although it is not mapped yet; the loops over the list skip it until
    // then.
    wl_list_insert(&server->views, &view->link);
}

// Answers an X client's request for a place and size. The size is granted, but the place of a
// normal window is replaced by placement()'s, so a client cannot move away from where the tests
// expect it. A dialog that grows is centred again.
static void x11_configure(struct wl_listener* listener, void* data) {
    struct view* view = wl_container_of(listener, view, configure);
    struct wlr_xwayland_surface_configure_event* event = data;
    struct wlr_xwayland_surface* xs = view->xsurface;
    // Menus and the like place themselves, so they get exactly what they ask for.
    if (xs->override_redirect) {
        wlr_xwayland_surface_configure(xs, event->x, event->y, event->width, event->height);
        return;
    }
    int x, y;
    placement(xs->parent != NULL, event->width, event->height, &x, &y);
    wlr_xwayland_surface_configure(xs, x, y, event->width, event->height);
    // Before the map there is no scene node to move, and x11_map works out the place itself.
    if (view->mapped) {
        view->x = x;
        view->y = y;
        wlr_scene_node_set_position(view->node, x, y);
    }
}

// Shows an X11 window. Unlike an xdg window its node is made here, from the Wayland surface that
// it has by the time it is mapped.
static void x11_map(struct wl_listener* listener, void* data) {
    (void)data;
    struct view* view = wl_container_of(listener, view, map);
    struct wlr_xwayland_surface* xs = view->xsurface;
    // An override-redirect window has chosen its own place, in the X root's coordinates, which are
    // used as the layout's.
    if (xs->override_redirect) {
        view->x = xs->x;
        view->y = xs->y;
    } else {
        placement(xs->parent != NULL, xs->width, xs->height, &view->x, &view->y);
        // Tells the X server where the window is. X clients work out the places of menus from root
        // coordinates, so these would open elsewhere if the server and the scene disagreed.
        wlr_xwayland_surface_configure(xs, view->x, view->y, xs->width, xs->height);
    }
    view->node = wlr_scene_subsurface_tree_create(&view->server->scene->node, xs->surface);
    wlr_scene_node_set_position(view->node, view->x, view->y);
    view->mapped = true;
    // A menu goes on top in both the list and the scene but does not take the keyboard: focus_view
    // would deactivate the window it belongs to, and many menus close when that happens.
    if (xs->override_redirect) {
        wl_list_remove(&view->link);
        wl_list_insert(&view->server->views, &view->link);
        wlr_scene_node_raise_to_top(view->node);
    } else {
        focus_view(view);
    }
}

// Hides an X11 window by destroying its node. The view itself stays, since the client may map the
// window again.
static void x11_unmap(struct wl_listener* listener, void* data) {
    (void)data;
    struct view* view = wl_container_of(listener, view, unmap);
    view->mapped = false;
    if (view->node)
        wlr_scene_node_destroy(view->node);
    // Keeps a later unmap from destroying the same node twice.
    view->node = NULL;
    // This also runs when a menu closes, and then gives the keyboard to the topmost normal window.
    focus_topmost(view->server);
}

// Makes the view for a new X window. Its node stays NULL and it is unmapped until x11_map, but
// configure requests can arrive before that, so their listener is linked here already.
static void new_xwayland_surface(struct wl_listener* listener, void* data) {
    struct server* server = wl_container_of(listener, server, new_xwayland_surface);
    struct wlr_xwayland_surface* xs = data;
    struct view* view = calloc(1, sizeof *view);
    view->server = server;
    view->shell = SHELL_X11;
    view->id = server->next_id++;
    view->xsurface = xs;
    view->map.notify = x11_map;
    wl_signal_add(&xs->events.map, &view->map);
    view->unmap.notify = x11_unmap;
    wl_signal_add(&xs->events.unmap, &view->unmap);
    view->destroy.notify = view_destroy;
    wl_signal_add(&xs->events.destroy, &view->destroy);
    view->configure.notify = x11_configure;
    wl_signal_add(&xs->events.request_configure, &view->configure);
    wl_list_insert(&server->views, &view->link);
}

// Prints the "ready" line a single time, and not before Xwayland is up, as its display name is
// part of the line.
static void announce(struct server* server) {
    if (server->announced || !server->xwayland_ready)
        return;
    server->announced = true;
    reply("ready %s %s", server->socket, server->xwayland->display_name);
}

static void xwayland_ready(struct wl_listener* listener, void* data) {
    (void)data;
    struct server* server = wl_container_of(listener, server, xwayland_ready_l);
    // Connects the X selections to the seat, so that the clipboard works between X and Wayland
    // clients.
    wlr_xwayland_set_seat(server->xwayland, server->seat);
    server->xwayland_ready = true;
    announce(server);
}

// The surface under a point of the layout and its place, or NULL.
static struct wlr_surface* surface_at(struct server* server, double lx, double ly, double* origin_x,
                                      double* origin_y) {
    double sx, sy;
    // Gives the point relative to the surface in sx, sy. Taking it from the layout point yields
    // the surface's own place: 100, 50 with sx = 70, sy = 20 means that the surface starts at 30,
    // 30.
    struct wlr_scene_node* node = wlr_scene_node_at(&server->scene->node, lx, ly, &sx, &sy);
    // The origins are not written in this case, so callers set them to 0 beforehand.
    if (!node || node->type != WLR_SCENE_NODE_SURFACE)
        return NULL;
    *origin_x = lx - sx;
    *origin_y = ly - sy;
    return wlr_scene_surface_from_node(node)->surface;
}

// --- Touch, as a touch screen's driver reports it -----------------------------

static struct touch_point* touch_point(struct server* server, int32_t id, bool make) {
    // The search goes through all slots before it takes a free one. Stopping at the first free
    // slot could give an ID a second slot while its own lies further on.
    struct touch_point* free_slot = NULL;
    for (int i = 0; i < MaxTouches; ++i) {
        if (server->touches[i].active && server->touches[i].id == id)
            return &server->touches[i];
        if (!server->touches[i].active && !free_slot)
            free_slot = &server->touches[i];
    }
    // Without `make` an unknown ID gives NULL, and so motion, up and cancel are ignored for a
    // finger that never landed on a surface. With it, NULL means that all MaxTouches slots are
    // taken.
    if (!make || !free_slot)
        return NULL;
    free_slot->active = true;
    free_slot->id = id;
    return free_slot;
}

// Starts a touch: finds the surface under the finger, remembers its place for the motions to come
// and passes the event on in the surface's own coordinates.
static void touch_down(struct wl_listener* listener, void* data) {
    struct server* server = wl_container_of(listener, server, touch_down);
    struct wlr_event_touch_down* event = data;
    // Touch devices report positions as a share of the screen, 0 to 1. `down 1 640 512` arrives as
    // 0.5, 0.5 and becomes 640, 512 again here.
    const double lx = event->x * OutputWidth, ly = event->y * OutputHeight;
    double ox = 0, oy = 0;
    struct wlr_surface* surface = surface_at(server, lx, ly, &ox, &oy);
    if (!surface)
        return; // on the bare background: nobody's touch
    struct touch_point* point = touch_point(server, event->touch_id, true);
    if (!point)
        return;
    point->origin_x = ox;
    point->origin_y = oy;
    if (!wlr_seat_touch_notify_down(server->seat, surface, event->time_msec, event->touch_id,
                                    lx - ox, ly - oy))
        point->active = false; // the client takes no touch
}

// Moves a finger relative to the surface it came down on, not the one it is over now, as Wayland
// wants a touch to stay with its first surface. With an origin of 40, 40 a motion to 30, 100 is
// sent as -10, 60.
static void touch_motion(struct wl_listener* listener, void* data) {
    struct server* server = wl_container_of(listener, server, touch_motion);
    struct wlr_event_touch_motion* event = data;
    struct touch_point* point = touch_point(server, event->touch_id, false);
    if (!point)
        return;
    const double lx = event->x * OutputWidth, ly = event->y * OutputHeight;
    wlr_seat_touch_notify_motion(server->seat, event->time_msec, event->touch_id,
                                 lx - point->origin_x, ly - point->origin_y);
}

static void touch_up(struct wl_listener* listener, void* data) {
    struct server* server = wl_container_of(listener, server, touch_up);
    struct wlr_event_touch_up* event = data;
    struct touch_point* point = touch_point(server, event->touch_id, false);
    if (!point)
        return;
    // Frees the slot, so the same ID can come down again on another surface.
    point->active = false;
    wlr_seat_touch_notify_up(server->seat, event->time_msec, event->touch_id);
}

// Wayland's cancel event names no finger, so the seat is told the surface instead. touch_point
// does not keep the surface; it is looked up in the seat's own record of the finger.
static void touch_cancel(struct wl_listener* listener, void* data) {
    struct server* server = wl_container_of(listener, server, touch_cancel);
    struct wlr_event_touch_cancel* event = data;
    struct touch_point* point = touch_point(server, event->touch_id, false);
    if (!point)
        return;
    point->active = false;
    struct wlr_touch_point* seat_point = wlr_seat_touch_get_point(server->seat, event->touch_id);
    if (seat_point && seat_point->surface)
        wlr_seat_touch_notify_cancel(server->seat, seat_point->surface);
}

// Passes on the end of a group; clients act on the touch events before it when this arrives.
static void touch_frame(struct wl_listener* listener, void* data) {
    (void)data;
    struct server* server = wl_container_of(listener, server, touch_frame);
    wlr_seat_touch_notify_frame(server->seat);
}

// --- Keyboard -------------------------------------------------------------------

static void keyboard_key(struct wl_listener* listener, void* data) {
    struct server* server = wl_container_of(listener, server, key);
    struct wlr_event_keyboard_key* event = data;
    // The seat sends keys on behalf of its current keyboard, so that is set before the key is
    // passed on.
    wlr_seat_set_keyboard(server->seat, server->keyboard);
    // The client gets the plain key code and finds the symbol itself, from the keymap and the
    // modifiers sent separately by keyboard_modifiers.
    wlr_seat_keyboard_notify_key(server->seat, event->time_msec, event->keycode, event->state);
}

// Runs when a key changes the modifiers. Without it a client would see Shift go down as a key but
// still read the next one as unshifted.
static void keyboard_modifiers(struct wl_listener* listener, void* data) {
    (void)data;
    struct server* server = wl_container_of(listener, server, modifiers);
    wlr_seat_set_keyboard(server->seat, server->keyboard);
    wlr_seat_keyboard_notify_modifiers(server->seat, &server->keyboard->keyboard->modifiers);
}

// What find_key looks for and its result. A `found` of 0 means none yet, which no real key uses,
// as the codes are evdev codes plus 8.
struct key_search {
    struct xkb_keymap* keymap;
    xkb_keysym_t sym;
    xkb_keycode_t found;
};

// Called by xkbcommon for each key of the keymap. The walk cannot be stopped early, so once a key
// is found the remaining calls return at once and the first match stands.
static void find_key(struct xkb_keymap* keymap, xkb_keycode_t code, void* data) {
    struct key_search* search = data;
    if (search->found)
        return;
    const xkb_keysym_t* syms;
    // Only the first layout and its unshifted level are searched. So `a` is found but `A` is not;
    // a test types it with `keydown Shift_L`, `key a` and `keyup Shift_L`.
    const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
    for (int i = 0; i < count; ++i)
        if (syms[i] == search->sym)
            search->found = code;
}

// The evdev code of the key that gives this keysym unshifted, or -1.
static int key_code(struct server* server, const char* name) {
    const xkb_keysym_t sym = xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS);
    if (sym == XKB_KEY_NoSymbol)
        return -1;
    struct key_search search = {server->keyboard->keyboard->keymap, sym, 0};
    xkb_keymap_key_for_each(search.keymap, find_key, &search);
    // xkb key codes are evdev codes plus 8: the key for `a` on a US layout is 38 in the keymap and
    // 30 here, as wl_keyboard sends it.
    return search.found ? (int)search.found - 8 : -1;
}

// Feeds a key through the wlroots keyboard as a device would. With update_state set, the keyboard
// updates its held keys and modifiers, then its signals run keyboard_key and, when the modifiers
// changed, keyboard_modifiers.
static void send_key(struct server* server, int code, bool pressed) {
    struct wlr_event_keyboard_key event = {
        .time_msec = now_msec(),
        .keycode = (uint32_t)code,
        .update_state = true,
        .state = pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED,
    };
    wlr_keyboard_notify_key(server->keyboard->keyboard, &event);
}

// --- Pointer ------------------------------------------------------------------

static void pointer_move(struct server* server, double lx, double ly) {
    server->pointer_x = lx;
    server->pointer_y = ly;
    const uint32_t time = now_msec();
    if (server->buttons_down > 0 && server->pointer_surface) {
        // A held button keeps the pointer on the surface it was pressed on.
        wlr_seat_pointer_notify_motion(server->seat, time, lx - server->pointer_origin_x,
                                       ly - server->pointer_origin_y);
        wlr_seat_pointer_notify_frame(server->seat);
        return;
    }
    // Stays 0, 0 when no surface is under the pointer.
    double ox = 0, oy = 0;
    struct wlr_surface* surface = surface_at(server, lx, ly, &ox, &oy);
    if (!surface) {
        wlr_seat_pointer_notify_clear_focus(server->seat);
        server->pointer_surface = NULL;
    } else if (surface != server->seat->pointer_state.focused_surface) {
        // An enter event carries the position itself, so no motion is sent along with it.
        wlr_seat_pointer_notify_enter(server->seat, surface, lx - ox, ly - oy);
        server->pointer_surface = surface;
    } else {
        wlr_seat_pointer_notify_motion(server->seat, time, lx - ox, ly - oy);
    }
    // Kept for a drag: once a button is held, motions are measured from here even outside the
    // surface.
    server->pointer_origin_x = ox;
    server->pointer_origin_y = oy;
    wlr_seat_pointer_notify_frame(server->seat);
}

// A missing name means the left button; an unknown one gives -1, which run_command reports as a
// usage error.
static int button_code(const char* name) {
    if (!name || strcmp(name, "left") == 0)
        return BTN_LEFT;
    if (strcmp(name, "right") == 0)
        return BTN_RIGHT;
    if (strcmp(name, "middle") == 0)
        return BTN_MIDDLE;
    return -1;
}

// Sends a press or release to the surface that has the pointer and keeps count of the held
// buttons. It does not look up the surface again; after a drag the next pointer_move does.
static void pointer_button(struct server* server, int code, bool pressed) {
    server->buttons_down += pressed ? 1 : -1;
    // A release without a press must not leave the count at -1, or the next press would only bring
    // it to 0 and the drag would not hold its surface.
    if (server->buttons_down < 0)
        server->buttons_down = 0;
    wlr_seat_pointer_notify_button(server->seat, now_msec(), (uint32_t)code,
                                   pressed ? WLR_BUTTON_PRESSED : WLR_BUTTON_RELEASED);
    wlr_seat_pointer_notify_frame(server->seat);
}

// --- Commands -----------------------------------------------------------------

static bool read_number(const char* word, double* value) {
    if (!word)
        return false;
    char* end;
    // strtod sets errno on overflow but does not clear it, so an older error would otherwise be
    // taken for this one.
    errno = 0;
    *value = strtod(word, &end);
    // The whole word has to be a number: "12px" stops at the p and fails. The range also turns
    // away infinities, and NaN, for which both comparisons are false.
    return errno == 0 && end != word && *end == '\0' && *value >= -100000 && *value <= 100000;
}

static bool read_id(const char* word, int32_t* id) {
    double value;
    // The order counts: read_number has limited the value to 100000 either way, so the cast to
    // int32_t cannot overflow. Comparing with the cast turns away fractions such as 1.5.
    if (!read_number(word, &value) || value != (int32_t)value || value < 0)
        return false;
    *id = (int32_t)value;
    return true;
}

// Reports a finger as the touch device would, with the position as a share of the output: 320, 256
// becomes 0.25, 0.25.
static void emit_touch_down(struct server* server, int32_t id, double x, double y) {
    struct wlr_event_touch_down event = {server->touch, now_msec(), id, x / OutputWidth,
                                         y / OutputHeight};
    // The handlers run before wl_signal_emit returns, so the event can live on the stack.
    wl_signal_emit(&server->touch->touch->events.down, &event);
}

static void emit_touch_motion(struct server* server, int32_t id, double x, double y) {
    struct wlr_event_touch_motion event = {server->touch, now_msec(), id, x / OutputWidth,
                                           y / OutputHeight};
    wl_signal_emit(&server->touch->touch->events.motion, &event);
}

static void emit_touch_frame(struct server* server) {
    wl_signal_emit(&server->touch->touch->events.frame, NULL);
}

// Blocks the whole compositor for the time given: 50000 becomes 0 s and 50000000 ns. When a signal
// interrupts the sleep, nanosleep has written the time left into `pause`, and the loop sleeps for
// just that.
static void sleep_microseconds(long microseconds) {
    struct timespec pause = {microseconds / 1000000, (microseconds % 1000000) * 1000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// The large limit is for touchpath, which takes three words and then two a point: 2046 points make
// 4095 words.
#define MaxWords 4096

// Runs one line and answers it. Each failure returns through reply() with its "error" line and so
// never reaches the "ok" at the end. The line is cut up in place and the words point into it, so
// it has to stay unchanged until the command is done.
static void run_command(struct server* server, char* line) {
    char* words[MaxWords];
    int count = 0;
    for (char* word = strtok(line, " \t"); word && count < MaxWords; word = strtok(NULL, " \t"))
        words[count++] = word;
    if (count == 0)
        return reply("error empty command");
    const char* command = words[0];
    int32_t id;
    double x, y;

    if (strcmp(command, "down") == 0 || strcmp(command, "motion") == 0) {
        if (count != 4 || !read_id(words[1], &id) || !read_number(words[2], &x) ||
            !read_number(words[3], &y))
            return reply("error usage: %s ID X Y", command);
        // Only `down` and `motion` get here, so the first letter tells them apart; the other
        // paired commands below do the same.
        if (command[0] == 'd')
            emit_touch_down(server, id, x, y);
        else
            emit_touch_motion(server, id, x, y);
    } else if (strcmp(command, "up") == 0 || strcmp(command, "cancel") == 0) {
        if (count != 2 || !read_id(words[1], &id))
            return reply("error usage: %s ID", command);
        if (command[0] == 'u') {
            struct wlr_event_touch_up event = {server->touch, now_msec(), id};
            wl_signal_emit(&server->touch->touch->events.up, &event);
        } else {
            struct wlr_event_touch_cancel event = {server->touch, now_msec(), id};
            wl_signal_emit(&server->touch->touch->events.cancel, &event);
        }
    } else if (strcmp(command, "frame") == 0) {
        emit_touch_frame(server);
    } else if (strcmp(command, "touchpath") == 0) {
        double pause;
        // After the three leading words the rest has to be pairs: `touchpath 1 0 10 10` has five
        // words and one point.
        if (count < 5 || (count - 3) % 2 != 0 || !read_id(words[1], &id) ||
            !read_number(words[2], &pause) || pause < 0 || pause > 1000000)
            return reply("error usage: touchpath ID MICROSECONDS X Y ...");
        // All points are checked before the first is sent, so a mistake in the last one does not
        // leave the finger halfway along the path.
        for (int i = 3; i < count; i += 2)
            if (!read_number(words[i], &x) || !read_number(words[i + 1], &y))
                return reply("error touchpath: %s %s is no point", words[i], words[i + 1]);
        for (int i = 3; i < count; i += 2) {
            read_number(words[i], &x);
            read_number(words[i + 1], &y);
            emit_touch_motion(server, id, x, y);
            emit_touch_frame(server);
            if (pause > 0) {
                // The event loop does not run during this command, so nothing else would send the
                // queued events. Without the flush the motions would all arrive together at the
                // end, whatever the pause.
                wl_display_flush_clients(server->display);
                sleep_microseconds((long)pause);
            }
        }
    } else if (strcmp(command, "move") == 0 || strcmp(command, "click") == 0) {
        if (count != 3 || !read_number(words[1], &x) || !read_number(words[2], &y))
            return reply("error usage: %s X Y", command);
        pointer_move(server, x, y);
        if (command[0] == 'c') {
            pointer_button(server, BTN_LEFT, true);
            pointer_button(server, BTN_LEFT, false);
        }
    } else if (strcmp(command, "press") == 0 || strcmp(command, "release") == 0) {
        const int code = button_code(count > 1 ? words[1] : NULL);
        if (count > 2 || code < 0)
            return reply("error usage: %s [left|right|middle]", command);
        pointer_button(server, code, command[0] == 'p');
    } else if (strcmp(command, "key") == 0 || strcmp(command, "keydown") == 0 ||
               strcmp(command, "keyup") == 0) {
        if (count < 2)
            return reply("error usage: %s SYM ...", command);
        // All names are checked first, so an unknown one does not leave earlier keys typed or
        // held.
        for (int i = 1; i < count; ++i)
            if (key_code(server, words[i]) < 0)
                return reply("error no key gives %s", words[i]);
        // `key` presses and releases each symbol in turn, `keydown` only presses and `keyup` only
        // releases, so modifiers can be held over several commands.
        for (int i = 1; i < count; ++i) {
            const int code = key_code(server, words[i]);
            if (strcmp(command, "keyup") != 0)
                send_key(server, code, true);
            if (strcmp(command, "keydown") != 0)
                send_key(server, code, false);
        }
    } else if (strcmp(command, "list") == 0) {
        struct view* view;
        wl_list_for_each(view, &server->views, link) {
            if (!view->mapped)
                continue;
            int width, height;
            // For xdg the size is that of the geometry, without shadows, to match x and y, which
            // are also the content's.
            if (view->shell == SHELL_XDG) {
                struct wlr_box geometry;
                wlr_xdg_surface_get_geometry(view->xdg, &geometry);
                width = geometry.width;
                height = geometry.height;
            } else {
                width = view->xsurface->width;
                height = view->xsurface->height;
            }
            // Tabs part the fields because a title may contain spaces; it comes last.
            printf("%d\t%s\t%d\t%d\t%d\t%d\t%s\n", view->id,
                   view->shell == SHELL_XDG ? "xdg" : "x11", view->x, view->y, width, height,
                   view_title(view));
        }
    } else if (strcmp(command, "focus") == 0) {
        if (count != 2 || !read_id(words[1], &id))
            return reply("error usage: focus ID");
        struct view* view;
        bool found = false;
        wl_list_for_each(view, &server->views, link) {
            if (view->id == id && view->mapped) {
                found = true;
                break;
            }
        }
        // `found` is needed because after a full walk `view` does not point at a real view.
        if (!found)
            return reply("error no window %d", id);
        focus_view(view);
    } else if (strcmp(command, "quit") == 0) {
        // Only asks the loop to stop; the command is still answered with "ok", and main cleans up
        // once wl_display_run returns.
        wl_display_terminate(server->display);
    } else {
        return reply("error unknown command %s", command);
    }
    // Sends the events off before the answer, so they are on their way to the clients when the
    // test reads "ok".
    wl_display_flush_clients(server->display);
    reply("ok");
}

// The event loop calls this as an ordinary callback, not inside a signal handler, so it may call
// into libwayland.
static int end_on_signal(int signal, void* data) {
    (void)signal;
    wl_display_terminate(((struct server*)data)->display);
    return 0;
}

// Called when standard input has data. It appends one read to the buffer, runs each complete line
// and keeps the rest for the next call.
static int read_commands(int fd, uint32_t mask, void* data) {
    struct server* server = data;
    // The other end is gone, so the compositor ends too and does not outlive its test.
    if (mask & (WL_EVENT_HANGUP | WL_EVENT_ERROR)) {
        wl_display_terminate(server->display);
        return 0;
    }
    const ssize_t got =
        read(fd, server->input + server->input_length, sizeof server->input - server->input_length);
    if (got <= 0) {
        // Zero bytes mean the end of the input. An interrupted or empty read is no error; the loop
        // calls again when there is data.
        if (got == 0 || (errno != EINTR && errno != EAGAIN))
            wl_display_terminate(server->display);
        return 0;
    }
    server->input_length += (size_t)got;
    char* start = server->input;
    char* end;
    // One read may bring several commands or part of one. After "frame\nup 1\nmo" two commands run
    // and "mo" stays in the buffer.
    while ((end = memchr(start, '\n', server->input_length - (size_t)(start - server->input)))) {
        *end = '\0';
        run_command(server, start);
        start = end + 1;
    }
    const size_t rest = server->input_length - (size_t)(start - server->input);
    // With a full buffer the next read would ask for zero bytes, get 0 and be taken for the end of
    // the input.
    if (rest == sizeof server->input) { // a line longer than the buffer
        reply("error line too long");
        server->input_length = 0;
        return 0;
    }
    // memmove, because the rest may overlap the place it is moved to.
    memmove(server->input, start, rest);
    server->input_length = rest;
    return 0;
}

int main(void) {
    wlr_log_init(WLR_ERROR, NULL);
    struct server server = {0};
    wl_list_init(&server.views);
    server.next_id = 1;

    server.display = wl_display_create();
    server.backend = wlr_headless_backend_create(server.display);
    if (!server.backend) {
        fprintf(stderr, "touchcompositor: no headless backend\n");
        return 1;
    }
    server.renderer = wlr_renderer_autocreate(server.backend);
    if (!server.renderer) {
        fprintf(stderr, "touchcompositor: no renderer\n");
        return 1;
    }
    // Offers clients the buffer types the renderer can read, shared memory among them.
    wlr_renderer_init_wl_display(server.renderer, server.display);
    server.allocator = wlr_allocator_autocreate(server.backend, server.renderer);
    struct wlr_compositor* compositor = wlr_compositor_create(server.display, server.renderer);
    // Gives clients the clipboard and drag and drop.
    wlr_data_device_manager_create(server.display);

    server.layout = wlr_output_layout_create();
    server.new_output.notify = new_output;
    // Listened to before the backend starts, as the output added below is announced then.
    wl_signal_add(&server.backend->events.new_output, &server.new_output);
    server.scene = wlr_scene_create();
    // Attached before any output joins the layout, so that each gets its scene output.
    wlr_scene_attach_output_layout(server.scene, server.layout);
    wlr_xdg_output_manager_v1_create(server.display, server.layout);
    wlr_screencopy_manager_v1_create(server.display);

    struct wlr_xdg_shell* xdg_shell = wlr_xdg_shell_create(server.display);
    server.new_xdg_surface.notify = new_xdg_surface;
    wl_signal_add(&xdg_shell->events.new_surface, &server.new_xdg_surface);

    server.seat = wlr_seat_create(server.display, "seat0");
    // Clients ask the seat for a touch, pointer or keyboard object only if it announces one, so
    // all three are declared here.
    wlr_seat_set_capabilities(server.seat, WL_SEAT_CAPABILITY_POINTER |
                                               WL_SEAT_CAPABILITY_KEYBOARD |
                                               WL_SEAT_CAPABILITY_TOUCH);

    // The touch and keyboard devices exist so that commands can pass through wlroots' own signals.
    // Pointer commands go straight to the seat.
    server.touch = wlr_headless_add_input_device(server.backend, WLR_INPUT_DEVICE_TOUCH);
    server.pointer = wlr_headless_add_input_device(server.backend, WLR_INPUT_DEVICE_POINTER);
    server.keyboard = wlr_headless_add_input_device(server.backend, WLR_INPUT_DEVICE_KEYBOARD);
    if (!server.touch || !server.pointer || !server.keyboard) {
        fprintf(stderr, "touchcompositor: the headless backend gave no input devices\n");
        return 1;
    }
    server.touch_down.notify = touch_down;
    wl_signal_add(&server.touch->touch->events.down, &server.touch_down);
    server.touch_motion.notify = touch_motion;
    wl_signal_add(&server.touch->touch->events.motion, &server.touch_motion);
    server.touch_up.notify = touch_up;
    wl_signal_add(&server.touch->touch->events.up, &server.touch_up);
    server.touch_cancel.notify = touch_cancel;
    wl_signal_add(&server.touch->touch->events.cancel, &server.touch_cancel);
    server.touch_frame.notify = touch_frame;
    wl_signal_add(&server.touch->touch->events.frame, &server.touch_frame);

    struct xkb_context* xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // Empty rules let xkbcommon pick its defaults, which its environment variables can change. The
    // symbols that `key` can find depend on that layout.
    struct xkb_rule_names rules = {0};
    struct xkb_keymap* keymap = xkb_keymap_new_from_names(xkb, &rules, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        fprintf(stderr, "touchcompositor: no keymap\n");
        return 1;
    }
    wlr_keyboard_set_keymap(server.keyboard->keyboard, keymap);
    // The keyboard holds a reference of its own, so this one can be dropped.
    xkb_keymap_unref(keymap);
    xkb_context_unref(xkb);
    server.key.notify = keyboard_key;
    wl_signal_add(&server.keyboard->keyboard->events.key, &server.key);
    server.modifiers.notify = keyboard_modifiers;
    wl_signal_add(&server.keyboard->keyboard->events.modifiers, &server.modifiers);
    // Set before any window is mapped, so that focus_view finds a keyboard to enter with.
    wlr_seat_set_keyboard(server.seat, server.keyboard);

    wlr_headless_add_output(server.backend, OutputWidth, OutputHeight);

    server.socket = wl_display_add_socket_auto(server.display);
    if (!server.socket) {
        fprintf(stderr, "touchcompositor: no Wayland socket\n");
        return 1;
    }
    if (!wlr_backend_start(server.backend)) {
        fprintf(stderr, "touchcompositor: the backend did not start\n");
        return 1;
    }

    // `false` means not lazy: Xwayland starts now and not when the first X client connects. The
    // "ready" line waits for it, so a lazy start would keep a test waiting.
    server.xwayland = wlr_xwayland_create(server.display, compositor, false);
    if (!server.xwayland) {
        fprintf(stderr, "touchcompositor: Xwayland did not start\n");
        return 1;
    }
    // The ready signal comes through the event loop, which is not running yet, so adding the
    // listener after the creation is in time.
    server.xwayland_ready_l.notify = xwayland_ready;
    wl_signal_add(&server.xwayland->events.ready, &server.xwayland_ready_l);
    server.new_xwayland_surface.notify = new_xwayland_surface;
    wl_signal_add(&server.xwayland->events.new_surface, &server.new_xwayland_surface);

    wl_event_loop_add_fd(wl_display_get_event_loop(server.display), STDIN_FILENO, WL_EVENT_READABLE,
                         read_commands, &server);

    // Ended by a signal, it ends its Xwayland and removes the sockets.
    struct wl_event_loop* loop = wl_display_get_event_loop(server.display);
    wl_event_loop_add_signal(loop, SIGTERM, end_on_signal, &server);
    wl_event_loop_add_signal(loop, SIGINT, end_on_signal, &server);

    wl_display_run(server.display);

    // Xwayland goes first, while the display it is a client of still exists; then the other
    // clients, and the display last.
    wlr_xwayland_destroy(server.xwayland);
    wl_display_destroy_clients(server.display);
    wl_display_destroy(server.display);
    return 0;
}
