#pragma once

#include <QString>

#include <functional>
#include <string>

namespace pelgor {

// The windowing platform the game asks Qt for when nobody else chose one.
//
// On a Wayland session the game opens a native Wayland window when Qt's Wayland
// platform is installed, and falls back to X11 (XWayland, $DISPLAY set) when
// the compositor cannot be reached; without the Wayland platform it takes
// XWayland. Qt's usual overrides still win: a platform in QT_QPA_PLATFORM or
// given by -platform on the command line.
//
// Returns the platform list for QT_QPA_PLATFORM ("wayland;xcb", "wayland",
// "xcb") or null to leave the choice to Qt. `environment` gives a variable's
// value or null when it is not set; `waylandInstalled` says whether Qt's
// Wayland platform is installed.
const char* preferredPlatform(const std::function<const char*(const char*)>& environment, int argc,
                              const char* const* argv, bool waylandInstalled);

// Whether the environment is a Wayland session's: WAYLAND_DISPLAY set, or
// XDG_SESSION_TYPE "wayland".
bool waylandSession(const std::function<const char*(const char*)>& environment);

// Whether Qt's platform plugin of this name ("xcb", "wayland") is where Qt
// looks for platforms (its plugin folder and the folders in QT_PLUGIN_PATH).
bool platformInstalled(const QString& name);

// Applies preferredPlatform to this process (through QT_QPA_PLATFORM); call it
// before the application object is made.
void choosePlatform(int argc, const char* const* argv);

// Guards the making of the application object: when no platform can start
// (no display at all, or a platform that cannot reach its display), Qt would
// abort with a page of advice about reinstalling. Instead the game prints one
// line that says so and how to start it, and ends with status 1. Qt's messages
// meanwhile are held back and given out once the platform has started, but for
// those about a platform that could not start when a later one in the list did.
class PlatformStartGuard {
  public:
    PlatformStartGuard(int argc, const char* const* argv);
    // The platform `platform` (Qt's name for it) has started: gives out the
    // messages held back; from here on Qt's messages go out as usual.
    void started(const QString& platform);
    // As started(), with every message held back.
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
};

// The line printed when no platform could start: `platform` is what was asked
// of Qt (a QT_QPA_PLATFORM list, or empty for Qt's default), `installed` whether
// its plugin is installed.
std::string noDisplayLine(const std::string& platform, bool installed);

// Gives back to the system the heap's pages that hold only freed memory. The C
// library otherwise keeps every free page that lies below memory still in use,
// and start-up frees about a megabyte so (the font list's reading, the
// pictures' decoding, the window icon's sizes) under what the game keeps.
void releaseFreedHeap();

} // namespace pelgor
