#pragma once

#include "base/options.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace pelgor {

// The race's length, and the metres of one split.
inline constexpr int RaceMetres = 100;
inline constexpr int SplitMetres = 10;
inline constexpr int SplitCount = RaceMetres / SplitMetres;

// One finished race, metre by metre: when it was run ("yyyy-MM-dd" and
// "hh:mm:ss"), its result (the race's time, the clock's last tick) and the clock
// time since GO at which each of the 100 metres was counted.
struct Run {
    QString date;
    QString timeOfDay;
    float result = 0;
    std::vector<float> metreTimes; // metre 1 first

    // Whether the run keeps every rule of a race (raceProblem) on a pad the
    // game has.
    bool isValid() const;
    bool operator==(const Run&) const = default;
};

// What a race is run with. A pointer is a mouse, a touchpad or a trackball
// moving the pointer. Touch is a finger or a pen on the screen or on a tablet:
// a pen is held and moved as a finger is, on the pad itself rather than
// through a pointer that speeds up with the hand, so it races as a finger does.
enum class RaceInput { Pointer, Touch };

// A race's category: the pad's size, the direction it is run in and what it is
// run with. A bigger pad is more travel per metre, the other direction another
// movement of the wrist, a finger on glass another hand than one on a mouse:
// each category keeps a best run of its own.
struct Category {
    float padSize = 1;
    Direction direction = Direction::Clockwise;
    RaceInput input = RaceInput::Pointer;

    bool operator==(const Category&) const = default;
    // By size, then clockwise before anticlockwise, then the pointer before touch.
    bool operator<(const Category& other) const {
        if (padSize != other.padSize)
            return padSize < other.padSize;
        if (direction != other.direction)
            return int(direction) < int(other.direction);
        return int(input) < int(other.input);
    }
};

// The pad sizes the Option menu offers: x1 to x5.
inline constexpr int PadSizes = 5;

// The category as the player reads it: "x2 pad, anticlockwise", and for a race
// by touch "x2 pad, anticlockwise, by touch".
QString categoryText(const Category& category);

// A finished race in the player's history: when, its result, and the pad it was
// run on and with what.
struct Finish {
    QString date;
    QString timeOfDay;
    float result = 0;
    float padSize = 1;
    Direction direction = Direction::Clockwise;
    RaceInput input = RaceInput::Pointer;

    Category category() const { return {padSize, direction, input}; }
    bool operator==(const Finish&) const = default;
};

// What a race of this game can be, as its clock makes it: the rules that every
// run and finish read from the record or from a run file keep, and that a
// finished race must keep to be recorded.
//
// The category: a pad size the Option menu offers (x1 to x5), either
// direction, and a pointer or touch. A data file may give the pad any size; a race on one the menu
// does not offer belongs to no category, and the record does not keep it.
// When: a day of the calendar written YYYY-MM-DD and a time of day from
// 00:00:00 to 23:59:59.
// The metre times: 100 of them, in seconds since GO, each read from the clock
// as its metre is counted and so not below the one before. The clock counts
// whole nanoseconds in 64 bits: a time is 0 or at least half a nanosecond (a
// difference of two rounded readings), and at most what the count holds.
// The result: the time of the clock's last tick. Timer1 ticks every 20 ms from
// GO, so the result is at least 20 ms, and at most the 100th metre's time. A
// tick comes late when the game does not get the processor in time; the rules
// take it that two ticks are at most 20 ms and a second of lateness apart.
// So the 100th metre comes at most that long after the result, unless the
// result is past the 60 s time limit, where the clock stops: then the result
// is the clock's first tick past the limit, at most that long after it, and
// the metres may come as late as they do.
// Times are floats, the clock's readings rounded to the nearest one, and each
// limit is taken rounded the same way.
//
// A finish keeps no metre times; the rules that need none apply to it.

// The part of a race a rule is about: its category, or its run (when it was
// run, its result and its metre times).
enum class RacePart { Category, Run };

// A rule that a race breaks: the part it is about, and what is wrong, in words
// for the player that fit into a sentence ("metre 12 is counted before metre
// 11"), without a full stop.
struct RaceProblem {
    RacePart part = RacePart::Run;
    QString text;

    bool operator==(const RaceProblem&) const = default;
};

// The first rule that `run`, raced on `category`, breaks; nothing when this
// game could have recorded it.
std::optional<RaceProblem> raceProblem(const Category& category, const Run& run);

// The same for a finish, whose metre times are not kept.
std::optional<RaceProblem> raceProblem(const Finish& finish);

// One 10 m split of a run, set against the best run where there is one.
struct Split {
    int toMetre = 0; // 10, 20, ... 100
    float time = 0;  // this split's own time
    float total = 0; // since GO
    // Against the best run as the times read at three decimals: the total
    // minus the best run's total here, and whether this split is faster than
    // the best run's.
    std::optional<float> delta;
    bool betterThanBest = false;
};

// What the Last Race window shows of a run.
struct RunFigures {
    std::array<Split, SplitCount> splits;
    float reaction = 0; // GO to the first counted metre
    float topSpeed = 0; // metres per second, smoothed
    int topSpeedAt = 0; // the metre it was reached at
};

// The metres over which speeds are smoothed.
inline constexpr int SpeedWindow = 5;

// The splits, the reaction and the top speed of a valid run, set against `best`
// (a valid run, or none).
RunFigures runFigures(const Run& run, const Run* best);

// A point of a speed curve: metres per second on reaching `metre`, taken over
// the last SpeedWindow metres (fewer at the start, from GO).
struct SpeedPoint {
    int metre = 0;
    float speed = 0;
    bool operator==(const SpeedPoint&) const = default;
};

// The speed over the distance of a valid run, one point per metre.
std::vector<SpeedPoint> speedCurve(const Run& run);

// The best result up to each one of `results`, in order.
std::vector<float> bestSoFar(const std::vector<float>& results);

// Where a split stands against the best run as its difference reads at three
// decimals: ahead (-1, the difference negative), even (0, "0.000") or behind
// (1); 0 without a best run.
int deltaSign(const Split& split);

// The split table's column names: metres, split, total, difference to the best
// run.
QStringList splitTableHeader();

// The texts of one split's row in the table's columns: its metres ("0-10"), its
// time and the total with three decimals, and the difference to the best run
// signed ("-0.125", "+1.125"), "0.000" when even, empty without a best run.
QStringList splitRowTexts(const Split& split);

// The split table as tab-separated text: the header line, then one line per
// split with its row's texts. Lines end in "\n".
QString splitTableText(const RunFigures& figures);

} // namespace pelgor
