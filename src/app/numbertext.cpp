/*
 * Turns numbers into text: general notation limited to a number of significant digits, with or
 * without a sign column, and seconds with three decimals.
 */
#include "app/numbertext.h"

#include <cmath>
#include <cstdio>

namespace pelgor {

QString generalForm(double value, int digits) {
    if (value == 0.0 || !std::isfinite(value))
        return QStringLiteral("0");
    char buffer[64];
    // %G already switches to the exponent form and drops trailing zeros.
    std::snprintf(buffer, sizeof buffer, "%.*G", digits, value);
    // The zero before the point goes: 0.5 becomes ".5" and -0.25 becomes "-.25".
    QString text = QString::fromLatin1(buffer);
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text;
}

QString numberText(double value, int digits) {
    const QString text = generalForm(value, digits);
    // A space stands where the minus would, so 0.5 gives " .5".
    return text.startsWith(u'-') ? text : u' ' + text;
}

QString timeText(double seconds) {
    return QString::asprintf("%.3f", seconds);
}

} // namespace pelgor
