#pragma once

#include <functional>
#include <future>

class QObject;

namespace pelgor {

// The windows name their fonts as they are called on Windows ("Arial",
// "System", "MS Gothic", "MS PGothic", the last two also by their Japanese
// names); Linux has none of them. This maps each name to the fonts that stand in
// for it (Liberation Sans, DejaVu Sans, IPAGothic, IPAPGothic), once for the
// whole program. Call it before making a font of one of those names.
void substituteFonts();

// Reads the list of the system's fonts on a thread of its own, so that the
// first text a window measures or draws does not wait for it on the window's
// thread (it waits only for what is left), then calls `then` from the event
// loop of `context`'s thread. The application object must exist, and
// `context` must outlive the returned future, which is ready once the list
// has been read.
[[nodiscard]] std::future<void> loadFontListInBackground(QObject* context,
                                                         std::function<void()> then);

} // namespace pelgor
