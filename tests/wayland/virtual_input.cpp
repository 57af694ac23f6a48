// A virtual pointer and a virtual keyboard on a Wayland compositor's seat, for
// tests that drive programs under a compositor that has no input devices of
// its own (sway's headless backend). The two devices give the seat its pointer
// and keyboard; they last until this program ends.
//
// Usage: test_wayland_input WIDTH HEIGHT
// WIDTH and HEIGHT are the output layout's size in logical pixels, which the
// absolute pointer positions below are given in.
//
// Once both devices exist it prints "ready", then reads commands on standard
// input, one a line, and answers each with "ok" once the compositor has
// handled it (or "error: why"):
//   key NAME...             presses and releases each key in turn, named by
//                           its keysym (a, Return, F2, Escape); a character
//                           that needs Shift gets it
//   down NAME / up NAME     holds a key down or lets it go (Shift_L, Alt_L,
//                           Control_L to hold a modifier around other keys)
//   path MICROSECONDS X Y [X Y]...
//                           moves the pointer to each point in turn, the given
//                           time apart, timed from the first
// The keymap is the one xkbcommon compiles from its default names (or the
// XKB_DEFAULT_* variables).

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
    auto* globals = static_cast<Globals*>(data);
    const std::string iface = interface;
    if (iface == wl_seat_interface.name && globals->seat == nullptr) {
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (iface == zwlr_virtual_pointer_manager_v1_interface.name) {
        globals->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface,
                             std::min<uint32_t>(version, 1)));
    } else if (iface == zwp_virtual_keyboard_manager_v1_interface.name) {
        globals->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

void onGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

// Milliseconds of the monotonic clock, the time stamp input events carry.
uint32_t nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// The keyboard device with the keymap it was given and the modifier state the
// keys pressed so far make, which the compositor takes from us as it is.
class Keyboard {
  public:
    Keyboard(zwp_virtual_keyboard_v1* device, xkb_keymap* keymap)
        : device_(device), keymap_(keymap), state_(xkb_state_new(keymap)) {
        indexKeys();
    }

    // Sends the keymap as a sealed memory file the compositor maps.
    bool sendKeymap() {
        char* text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
        if (text == nullptr)
            return false;
        const size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
        std::free(text);
        if (written)
            zwp_virtual_keyboard_v1_keymap(device_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                           static_cast<uint32_t>(size));
        if (fd >= 0)
            close(fd);
        return written;
    }

    // The key and the shift level (0 or 1) that give this keysym.
    std::optional<std::pair<xkb_keycode_t, int>> find(const std::string& name) const {
        const xkb_keysym_t sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
        if (sym == XKB_KEY_NoSymbol)
            return std::nullopt;
        const auto it = keys_.find(sym);
        if (it == keys_.end())
            return std::nullopt;
        return it->second;
    }

    void press(xkb_keycode_t key, bool down) {
        zwp_virtual_keyboard_v1_key(device_, nowMs(), key - 8,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED
                                         : WL_KEYBOARD_KEY_STATE_RELEASED);
        xkb_state_update_key(state_, key, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        zwp_virtual_keyboard_v1_modifiers(
            device_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
            xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
            xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
            xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
    }

    // Presses and releases the key of a keysym, with Shift around it if the
    // keysym is on the shifted level.
    bool tap(const std::string& name) {
        const auto key = find(name);
        const auto shift = find("Shift_L");
        if (!key || (key->second == 1 && !shift))
            return false;
        if (key->second == 1)
            press(shift->first, true);
        press(key->first, true);
        press(key->first, false);
        if (key->second == 1)
            press(shift->first, false);
        return true;
    }

  private:
    // Every keysym on the first two levels of the first layout, the lowest
    // level first, so that a keysym found on both comes unshifted.
    void indexKeys() {
        for (int level = 0; level < 2; ++level) {
            for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap_);
                 key <= xkb_keymap_max_keycode(keymap_); ++key) {
                const xkb_keysym_t* syms = nullptr;
                const int count = xkb_keymap_key_get_syms_by_level(keymap_, key, 0, level, &syms);
                if (count == 1 && !keys_.contains(syms[0]))
                    keys_[syms[0]] = {key, level};
            }
        }
    }

    zwp_virtual_keyboard_v1* device_;
    xkb_keymap* keymap_;
    xkb_state* state_;
    std::map<xkb_keysym_t, std::pair<xkb_keycode_t, int>> keys_;
};

struct Session {
    wl_display* display;
    zwlr_virtual_pointer_v1* pointer;
    Keyboard* keyboard;
    uint32_t width;
    uint32_t height;
};

// Moves the pointer through the points, each `interval` after the one before:
// the deadlines are absolute, so a late wake-up does not delay the rest.
std::string path(Session& s, long intervalUs, const std::vector<std::pair<long, long>>& points) {
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    for (const auto& [x, y] : points) {
        if (x < 0 || y < 0 || x > static_cast<long>(s.width) || y > static_cast<long>(s.height))
            return "error: a point off the layout";
    }
    for (size_t i = 0; i < points.size(); ++i) {
        if (i > 0) {
            due.tv_nsec += intervalUs * 1000;
            due.tv_sec += due.tv_nsec / 1000000000;
            due.tv_nsec %= 1000000000;
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
            }
        }
        zwlr_virtual_pointer_v1_motion_absolute(
            s.pointer, nowMs(), static_cast<uint32_t>(points[i].first),
            static_cast<uint32_t>(points[i].second), s.width, s.height);
        zwlr_virtual_pointer_v1_frame(s.pointer);
        wl_display_flush(s.display);
    }
    return "ok";
}

