#pragma once

namespace pelgor {

// Lowers the calling thread's priority to nice 10, below the window's thread,
// for background work that must not keep the window from a processor: the
// font list's reading, the music's rendering (whose renderer process inherits
// it).
void lowerThreadPriority();

} // namespace pelgor
