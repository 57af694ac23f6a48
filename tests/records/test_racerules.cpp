/*
 * Checks raceProblem, which names the first rule that a race breaks, against tables of accepted
 * and refused values. Most rows change one thing in a race that otherwise keeps the rules, then
 * compare the text and the part blamed through expectProblem, with SCOPED_TRACE naming the row.
 * Limits are tried at the exact float and at its neighbour. A full run with its metre times and a
 * bare Finish go through separate overloads. The last fixture works the other way round: it drives
 * the real engine on a fake clock and expects its races to break no rule.
 */
#include "records/run.h"

#include "base/program.h"
#include "fakes/fakedialogs.h"
#include "fakes/fakeplayer.h"
#include "fakes/fakerace.h"
#include "race/raceengine.h"
#include "sound/backgroundmusic.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace pelgor {
namespace {

// Serves both as the direction for nextafter and as a value that is no number of seconds.
constexpr float Infinity = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
// The category for the tests that are about the run: it breaks no rule, so a problem found must
// come from the run itself.
const Category x1{1, Direction::Clockwise};

// The floats just above and just below `x`.
float up(float x) {
    // One representable step, so a row can pin a limit exactly: up(1) is the float printed as
    // 1.0000001, and down(1) the one printed as 0.99999994.
    return std::nextafter(x, Infinity);
}
float down(float x) {
    return std::nextafter(x, -Infinity);
}

// A run of `result` whose metres are counted evenly up to `finish`, metre k
// at k/100 of it.
pelgor::Run runOf(float result, float finish) {
    // The metre times start empty. The result is independent of the finish, so a row can place the
    // last tick before, at or after the 100th metre.
    pelgor::Run run{"2026-12-13", "14:05:09", result, {}};
    // Stops at metre 99. With a finish of 12.5 the metres fall on eighths of a second, so metre 50
    // is exactly 6.25.
    for (int k = 1; k < RaceMetres; ++k)
        run.metreTimes.push_back(float(double(finish) * k / RaceMetres));
    // The last metre is the finish as given, so a limit value in a row reaches the rules bit for
    // bit.
    run.metreTimes.push_back(finish);
    return run;
}

// `problem` is the text of the rule broken, about `part`; none when null.
void expectProblem(const std::optional<RaceProblem>& found, const char* problem,
                   RacePart part = RacePart::Run) {
    if (!problem) {
        // The message reads through the optional, which holds here because gtest evaluates it only
        // when the expectation fails, that is, when there is a problem to print.
        EXPECT_FALSE(found.has_value()) << found->text.toStdString();
        return;
    }
    // Guards the reads below. A failed ASSERT leaves only this helper, so the calling test goes on
    // with its next row.
    ASSERT_TRUE(found.has_value()) << "no rule broken, expected: " << problem;
    EXPECT_EQ(found->text.toStdString(), problem);
    EXPECT_EQ(found->part, part);
}

const char* const Size = "the pad size x%1 is not one the game offers (x1 to x5)";

// The size comes as text, not as a float, so that a row also pins how the rule's message spells
// the number.
std::string sizeProblem(const char* size) {
    return QString::fromLatin1(Size).arg(QLatin1StringView(size)).toStdString();
}

TEST(RaceRules, TheCategoryIsAPadSizeTheOptionMenuOffersInEitherDirection) {
    const auto clockwise = Direction::Clockwise;
    const auto anticlockwise = Direction::Anticlockwise;
    // The problem is a std::string because sizeProblem builds it at run time. The size is a float
    // so that rows can hold fractions, neighbours of whole sizes and NaN.
    const struct {
        const char* why;
        float size;
        Direction direction;
        std::string problem; // empty: none
    } rows[] = {
        {"the smallest pad", 1, clockwise, {}},
        {"just below it", down(1), clockwise, sizeProblem("0.99999994")},
        {"just above it", up(1), clockwise, sizeProblem("1.0000001")},
        {"x3 anticlockwise", 3, anticlockwise, {}},
        {"the largest pad", 5, anticlockwise, {}},
        {"just above it", up(5), anticlockwise, sizeProblem("5.0000005")},
        {"x6, one more than the menu offers", 6, clockwise, sizeProblem("6")},
        {"x7, which a data file may give the pad", 7, clockwise, sizeProblem("7")},
        {"between two of the menu's sizes", 2.5f, clockwise, sizeProblem("2.5")},
        {"x99", 99, clockwise, sizeProblem("99")},
        {"no pad at all", 0, clockwise, sizeProblem("0")},
        {"a negative size", -1, clockwise, sizeProblem("-1")},
        {"a size no screen holds", 1e30f, clockwise, sizeProblem("1e+30")},
        {"not a number", NaN, clockwise, sizeProblem("nan")},
        {"a direction the game does not have", 1, static_cast<Direction>(2),
         "the direction is neither clockwise nor anticlockwise"},
    };
    // A run that keeps the rules, shared by the rows, so that only the category can be at fault.
    const pelgor::Run run = runOf(12.5f, 12.5f);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        // An empty text becomes the null that expectProblem takes for "no problem". The pointer is
        // into the row, which outlives the call.
        expectProblem(raceProblem({row.size, row.direction}, run),
                      row.problem.empty() ? nullptr : row.problem.c_str(), RacePart::Category);
    }
}

