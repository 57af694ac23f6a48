/*
 * Compares text with a shape of the same length, position by position. In a shape, # takes a
 * digit, % a lower-case hexadecimal digit, ? an ASCII letter or digit, and any other character
 * only itself. Both hasShape overloads, for UTF-16 and for bytes, rest on fits().
 */
#include "base/nameshape.h"

#include <algorithm>

namespace pelgor {

namespace {

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool fits(char16_t c, char16_t wanted) {
    switch (wanted) {
    case u'#':
        return isDigit(c);
    case u'%':
        return isDigit(c) || (c >= u'a' && c <= u'f');
    case u'?':
        return isDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    default:
        return c == wanted;
    }
}

} // namespace

// The shape "##-%" takes "12-a" but neither "12-A" nor "12-ab".
bool hasShape(QStringView text, QStringView shape) {
    if (text.size() != shape.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!fits(text[i].unicode(), shape[i].unicode()))
            return false;
    return true;
}

bool hasShape(QByteArrayView text, std::string_view shape) {
    if (size_t(text.size()) != shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i)
        // A byte beyond ASCII is no digit or letter, and no character of a shape.
        if (!fits(static_cast<unsigned char>(text[qsizetype(i)]),
                  static_cast<unsigned char>(shape[i])))
            return false;
    return true;
}

bool isAsciiNumber(QStringView text) {
    // Empty text is refused first, because all_of is true for an empty range.
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return isDigit(c.unicode()); });
}

} // namespace pelgor
