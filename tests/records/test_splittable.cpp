/*
 * Checks the numbers and texts worked out from one run, alone or against a best run. Fixture runs
 * go through runFigures, whose second argument may be null, and the resulting splits are read back
 * through deltaSign, splitRowTexts and splitTableText. The speed curve and the running best are
 * tested directly on their own functions. The expected values are literals, so a change to a
 * fixture run has to be matched here.
 */
#include "records/run.h"

#include "records/run_fixtures.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace pelgor;
using namespace pelgor::fixtures;

namespace {

TEST(SplitTable, RowsAgainstTheBestRun) {
    const pelgor::Run last = lastRun();
    const pelgor::Run best = bestRun();
    const RunFigures figures = runFigures(last, &best);
    // The sign follows the difference in total time: 1 is behind the best run, -1 ahead.
    const int signs[SplitCount] = {1, -1, -1, 1, -1, -1, -1, 1, -1, 1};
    // This compares the split's own time, so it can disagree with the sign. At index 1 the last
    // run's 1.250 beats the best run's 2.500, and the total is ahead too, 5.125 against 5.250;
    // index 2 is still ahead on total without a faster split.
    const bool fasterThanBest[SplitCount] = {false, true,  false, false, true,
                                             false, false, false, true,  false};
    for (int k = 0; k < SplitCount; ++k) {
        const Split& split = figures.splits[k];
        const auto& row = LastAgainstBest[k];
        EXPECT_EQ(splitRowTexts(split), QStringList({row[0], row[1], row[2], row[3]})) << row[0];
        EXPECT_EQ(deltaSign(split), signs[k]) << row[0];
        EXPECT_EQ(split.betterThanBest, fasterThanBest[k]) << row[0];
    }
}

// A new record is the best run itself: every split even, neither ahead nor
// behind, and its difference unsigned.
TEST(SplitTable, EvenWithTheBestRun) {
    const pelgor::Run best = bestRun();
    const RunFigures figures = runFigures(best, &best);
    for (const Split& split : figures.splits) {
        EXPECT_EQ(deltaSign(split), 0) << split.toMetre;
        // An even split still shows a difference; the empty text is kept for having no best run.
        EXPECT_EQ(splitRowTexts(split).at(3), "0.000") << split.toMetre;
        EXPECT_FALSE(split.betterThanBest) << split.toMetre;
    }
    // Section 0 is the header, so section 1 is the first split, where split time and total
    // coincide.
    EXPECT_EQ(splitTableText(figures).section(u'\n', 1, 1), "0-10\t2.750\t2.750\t0.000");
}

// A difference that reads 0.000 at three decimals is even, whichever its sign.
TEST(SplitTable, DifferenceBelowAThousandthIsEven) {
    struct Case {
        float delta;
        int sign;
        const char* text;
    };
    const Case cases[] = {
        {0.0004f, 0, "0.000"}, {-0.0004f, 0, "0.000"},  {0.0f, 0, "0.000"},
        {0.002f, 1, "+0.002"}, {-0.002f, -1, "-0.002"}, {-12.5f, -1, "-12.500"},
    };
    for (const Case& c : cases) {
        // The difference is set by hand, without runFigures, so deltaSign and splitRowTexts must
        // each do the rounding: -0.0004 gives sign 0 and no "-0.000".
        Split split{10, 1.0f, 1.0f, c.delta, false};
        EXPECT_EQ(deltaSign(split), c.sign) << c.delta;
        EXPECT_EQ(splitRowTexts(split).at(3), c.text) << c.delta;
    }
}

// Gold, ahead and behind are told from the times as the table reads them, at
// three decimals: two splits that read the same are even, and the difference
// is that of the two totals as they read.
TEST(SplitTable, StandingIsToldFromTheTimesAsTheyRead) {
    for (const RoundingPair& pair : RoundingPairs) {
        SCOPED_TRACE(pair.name);
        const pelgor::Run last = runWithSecondSplit(1.0f, pair.lastAt20);
        const pelgor::Run best = runWithSecondSplit(1.0f, pair.bestAt20);
        // The split is copied because the figures holding it are a temporary that ends with this
        // statement.
        const Split split = runFigures(last, &best).splits[1];
        const QStringList texts = {QStringLiteral("10-20"), QString::fromLatin1(pair.split),
                                   QString::fromLatin1(pair.total),
                                   QString::fromLatin1(pair.toBest)};
        EXPECT_EQ(splitRowTexts(split), texts);
        EXPECT_EQ(split.betterThanBest, pair.gold);
        EXPECT_EQ(deltaSign(split), pair.sign);
    }
}

TEST(SplitTable, WithoutABestRunNoDifference) {
    const RunFigures figures = runFigures(lastRun(), nullptr);
    for (const Split& split : figures.splits) {
        EXPECT_FALSE(split.delta.has_value());
        EXPECT_FALSE(split.betterThanBest);
        // deltaSign has to cope with an empty difference and answer 0, the same as for an even
        // split.
        EXPECT_EQ(deltaSign(split), 0);
        EXPECT_EQ(splitRowTexts(split).at(3), "");
    }
    // The last tab stays, so the row keeps four columns even with nothing to show in the fourth.
    EXPECT_EQ(splitTableText(figures).section(u'\n', 1, 1), "0-10\t3.875\t3.875\t");
}

TEST(SplitTable, TextIsTheHeaderThenOneLinePerSplit) {
    const pelgor::Run last = lastRun();
    const pelgor::Run best = bestRun();
    const QString text = splitTableText(runFigures(last, &best));
    const QStringList lines = text.split(u'\n');
    // Header, one line per split and the empty piece after the final break. It is an assertion
    // because the indexing below relies on the size.
    ASSERT_EQ(lines.size(), SplitCount + 2); // the text ends in a line break
    EXPECT_EQ(lines.front(), "Metres\tSplit\tTotal\tTo best");
    EXPECT_EQ(lines[2], "10-20\t1.250\t5.125\t-0.125");
    EXPECT_EQ(lines[SplitCount], "90-100\t3.750\t26.375\t+1.125");
    EXPECT_EQ(lines.back(), "");
}

TEST(RunFigures, ReactionAndTopSpeed) {
    const pelgor::Run best = bestRun();
    const RunFigures last = runFigures(lastRun(), &best);
    EXPECT_FLOAT_EQ(last.reaction, 0.5f);
    EXPECT_FLOAT_EQ(last.topSpeed, 8.0f);
    // The position is the last metre of the fastest five-metre window: metres 11-15 take 0.625 s,
    // and 5 / 0.625 is 8.
    EXPECT_EQ(last.topSpeedAt, 15);
    const RunFigures even = runFigures(best, nullptr);
    EXPECT_FLOAT_EQ(even.topSpeed, 4.0f);
    // Metres 2-6; a window ending at metre 5 would still include metre 1 and its reaction time.
    EXPECT_EQ(even.topSpeedAt, 6); // the first window without the reaction
}

TEST(SpeedCurve, OnePointPerMetre) {
    const std::vector<SpeedPoint> curve = speedCurve(lastRun());
    ASSERT_EQ(curve.size(), std::size_t(RaceMetres));
    for (int metre = 1; metre <= RaceMetres; ++metre)
        EXPECT_EQ(curve[metre - 1].metre, metre);
    // Metre 1 has no five metres behind it, so its speed covers that single metre.
    EXPECT_FLOAT_EQ(curve[0].speed, 1 / 0.5f);          // from GO over the reaction
    EXPECT_FLOAT_EQ(curve[14].speed, 5 / 0.625f);       // metres 11-15
    EXPECT_FLOAT_EQ(curve[99].speed, 5 / (5 * 0.375f)); // metres 96-100
}

TEST(BestSoFar, TheSmallestUpToEachResult) {
    EXPECT_EQ(bestSoFar({}), std::vector<float>{});
    // 28.0 and 26.375 are both slower than 25.25, so the best stays there after the second result.
    EXPECT_EQ(bestSoFar({30.5f, 25.25f, 28.0f, 26.375f}),
              (std::vector<float>{30.5f, 25.25f, 25.25f, 25.25f}));
}

} // namespace
