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

} // namespace pelgor::fixtures
