#include "sound/sdllibrary.h"

#include <dlfcn.h>

namespace pelgor::sdl {

#define PELGOR_SDL_DEFINE(name) decltype(&::name) name = nullptr;
PELGOR_SDL_FUNCTIONS(PELGOR_SDL_DEFINE)
#undef PELGOR_SDL_DEFINE

bool load() {
    static bool loaded = false;
    if (loaded)
        return true;
    // SDL2 comes with SDL2_mixer; the handle finds the functions of both.
    void* mixer = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (mixer == nullptr)
        return false;
    bool all = true;
#define PELGOR_SDL_FIND(name)                                                                      \
    name = reinterpret_cast<decltype(&::name)>(dlsym(mixer, #name));                               \
    all = all && name != nullptr;
    PELGOR_SDL_FUNCTIONS(PELGOR_SDL_FIND)
#undef PELGOR_SDL_FIND
    loaded = all;
    return all;
}

} // namespace pelgor::sdl
