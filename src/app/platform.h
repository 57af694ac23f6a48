#pragma once

#include <functional>

namespace pelgor {

// The windowing platform the game asks Qt for when nobody else chose one.
//
// On a Wayland session that also offers X11 (XWayland, $DISPLAY set) the game
// prefers X11: there the main window keeps a connection of its own that sees
// every pointer motion (see PointerTap), where natively on Wayland only Qt's
// thinned-out motion events reach the race; and an X11 window can be put at its
// designed place on the screen. Qt's usual overrides still win: a platform in
// QT_QPA_PLATFORM or given by -platform on the command line.
//
// Returns the platform's name ("xcb") or null to leave the choice to Qt.
// `environment` gives a variable's value or null when it is not set.
const char* preferredPlatform(const std::function<const char*(const char*)>& environment, int argc,
                              const char* const* argv);

// Applies preferredPlatform to this process (through QT_QPA_PLATFORM); call it
// before the application object is made.
void choosePlatform(int argc, const char* const* argv);

// Gives back to the system the heap's pages that hold only freed memory. The C
// library otherwise keeps every free page that lies below memory still in use,
// and start-up frees about a megabyte so (the font list's reading, the
// pictures' decoding, the window icon's sizes) under what the game keeps.
void releaseFreedHeap();

} // namespace pelgor
