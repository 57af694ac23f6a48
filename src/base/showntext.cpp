/*
 * Filters text by UTF-16 unit; each dropped control is a single unit, so surrogate pairs stay
 * whole.
 */
#include "base/showntext.h"

namespace pelgor {

bool isBidiControl(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069) || u == 0x200e ||
           u == 0x200f || u == 0x061c;
}

QString shownText(QStringView text) {
    QString shown;
    // Filtering can only shorten the text, so this one allocation is enough.
    shown.reserve(text.size());
    for (QChar c : text)
        if (!isBidiControl(c))
            shown.append(c);
    return shown;
}

} // namespace pelgor
