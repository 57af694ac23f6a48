#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A test run meant for another locale (PELGOR_EXPECT_LOCALE, set by the test
// registration together with LC_ALL) must really run in it: the application
// object has taken the locale from the environment by now, so a locale that
// is not installed shows here as the C locale.
inline bool expectedLocaleIsActive() {
    const char* expected = std::getenv("PELGOR_EXPECT_LOCALE");
    if (expected == nullptr || *expected == '\0')
        return true;
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    const char* point = std::localeconv()->decimal_point;
    if (numeric != nullptr && std::strcmp(numeric, expected) == 0 && std::strcmp(point, ",") == 0)
        return true;
    std::fprintf(stderr, "the locale %s is not in effect (LC_NUMERIC is %s, point '%s')\n",
                 expected, numeric ? numeric : "?", point);
    return false;
}
