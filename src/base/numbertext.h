#pragma once

#include <QString>

namespace pelgor {

// Significant digits of the program's two number types.
inline constexpr int SingleDigits = 7;
inline constexpr int DoubleDigits = 15;

// A number in its general decimal form: as many digits as needed and no more
// (at most `digits` significant ones), '.' as the point, no 0 before the point
// of a value between -1 and 1, and the exponent form ("1E+30", "1.5E-07") for
// very large or very small values.
QString generalForm(double value, int digits = DoubleDigits);

// The number text of the read-outs and message texts: the general form with one
// leading space when the value is not negative ("-3" or " 7").
QString numberText(double value, int digits = DoubleDigits);

// The time pattern "###0.000": at least one integer digit, exactly three decimals.
QString timeText(double seconds);

} // namespace pelgor
