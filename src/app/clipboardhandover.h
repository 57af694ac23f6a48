#pragma once

#include <QByteArray>
#include <QString>

namespace pelgor {

// Hands the clipboard's text to the desktop's clipboard manager before the
// program ends, the freedesktop way: the text is offered on the CLIPBOARD
// selection and the manager (the owner of CLIPBOARD_MANAGER) is asked to
// SAVE_TARGETS, which makes it copy the text and keep it after we are gone.
// The request names no list of targets (its property is absent from our
// window), so the manager asks which targets we offer and saves them all.
// Nothing happens without a manager. Waits at most `timeoutMs` for it.
//
// It runs on an X connection of its own to `display` (empty: $DISPLAY), so no
// event of the program's runs meanwhile. Returns whether the manager confirmed.
bool handOverClipboard(const QByteArray& display, const QString& text, int timeoutMs = 2000);

// The same for the program's own clipboard text, on the display Qt uses, when
// the program owns the clipboard; nothing on other platforms.
void handOverOwnClipboard();

} // namespace pelgor
