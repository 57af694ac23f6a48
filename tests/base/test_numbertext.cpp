/*
 * Tables of values and expected texts check the short general form of a number, its signed variant
 * and the three-decimal form of seconds, row by row.
 */
#include "base/numbertext.h"

#include <gtest/gtest.h>

#include <clocale>

namespace pelgor {
namespace {

// The texts are the same in every locale: '.' is the point whatever LANG,
// LC_ALL or LC_NUMERIC say (this test also runs in a comma-decimal locale).
TEST(NumberText, GeneralFormAndNumberText) {
    // The number column is the general column with a place kept for the sign: a blank for zero and
    // above, the minus itself below zero. So 0.5 gives ".5" and " .5", while -0.25 gives "-.25" in
    // both.
    const struct {
        double value;
        int digits;
        const char* general;
        const char* number;
    } rows[] = {
        {7, DoubleDigits, "7", " 7"},
        {-3, DoubleDigits, "-3", "-3"},
        {0, DoubleDigits, "0", " 0"},
        {2.5, DoubleDigits, "2.5", " 2.5"},
        {0.5, DoubleDigits, ".5", " .5"},
        {-0.25, DoubleDigits, "-.25", "-.25"},
        {12.34375, SingleDigits, "12.34375", " 12.34375"},
        {26.01312f, SingleDigits, "26.01312", " 26.01312"},
        {30.5, SingleDigits, "30.5", " 30.5"},
        {9999, SingleDigits, "9999", " 9999"},
        {1e30, DoubleDigits, "1E+30", " 1E+30"},
        {1.5e-7, DoubleDigits, "1.5E-07", " 1.5E-07"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.general);
        EXPECT_EQ(generalForm(row.value, row.digits), QLatin1String(row.general));
        EXPECT_EQ(numberText(row.value, row.digits), QLatin1String(row.number));
    }
}

TEST(NumberText, TimePattern) {
    // Three decimals are kept whatever the value, rounded and with a leading zero: 12.3456 becomes
    // 12.346 and 0.5 becomes 0.500, where the general form has .5.
    const struct {
        double seconds;
        const char* text;
    } rows[] = {
        {0, "0.000"},           {60, "60.000"},    {12.3456, "12.346"}, {0.5, "0.500"},
        {26.0131206, "26.013"}, {-1.25, "-1.250"}, {9999, "9999.000"},  {12345.6789, "12345.679"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(timeText(row.seconds), QLatin1String(row.text));
    }
}

} // namespace
} // namespace pelgor
