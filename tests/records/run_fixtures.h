#pragma once

#include "records/run.h"

#include <array>

namespace pelgor::fixtures {

// A run from its reaction (the first metre's time) and, for each 10 m split, the
// seconds every metre of it took after the one before (the first split's first
// metre is the reaction instead). Steps in eighths of a second keep every time
// exact in a float, so the texts at three decimals have no rounding ties.
inline Run runOf(float reaction, const std::array<float, SplitCount>& steps) {
    Run run;
    run.date = QStringLiteral("2026-12-13");
    run.timeOfDay = QStringLiteral("20:30:00");
    float time = reaction;
    for (int metre = 1; metre <= RaceMetres; ++metre) {
        if (metre > 1)
            time += steps[(metre - 1) / SplitMetres];
        run.metreTimes.push_back(time);
    }
    run.result = time;
    return run;
}

// The best run: 0.25 s a metre after a 0.5 s reaction; splits of 2.75 s, then
// 2.5 s; totals 2.75, 5.25, ... 25.25.
inline Run bestRun() {
    return runOf(0.5f, {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f});
}

// The last run, slower over all (26.375 s) but ahead in some splits, and in
// splits 10-20, 40-50 and 80-90 faster than the best run's. Its top speed: 8 m/s
// (five metres of 0.125 s), first at metre 15.
inline Run lastRun() {
    return runOf(0.5f,
                 {0.375f, 0.125f, 0.25f, 0.375f, 0.125f, 0.25f, 0.25f, 0.375f, 0.125f, 0.375f});
}

// The split table of the last run against the best run: metres, split, total,
// difference to the best run.
inline constexpr const char* LastAgainstBest[SplitCount][4] = {
    {"0-10", "3.875", "3.875", "+1.125"},   {"10-20", "1.250", "5.125", "-0.125"},
    {"20-30", "2.500", "7.625", "-0.125"},  {"30-40", "3.750", "11.375", "+1.125"},
    {"40-50", "1.250", "12.625", "-0.125"}, {"50-60", "2.500", "15.125", "-0.125"},
    {"60-70", "2.500", "17.625", "-0.125"}, {"70-80", "3.750", "21.375", "+1.125"},
    {"80-90", "1.250", "22.625", "-0.125"}, {"90-100", "3.750", "26.375", "+1.125"},
};

// A run whose split 10-20 runs from `at10` to `at20` seconds: metres 1 to 9 a
// tenth of a second each, 10 to 19 counted at `at10`, then a quarter of a
// second a metre after `at20`.
inline Run runWithSecondSplit(float at10, float at20) {
    Run run;
    run.date = QStringLiteral("2026-12-13");
    run.timeOfDay = QStringLiteral("20:30:00");
    for (int metre = 1; metre <= RaceMetres; ++metre)
        run.metreTimes.push_back(metre < 10    ? 0.1f * float(metre)
                                 : metre < 20  ? at10
                                 : metre == 20 ? at20
                                               : at20 + 0.25f * float(metre - 20));
    run.result = run.metreTimes.back();
    return run;
}

// Splits 10-20 of a last and a best run around the three decimals' rounding,
// and how the last run's row reads and stands: its split and total, gold
// (faster than the best's split as both read), and the difference to the
// best run's total as both read.
struct RoundingPair {
    const char* name;
    float lastAt20, bestAt20; // both runs reach metre 10 at 1 s
    const char* split;
    const char* total;
    bool gold;
    int sign;
    const char* toBest;
};
inline constexpr RoundingPair RoundingPairs[] = {
    {"both splits read 0.012", 1.0121f, 1.0124f, "0.012", "1.012", false, 0, "0.000"},
    {"0.012 against 0.013", 1.0124f, 1.0126f, "0.012", "1.012", true, -1, "-0.001"},
    {"0.013 against 0.012", 1.0126f, 1.0124f, "0.013", "1.013", false, 1, "+0.001"},
    {"totals read the same, nearly a thousandth apart", 1.0014f, 1.0006f, "0.001", "1.001", false,
     0, "0.000"},
    {"an exact half rounds to the even digit", 1.0625f, 1.0624f, "0.062", "1.062", false, 0,
     "0.000"},
    {"the difference is that of the totals as read", 1.0114f, 1.0125f, "0.011", "1.011", true, -1,
     "-0.002"},
};

} // namespace pelgor::fixtures
