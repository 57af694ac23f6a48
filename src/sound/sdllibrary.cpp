/*
 * Defines a pointer for each function in the header's two lists and fills them by name at run
 * time, `load` returning true once both libraries are open and each name is found.
 */
#include "sound/sdllibrary.h"

#include <dlfcn.h>

namespace pelgor::sdl {

// decltype takes the type from the library's own header without evaluating the name, so nothing
// here needs linking to the library.
#define PELGOR_SDL_DEFINE(name) decltype(&::name) name = nullptr;
PELGOR_SDL_FUNCTIONS(PELGOR_SDL_DEFINE)
PELGOR_VORBISFILE_FUNCTIONS(PELGOR_SDL_DEFINE)
#undef PELGOR_SDL_DEFINE

bool load() {
    // Success is remembered and failure is not, so a call after a failed one tries again.
    static bool loaded = false;
    if (loaded)
        return true;
    void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    void* vorbisfile = dlopen("libvorbisfile.so.3", RTLD_NOW | RTLD_LOCAL);
    if (sdl == nullptr || vorbisfile == nullptr) {
        // Neither is of use without the other.
        if (sdl != nullptr)
            dlclose(sdl);
        if (vorbisfile != nullptr)
            dlclose(vorbisfile);
        return false;
    }
    bool all = true;
// For SDL_free this looks up "SDL_free" in `sdl`; one miss leaves `all` false to the end.
#define PELGOR_SDL_FIND_IN(library, name)                                                          \
    name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                             \
    all = all && name != nullptr;
#define PELGOR_SDL_FIND(name) PELGOR_SDL_FIND_IN(sdl, name)
#define PELGOR_VORBISFILE_FIND(name) PELGOR_SDL_FIND_IN(vorbisfile, name)
    PELGOR_SDL_FUNCTIONS(PELGOR_SDL_FIND)
    PELGOR_VORBISFILE_FUNCTIONS(PELGOR_VORBISFILE_FIND)
#undef PELGOR_VORBISFILE_FIND
#undef PELGOR_SDL_FIND
#undef PELGOR_SDL_FIND_IN
    if (!all) {
        dlclose(sdl);
        dlclose(vorbisfile);
    }
    loaded = all;
    return all;
}

} // namespace pelgor::sdl
