#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <string_view>

namespace pelgor {

// Whether `text` has the shape `shape`: as long, with an ASCII digit where
// `shape` has '#', a small hexadecimal digit (0-9, a-f) where it has '%', an
// ASCII letter or digit where it has '?', and `shape`'s own character
// elsewhere. The program's names, dates and times are checked this way, one
// character at a time, rather than by a regular expression.
bool hasShape(QStringView text, QStringView shape);
bool hasShape(QByteArrayView text, std::string_view shape);

// Whether `text` is one or more ASCII digits.
bool isAsciiNumber(QStringView text);

} // namespace pelgor