std::string run(Session& s, const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    std::vector<std::string> args;
    for (std::string word; in >> word;)
        args.push_back(word);

    if (command == "key" && !args.empty()) {
        for (const auto& name : args) {
            if (!s.keyboard->tap(name))
                return "error: no key gives " + name;
        }
        return "ok";
    }
    if ((command == "down" || command == "up") && args.size() == 1) {
        const auto key = s.keyboard->find(args[0]);
        if (!key || key->second != 0)
            return "error: no unshifted key gives " + args[0];
        s.keyboard->press(key->first, command == "down");
        return "ok";
    }
    if (command == "path" && args.size() >= 3 && args.size() % 2 == 1) {
        std::vector<std::pair<long, long>> points;
        try {
            for (size_t i = 1; i < args.size(); i += 2)
                points.emplace_back(std::stol(args[i]), std::stol(args[i + 1]));
            return path(s, std::stol(args[0]), points);
        } catch (const std::exception&) {
            return "error: path takes whole numbers";
        }
    }
    return "error: unknown command: " + line;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::atol(argv[1]) <= 0 || std::atol(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: %s LAYOUT_WIDTH LAYOUT_HEIGHT\n", argv[0]);
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot connect to the Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (globals.seat == nullptr || globals.pointers == nullptr || globals.keyboards == nullptr) {
        std::fprintf(stderr,
                     "the compositor lacks a seat, virtual pointers or virtual keyboards\n");
        return 1;
    }

    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap =
        context ? xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS)
                : nullptr;
    if (keymap == nullptr) {
        std::fprintf(stderr, "cannot compile the default keymap\n");
        return 1;
    }
    Keyboard keyboard(
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.keyboards, globals.seat),
        keymap);
    if (!keyboard.sendKeymap()) {
        std::fprintf(stderr, "cannot pass the keymap on\n");
        return 1;
    }
    Session session{
        display,
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat),
        &keyboard, static_cast<uint32_t>(std::atol(argv[1])),
        static_cast<uint32_t>(std::atol(argv[2]))};
    if (wl_display_roundtrip(display) < 0) {
        std::fprintf(stderr, "the compositor refused the devices\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    // Commands from standard input; events the compositor sends meanwhile
    // (the seat's new capabilities) are read as they come, so none pile up.
    std::string pending;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wl_display_get_fd(display), POLLIN, 0}};
    for (;;) {
        wl_display_flush(display);
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (fds[1].revents & (POLLERR | POLLHUP)) {
            std::fprintf(stderr, "the compositor went away\n");
            return 1;
        }
        if ((fds[1].revents & POLLIN) && wl_display_dispatch(display) < 0)
            return 1;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[4096];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0)
                return 0;
            pending.append(buffer, static_cast<size_t>(got));
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                std::string answer = run(session, line);
                if (wl_display_roundtrip(display) < 0)
                    answer = "error: the compositor closed the connection";
                std::printf("%s\n", answer.c_str());
                std::fflush(stdout);
            }
        }
    }
}
