// What the Last Race window is given of the race's record: the last run against
// the best of its own category, input and all, with that category's finishes.

#include "windows/lastrace.h"

#include "records/run_fixtures.h"
#include "records/runsfile.h"
#include "records/sharedrun.h"

#include <gtest/gtest.h>

using namespace pelgor;
using namespace pelgor::fixtures;

namespace {

const Category x1Pointer{1, Direction::Clockwise};
const Category x1Touch{1, Direction::Clockwise, RaceInput::Touch};

// A run of a 0.5 s reaction and `step` seconds a metre after it, run at
// `timeOfDay`.
pelgor::Run runAt(const char* timeOfDay, float step) {
    pelgor::Run run = runOf(0.5f, {step, step, step, step, step, step, step, step, step, step});
    run.timeOfDay = QLatin1StringView(timeOfDay);
    return run;
}

// The record of `races`, in order.
RunsFileValues recordOf(const std::vector<std::pair<Category, pelgor::Run>>& races) {
    RunsFileValues record;
    for (const auto& [category, run] : races)
        addRun(record, run, category);
    return record;
}

TEST(LastRaceData, TheLastRunIsSetAgainstTheBestOfItsOwnCategory) {
    const pelgor::Run pointerBest = runAt("20:00:00", 0.125f);
    const pelgor::Run pointerSlow = runAt("20:01:00", 0.375f);
    const pelgor::Run touchBest = runAt("20:02:00", 0.25f);
    const pelgor::Run touchSlow = runAt("20:03:00", 0.5f);
    const struct {
        const char* name;
        std::vector<std::pair<Category, pelgor::Run>> races;
        const char* category;
        std::optional<pelgor::Run> best;
        std::vector<float> results;
    } rows[] = {
        {"last by touch, against the best by touch",
         {{x1Pointer, pointerBest},
          {x1Touch, touchBest},
          {x1Pointer, pointerSlow},
          {x1Touch, touchSlow}},
         "x1 pad, clockwise, by touch",
         touchBest,
         {touchBest.result, touchSlow.result}},
        {"last with the pointer, against the pointer's best",
         {{x1Touch, touchBest},
          {x1Pointer, pointerBest},
          {x1Touch, touchSlow},
          {x1Pointer, pointerSlow}},
         "x1 pad, clockwise",
         pointerBest,
         {pointerBest.result, pointerSlow.result}},
        {"the first race by touch, with only the pointer's best before it",
         {{x1Pointer, pointerBest}, {x1Touch, touchSlow}},
         "x1 pad, clockwise, by touch",
         touchSlow,
         {touchSlow.result}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<LastRaceData> data = lastRaceData(recordOf(row.races), nullptr);
        ASSERT_TRUE(data.has_value());
        EXPECT_EQ(data->last, row.races.back().second);
        EXPECT_EQ(data->category, row.category);
        EXPECT_EQ(data->best, row.best);
        EXPECT_EQ(data->results, row.results);
        EXPECT_TRUE(data->comparedWith.isEmpty());
    }
    EXPECT_FALSE(lastRaceData(RunsFileValues{}, nullptr).has_value()) << "no last run";
}

// While a run from a file is the ghost, the last run is set against it, and
// the window names the file's run with its category, which says by touch when
// it was raced by touch, whatever the last race was run with.
TEST(LastRaceData, AGhostFromAFileIsNamedWithItsCategory) {
    const RunsFileValues record =
        recordOf({{x1Pointer, runAt("20:00:00", 0.125f)}, {x1Pointer, runAt("20:01:00", 0.25f)}});
    const struct {
        const char* name;
        SharedRun ghost;
        const char* comparedWith;
    } rows[] = {
        {"a run by touch",
         {QStringLiteral("Lumo"), x1Touch, bestRun()},
         "\"Lumo\", x1 pad, clockwise, by touch"},
        {"an unnamed run with the pointer",
         {QString(), {3, Direction::Anticlockwise}, lastRun()},
         "an unnamed run, x3 pad, anticlockwise"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<LastRaceData> data = lastRaceData(record, &row.ghost);
        ASSERT_TRUE(data.has_value());
        EXPECT_EQ(data->category, "x1 pad, clockwise");
        EXPECT_EQ(data->best, row.ghost.run);
        EXPECT_EQ(data->comparedWith, row.comparedWith);
        EXPECT_EQ(data->results, resultsOf(record, x1Pointer));
    }
}

} // namespace