// A race is run with a pointer or by touch, on every pad of the menu's.
TEST(RaceRules, TheCategorysInputIsAPointerOrTouch) {
    const struct {
        const char* why;
        RaceInput input;
        const char* problem;
    } rows[] = {
        {"the pointer", RaceInput::Pointer, nullptr},
        {"touch", RaceInput::Touch, nullptr},
        {"an input the game does not have", static_cast<RaceInput>(2),
         "the race is run neither with a pointer nor by touch"},
    };
    const pelgor::Run run = runOf(12.5f, 12.5f);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        // The verdict on the input must be the same on each pad size, so a row's text is expected
        // for all of them.
        for (int size = 1; size <= PadSizes; ++size)
            expectProblem(raceProblem({float(size), Direction::Anticlockwise, row.input}, run),
                          row.problem, RacePart::Category);
        // The Finish overload must judge the input as the one for a full run does.
        expectProblem(raceProblem(Finish{run.date, run.timeOfDay, run.result, 2,
                                         Direction::Clockwise, row.input}),
                      row.problem, RacePart::Category);
    }
    // The pad's size is told first.
    expectProblem(raceProblem({7, Direction::Clockwise, static_cast<RaceInput>(2)}, run),
                  "the pad size x7 is not one the game offers (x1 to x5)", RacePart::Category);
}

TEST(RaceRules, ARaceIsRunOnADayOfTheCalendarAtATimeOfDay) {
    const char* const date = "the date is not a day of the calendar written YYYY-MM-DD";
    const char* const time = "the time of day is not one from 00:00:00 to 23:59:59";
    // A faulty row spoils either the date or the time and leaves the other good, so the text
    // expected can only be about that one. The Arabic-Indic and superscript digits show that only
    // ASCII digits count, even where Unicode has a digit's value for the character.
    const struct {
        const char* why;
        QString date, timeOfDay;
        const char* problem;
    } rows[] = {
        {"a day and a time", "2026-12-13", "14:05:09", nullptr},
        {"the calendar's first day", "0001-01-01", "14:05:09", nullptr},
        {"year 0, which the calendar does not have", "0000-12-31", "14:05:09", date},
        {"the last day of the last year of four digits", "9999-12-31", "14:05:09", nullptr},
        {"the last day of December", "2026-12-31", "14:05:09", nullptr},
        {"December's 32nd", "2026-12-32", "14:05:09", date},
        {"a month's first day", "2026-12-01", "14:05:09", nullptr},
        {"a month's day 0", "2026-12-00", "14:05:09", date},
        {"January", "2026-01-15", "14:05:09", nullptr},
        {"month 0", "2026-00-15", "14:05:09", date},
        {"month 13", "2026-13-15", "14:05:09", date},
        {"29 February of a leap year", "2024-02-29", "14:05:09", nullptr},
        {"29 February of another year", "2023-02-29", "14:05:09", date},
        {"30 April", "2026-04-30", "14:05:09", nullptr},
        {"31 April", "2026-04-31", "14:05:09", date},
        {"a crafted date of nines", "9999-99-99", "14:05:09", date},
        {"the day first", "13-12-2026", "14:05:09", date},
        {"a digit short", "2026-12-3", "14:05:09", date},
        {"a character more", "2026-12-13x", "14:05:09", date},
        {"an Arabic-Indic digit", QStringLiteral("2026-12-1\u0663"), "14:05:09", date},
        {"no date", "", "14:05:09", date},
        {"midnight", "2026-12-13", "00:00:00", nullptr},
        {"a day's last second", "2026-12-13", "23:59:59", nullptr},
        {"hour 24", "2026-12-13", "24:00:00", time},
        {"minute 59", "2026-12-13", "12:59:00", nullptr},
        {"minute 60", "2026-12-13", "12:60:00", time},
        {"second 59", "2026-12-13", "12:00:59", nullptr},
        {"second 60, a leap second the clock does not give", "2026-12-13", "12:00:60", time},
        {"a crafted time of nines", "2026-12-13", "99:99:99", time},
        {"dashes", "2026-12-13", "14-05-09", time},
        {"a digit short", "2026-12-13", "9:05:09", time},
        {"a superscript digit", "2026-12-13", QStringLiteral("14:05:0\u00b9"), time},
        {"no time", "2026-12-13", "", time},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        pelgor::Run run = runOf(12.5f, 12.5f);
        run.date = row.date;
        run.timeOfDay = row.timeOfDay;
        expectProblem(raceProblem(x1, run), row.problem);
        // The same day and time without metre times must give the same answer.
        expectProblem(raceProblem(Finish{row.date, row.timeOfDay, 12.5f, 1, Direction::Clockwise}),
                      row.problem);
    }
}

