// Prints the window that owns the X selection named by its argument (0x0: none)
// on $DISPLAY, so that a test can wait for a clipboard manager to take over.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SELECTION\n", argv[0]);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "selection owner: no display\n");
        return 1;
    }
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(argv[1])), argv[1]), nullptr);
    xcb_get_selection_owner_reply_t* owner =
        atom ? xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr)
             : nullptr;
    if (owner == nullptr) {
        std::fprintf(stderr, "selection owner: no answer\n");
        return 1;
    }
    std::printf("0x%x\n", static_cast<unsigned>(owner->owner));
    std::free(owner);
    std::free(atom);
    xcb_disconnect(c);
    return 0;
}
