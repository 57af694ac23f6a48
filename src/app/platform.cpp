#include "app/platform.h"

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pelgor {

namespace {

bool set(const char* value) {
    return value && *value;
}

} // namespace

const char* preferredPlatform(const std::function<const char*(const char*)>& environment, int argc,
                              const char* const* argv) {
    if (set(environment("QT_QPA_PLATFORM")))
        return nullptr;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return nullptr;
    const char* session = environment("XDG_SESSION_TYPE");
    const bool wayland =
        set(environment("WAYLAND_DISPLAY")) || (session && std::strcmp(session, "wayland") == 0);
    if (wayland && set(environment("DISPLAY")))
        return "xcb";
    return nullptr;
}

void choosePlatform(int argc, const char* const* argv) {
    if (const char* platform = preferredPlatform(std::getenv, argc, argv))
        setenv("QT_QPA_PLATFORM", platform, 1);
}

void releaseFreedHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace pelgor