// The result is the time of a tick of the race's clock: the last before the
// 100th metre, or the first past the time limit.
TEST(RaceRules, TheResultIsATickOfTheRaceClockAtTheFinish) {
    // Where a row breaks several rules, the text shows which is told first. A result of 0 with the
    // metres up to 10 s is both before the first tick and too far from the finish, and the
    // first-tick rule wins. At 1e30 s the result's upper limit is told before the limit on metre
    // times.
    const char* const beforeTick = "the result comes before the race clock's first tick, 20 ms "
                                   "after GO";
    const char* const afterFinish = "the result comes after the 100th metre";
    const char* const tooEarly = "the 100th metre comes more than 1.02 s after the result, the "
                                 "race clock's last tick before it";
    const char* const pastLimit = "the result is later than the race clock's first tick past the "
                                  "60 s time limit";
    const char* const notANumber = "the result is not a number of seconds";
    // The margin of 1.02 s is one 20 ms tick and a second's delay: a result of 30 allows a 100th
    // metre at 31.02 but not one float later. It applies up to a result of exactly 60. From up(60)
    // on the race clock has stopped, so a finish at 500 is accepted, while the result itself may
    // reach 60 + 1.02 = 61.02.
    const struct {
        const char* why;
        float result, finish;
        const char* problem;
    } rows[] = {
        {"the first tick, 20 ms after GO, with the 100th metre at it", 0.02f, 0.02f, nullptr},
        {"just before the first tick", down(0.02f), 0.02f, beforeTick},
        {"a crafted run of 0.001 s", 0.001f, 0.001f, beforeTick},
        {"0, a race that has not ticked, with the metres up to 10 s", 0, 10, beforeTick},
        {"every metre at GO", 0, 0, beforeTick},
        {"-0", -0.0f, 12.5f, beforeTick},
        {"a negative result", -1, 12.5f, beforeTick},
        {"not a number", NaN, 12.5f, notANumber},
        {"infinite", Infinity, 12.5f, notANumber},
        {"a tick at the moment of the 100th metre", 12.5f, 12.5f, nullptr},
        {"just after the 100th metre", up(12.5f), 12.5f, afterFinish},
        {"a tick 20 ms and a second late before the 100th metre", 30, 31.02f, nullptr},
        {"the 100th metre later still", 30, up(31.02f), tooEarly},
        {"the first tick with the metres up to 10 s", 0.02f, 10, tooEarly},
        {"60 s, the limit, which the clock has not passed", 60, 61.02f, nullptr},
        {"60 s, with the 100th metre later still", 60, up(61.02f), tooEarly},
        {"just past the limit: the clock stops and the metres come when they do", up(60), 500,
         nullptr},
        {"the latest first tick past the limit", 61.02f, 1000, nullptr},
        {"a tick later than that", up(61.02f), 1000, pastLimit},
        {"a crafted result of 500 s", 500, 500, pastLimit},
        {"a crafted result and last time of 1e30 s", 1e30f, 1e30f, pastLimit},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        expectProblem(raceProblem(x1, runOf(row.result, row.finish)), row.problem);
    }
}

