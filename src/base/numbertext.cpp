#include "base/numbertext.h"

#include <charconv>
#include <cmath>

namespace pelgor {

// std::to_chars never looks at the locale: '.' is the point whatever LANG,
// LC_ALL or LC_NUMERIC say, so the data file, the table and the read-outs come
// out the same on every desktop.

QString generalForm(double value, int digits) {
    if (value == 0.0 || !std::isfinite(value))
        return QStringLiteral("0");
    char buffer[64];
    // The general form already switches to the exponent form and drops trailing zeros.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer).toUpper();
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text;
}

QString numberText(double value, int digits) {
    const QString text = generalForm(value, digits);
    return text.startsWith(u'-') ? text : u' ' + text;
}

QString timeText(double seconds) {
    char buffer[400]; // room for the integer digits of any double
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 3);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace pelgor
