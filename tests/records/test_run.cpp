#include "records/run.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace pelgor {
namespace {

// A run from its reaction and the time of each 10 m split, each split's metres
// evenly spread over it.
Run runOf(float reaction, const std::array<float, SplitCount>& splits) {
    pelgor::Run run{"2026-12-13", "10:00:00", 0, {}};
    float start = 0;
    for (int k = 0; k < SplitCount; ++k) {
        for (int m = 1; m <= SplitMetres; ++m) {
            // The first metre of the race comes after the reaction.
            const float firstMetre = k == 0 ? reaction : splits[k] / SplitMetres;
            const float rest = (splits[k] - firstMetre) / (SplitMetres - 1);
            run.metreTimes.push_back(start + firstMetre + float(m - 1) * rest);
        }
        start += splits[k];
    }
    run.result = run.metreTimes.back();
    return run;
}

const Run best = runOf(0.5f, {2, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 2});
// Behind after a slow start, ahead from 50 m, and faster than the best in the
// last split.
const Run last = runOf(0.75f, {2.5f, 1.5f, 1.25f, 1.25f, 1.25f, 1.5f, 1.75f, 1.5f, 1.5f, 1.75f});

TEST(RunFigures, SplitsTotalsAndDifferencesToTheBestRun) {
    const RunFigures f = runFigures(last, &best);
    const struct {
        int toMetre;
        float time, total, delta;
        bool betterThanBest;
    } expected[] = {
        {10, 2.5f, 2.5f, 0.5f, false},    {20, 1.5f, 4, 0.5f, false},
        {30, 1.25f, 5.25f, 0.25f, true},  {40, 1.25f, 6.5f, 0, true},
        {50, 1.25f, 7.75f, -0.25f, true}, {60, 1.5f, 9.25f, -0.25f, false},
        {70, 1.75f, 11, 0, false},        {80, 1.5f, 12.5f, 0, false},
        {90, 1.5f, 14, 0, false},         {100, 1.75f, 15.75f, -0.25f, true},
    };
    for (int k = 0; k < SplitCount; ++k) {
        SCOPED_TRACE(expected[k].toMetre);
        const Split& s = f.splits[k];
        EXPECT_EQ(s.toMetre, expected[k].toMetre);
        EXPECT_NEAR(s.time, expected[k].time, 1e-5);
        EXPECT_NEAR(s.total, expected[k].total, 1e-5);
        ASSERT_TRUE(s.delta);
        EXPECT_NEAR(*s.delta, expected[k].delta, 1e-5);
        EXPECT_EQ(s.betterThanBest, expected[k].betterThanBest);
    }
    EXPECT_FLOAT_EQ(f.reaction, 0.75f);
}

TEST(RunFigures, WithoutABestRunThereIsNothingToCompare) {
    const RunFigures f = runFigures(last, nullptr);
    for (const Split& s : f.splits) {
        EXPECT_FALSE(s.delta);
        EXPECT_FALSE(s.betterThanBest);
    }
    // Against itself every difference is 0 and no split is better.
    for (const Split& s : runFigures(best, &best).splits) {
        EXPECT_EQ(s.delta, 0.0f);
        EXPECT_FALSE(s.betterThanBest);
    }
}

TEST(RunFigures, TopSpeedIsTheFastestStretchAndWhereItEnds) {
    // 8 m/s through the 1.25 s splits from 20 to 50 m: the first window of five
    // metres wholly inside them ends at metre 25.
    const RunFigures f = runFigures(last, &best);
    EXPECT_NEAR(f.topSpeed, 8.0f, 1e-3);
    EXPECT_GE(f.topSpeedAt, 25);
    EXPECT_LE(f.topSpeedAt, 50);

    const std::vector<SpeedPoint> curve = speedCurve(last);
    ASSERT_EQ(curve.size(), size_t(RaceMetres));
    EXPECT_EQ(curve.front().metre, 1);
    EXPECT_EQ(curve.back().metre, 100);
    // The first point is the first metre over the reaction.
    EXPECT_NEAR(curve.front().speed, 1 / 0.75f, 1e-4);
    for (const SpeedPoint& p : curve)
        EXPECT_LE(p.speed, f.topSpeed);
}

TEST(RunFigures, SpeedOfMetresCountedAtOnceStaysFinite) {
    pelgor::Run burst = best;
    for (int m = 40; m < 45; ++m)
        burst.metreTimes[m] = burst.metreTimes[39]; // five metres in one event
    ASSERT_TRUE(burst.isValid());
    for (const SpeedPoint& p : speedCurve(burst))
        EXPECT_TRUE(std::isfinite(p.speed)) << p.metre;
}

TEST(RunFigures, BestSoFarFollowsTheResults) {
    EXPECT_EQ(bestSoFar({14, 15, 13, 13.5f, 12}), (std::vector<float>{14, 14, 13, 13, 12}));
    EXPECT_TRUE(bestSoFar({}).empty());
}

TEST(RunFigures, SplitTableTextHasAHeaderAndALinePerSplit) {
    const QString text = splitTableText(runFigures(last, &best));
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + SplitCount);
    EXPECT_EQ(lines[0], "Metres\tSplit\tTotal\tTo best");
    EXPECT_EQ(lines[1], "0-10\t2.500\t2.500\t+0.500");
    EXPECT_EQ(lines[5], "40-50\t1.250\t7.750\t-0.250");
    EXPECT_EQ(lines[10], "90-100\t1.750\t15.750\t-0.250");
    EXPECT_EQ(splitTableText(runFigures(last, nullptr)).split(u'\n')[1], "0-10\t2.500\t2.500\t");
}

TEST(RunValidity, NeedsAHundredRisingTimes) {
    EXPECT_TRUE(best.isValid());
    pelgor::Run shorter = best;
    shorter.metreTimes.pop_back();
    pelgor::Run falling = best;
    falling.metreTimes[50] = falling.metreTimes[49] - 0.01f;
    pelgor::Run negative = best;
    negative.metreTimes[0] = -0.1f;
    pelgor::Run notANumber = best;
    notANumber.metreTimes[10] = std::nanf("");
    for (const pelgor::Run& bad : {shorter, falling, negative, notANumber})
        EXPECT_FALSE(bad.isValid());
}

} // namespace
} // namespace pelgor