TEST(RaceRules, MetreTimesAreTheClocksReadingsRisingMetreByMetre) {
    const pelgor::Run steady = runOf(12.5f, 12.5f); // metre k at k/8 s
    // The result is past the 60 s limit, so the rule on the gap between result and finish does not
    // apply and the 100th metre can be moved as late as the clock counts. Metre k is at 10k s.
    const pelgor::Run late = runOf(60.015625f, 1000);
    // Equal neighbours pass and only a fall is refused: metre 36 is at 36/8 = 4.5, so metre 37 may
    // be 4.5 but not down(4.5). For metre 1, 0 passes and -0 does not, although the two compare
    // equal, so the sign has to be looked at. Floats near 9223371776 are 1024 apart, which makes
    // the refused neighbour 9223372800.
    const struct {
        const char* why;
        // Refers to one of the two runs above; the loop copies it before changing a metre, so rows
        // do not affect each other.
        const pelgor::Run& base;
        int metre;
        float time;
        const char* problem;
    } rows[] = {
        {"metre 1 at GO's own nanosecond", steady, 1, 0, nullptr},
        {"metre 1 at -0", steady, 1, -0.0f, "metre 1 is counted before GO"},
        {"metre 1 a nanosecond before GO", steady, 1, -1e-9f, "metre 1 is counted before GO"},
        {"half a nanosecond after GO", steady, 1, 5e-10f, nullptr},
        {"just sooner", steady, 1, down(5e-10f),
         "metre 1 is counted sooner after GO than the race clock can tell"},
        {"a crafted 1e-45 s", steady, 1, 1e-45f,
         "metre 1 is counted sooner after GO than the race clock can tell"},
        {"metre 37 at metre 36's time, as the clock's float can give two readings", steady, 37,
         4.5f, nullptr},
        {"metre 37 just before metre 36", steady, 37, down(4.5f),
         "metre 37 is counted before metre 36"},
        {"metre 2 before metre 1", steady, 2, 0.0625f, "metre 2 is counted before metre 1"},
        {"metre 50 not a number", steady, 50, NaN,
         "the time of metre 50 is not a number of seconds"},
        {"metre 50 infinite", steady, 50, Infinity,
         "the time of metre 50 is not a number of seconds"},
        {"the 100th metre as late as the clock counts", late, 100, 9223371776.0f, nullptr},
        {"later", late, 100, up(9223371776.0f),
         "metre 100 is counted later than the race clock can count"},
        {"a crafted last time of 1e30 s", steady, 100, 1e30f,
         "metre 100 is counted later than the race clock can count"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        pelgor::Run run = row.base;
        // Metres count from 1 and the vector from 0. The other 99 times stay, so a NaN or infinite
        // metre 50 must be reported itself, before metre 51 is compared with it.
        run.metreTimes[row.metre - 1] = row.time;
        expectProblem(raceProblem(x1, run), row.problem);
    }

    const struct {
        const char* why;
        std::size_t count;
        const char* problem;
    } counts[] = {
        {"99 metre times", 99, "the run has 99 metre times, not 100"},
        {"101 metre times", 101, "the run has 101 metre times, not 100"},
        {"none", 0, "the run has 0 metre times, not 100"},
    };
    for (const auto& row : counts) {
        SCOPED_TRACE(row.why);
        pelgor::Run run = steady;
        // Longer runs are filled with the finish time, which keeps the times from falling, so the
        // count is the only thing wrong.
        run.metreTimes.resize(row.count, 12.5f);
        expectProblem(raceProblem(x1, run), row.problem);
        // The run's own check must agree with raceProblem about a wrong count.
        EXPECT_FALSE(run.isValid());
    }
    EXPECT_TRUE(steady.isValid());
}

// A finish keeps no metre times: the rules that need none hold for it.
TEST(RaceRules, AFinishKeepsTheRulesThatNeedNoMetreTimes) {
    const auto run = RacePart::Run;
    // Each row names the part to blame, because the pad size belongs to the category and the other
    // faults to the run. The input is left at its default.
    const struct {
        const char* why;
        Finish finish;
        const char* problem;
        RacePart part;
    } rows[] = {
        {"a finish", {"2026-12-13", "14:05:09", 12.5f, 1, Direction::Clockwise}, nullptr, run},
        {"past the limit",
         {"2026-12-13", "14:05:09", 61.02f, 5, Direction::Anticlockwise},
         nullptr,
         run},
        {"later still",
         {"2026-12-13", "14:05:09", up(61.02f), 5, Direction::Anticlockwise},
         "the result is later than the race clock's first tick past the 60 s time limit",
         run},
        {"before the first tick",
         {"2026-12-13", "14:05:09", 0.01f, 2, Direction::Clockwise},
         "the result comes before the race clock's first tick, 20 ms after GO",
         run},
        {"on the x7 pad",
         {"2026-12-13", "14:05:09", 12.5f, 7, Direction::Clockwise},
         "the pad size x7 is not one the game offers (x1 to x5)",
         RacePart::Category},
        {"on no day",
         {"2026-02-30", "14:05:09", 12.5f, 1, Direction::Clockwise},
         "the date is not a day of the calendar written YYYY-MM-DD",
         run},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        expectProblem(raceProblem(row.finish), row.problem, row.part);
    }
}

// Every race the engine can run is one the rules take: the engine on a clock
// of the test's, its 20 ms timer ticking as a precise Qt timer does (a tick
// that comes late moves the ones after it on), the metres counted when the
// schedule says.
class EngineRaces : public testing::Test {
  protected:
    // The music and the engine below are built from these members, and C++ builds members in the
    // order they are declared, so each must stay above what uses it.
    Program program{"/game/", {}};
    fakes::FakeView view;
    fakes::FakeTimer timer1, timer2;
    fakes::FakePlayer effects, music;
    fakes::FakeDialogs dialogs;
    BackgroundMusic backgroundMusic{program, music, dialogs};
    fakes::FakeClock clock;
    RaceEngine race{{program, view, timer1, timer2, effects, backgroundMusic, clock}};

    // One race as a script. The metre times must not fall, since raceOf plays them in order. An
    // empty lateBy means that every tick is on time.
    struct Schedule {
        const char* why;
        std::function<double(int)> metreAt;        // seconds after GO
        std::function<double(qint64)> lateBy = {}; // a tick due so many ns after GO
        // Not zero, so that a reading mistaken for a time since GO shows up. The row with a
        // year-old clock goes further: floats near 31,557,600 are 2 s apart, so GO has to be
        // subtracted before anything is rounded to a float.
        double go = 5000.25;                       // the clock's reading at GO
    };

    // Plays a schedule on the fixture's engine, moving the clock by hand from event to event, and
    // returns what the engine reports. The same engine serves all the schedules, so each race
    // after the first starts from a finished one.
    pelgor::Run raceOf(const Schedule& schedule) {
        std::optional<pelgor::Run> run;
        // The handler writes to a local variable, so the connection is kept in order to be cut
        // before this function returns.
        const QMetaObject::Connection finished =
            QObject::connect(&race, &RaceEngine::finished,
                             [&run](float result, const std::vector<float>& metreTimes) {
                                 run = pelgor::Run{"2026-12-13", "14:05:09", result, metreTimes};
                             });
        program.options.AudioOn = false;
        // The clock must stand at GO before timer2Tick, because the times that follow are set
        // relative to this reading.
        clock.now = schedule.go;
        race.padClick(0);
        race.timer2Tick(); // GO
        race.padMove(0);   // the anchor
        // Whole nanoseconds keep the due times exact however many ticks are added up, so a
        // schedule can pick out one tick by comparing with ==.
        constexpr qint64 TickNs = RaceTickMs * 1000000LL;
        qint64 due = TickNs;
        for (int metre = 1; metre <= RaceMetres; ++metre) {
            const double at = schedule.metreAt(metre);
            // Fires the ticks that come before this metre or at its very moment. Once the engine
            // stops the timer, past the time limit, the remaining metres are counted without
            // ticks.
            while (timer1.enabled) {
                const qint64 fires =
                    due + qint64(std::llround((schedule.lateBy ? schedule.lateBy(due) : 0) * 1e9));
                // The due time is left as it is, so the same tick is tried again before the next
                // metre. With the tick due at 10.02 s late by 0.999 s, it would fire at 11.019 s,
                // after the finish at 11 s, and the result stays the tick at 10 s.
                if (double(fires) / 1e9 > at)
                    break;
                clock.now = schedule.go + double(fires) / 1e9;
                race.timer1Tick();
                due += TickNs;
                // A late tick puts off its followers instead of letting them catch up: one due at
                // 60.02 s that fires at 61.01 s moves the next from 60.04 to 61.03 s.
                if (due < fires)
                    due = fires + TickNs;
            }
            clock.now = schedule.go + at;
            // Goes round the four positions in turn, 1, 2, 3, 0, starting next to the anchor at 0,
            // so each move counts one metre.
            race.padMove(metre % 4);
        }
        QCoreApplication::processEvents(); // where the finish is reported
        // Only after the events are processed, or the report of the finish would be lost.
        QObject::disconnect(finished);
        EXPECT_EQ(race.state(), RaceState::Finished);
        // If no finish was reported this run has no metre times, which the caller's size check
        // catches.
        return run.value_or(pelgor::Run{});
    }
};

TEST_F(EngineRaces, EveryRaceTheEngineRunsKeepsTheRules) {
    // The schedules press on the limits of the rules. With metres at 0.5k and the last at 60.01 s,
    // the tick at 60 s is not past the limit and the next is due too late, so the result is 60.
    // With the tick at 60.02 s late by 0.99 s, the result is 61.01, still within 61.02.
    const Schedule schedules[] = {
        {"8 m/s after a reaction of 0.5 s", [](int k) { return 0.5 + 0.125 * (k - 1); }},
        {"a metre every 2 ms", [](int k) { return 0.002 * k; }},
        {"every metre between the first two ticks", [](int k) { return 0.021 + 1e-5 * k; }},
        {"every metre at a tick's own time", [](int k) { return 0.02 * k; }},
        {"a tick a second late before the finish", [](int k) { return 0.11 * k; },
         [](qint64 due) { return due == 10'020'000'000 ? 0.999 : 0.0; }},
        {"past the limit, the last metres ten minutes on",
         [](int k) { return k <= 50 ? 0.5 * k : 600.0 + k; }},
        {"a tick at 60 s, which is not past the limit, and the finish just after",
         [](int k) { return k < 100 ? 0.5 * k : 60.01; }},
        {"the first tick past the limit a second late, the finish a minute on",
         [](int k) { return k < 100 ? 0.5 * k : 120.0; },
         [](qint64 due) { return due == 60'020'000'000 ? 0.99 : 0.0; }},
        {"the last metres 0.1 us apart, one float of the clock's",
         [](int k) { return k < 90 ? 0.1 * k : 8.9 + 1e-7 * (k - 89); }},
        {"a clock that has run for a year",
         [](int k) { return 0.5 + 0.125 * (k - 1); },
         {},
         31'557'600.5},
    };
    for (const Schedule& schedule : schedules) {
        SCOPED_TRACE(schedule.why);
        const pelgor::Run run = raceOf(schedule);
        // Ends the whole test, since a race without its 100 metres means that the schedule was not
        // played through.
        ASSERT_EQ(run.metreTimes.size(), size_t(RaceMetres));
        // The run does not record the pad, so any category that keeps the rules will do; the run
        // and the finish below use the largest and the smallest size.
        expectProblem(raceProblem({5, Direction::Anticlockwise}, run), nullptr);
        expectProblem(
            raceProblem(Finish{run.date, run.timeOfDay, run.result, 1, Direction::Clockwise}),
            nullptr);
    }
}

} // namespace
} // namespace pelgor
