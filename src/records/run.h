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

    // 100 times, each finite, the first not below 0 and each not below the one
    // before it.
    bool isValid() const;
    bool operator==(const Run&) const = default;
};

// A race's category: the pad's size and the direction it is run in. A bigger pad
// is more travel per metre, the other direction another movement of the wrist:
// each category keeps a best run of its own.
struct Category {
    float padSize = 1;
    Direction direction = Direction::Clockwise;

    bool operator==(const Category&) const = default;
    // By size, then clockwise before anticlockwise.
    bool operator<(const Category& other) const {
        return padSize != other.padSize ? padSize < other.padSize
                                        : int(direction) < int(other.direction);
    }
};

// The category as the player reads it: "x2 pad, anticlockwise".
QString categoryText(const Category& category);

// A finished race in the player's history: when, its result, and the pad it was
// run on.
struct Finish {
    QString date;
    QString timeOfDay;
    float result = 0;
    float padSize = 1;
    Direction direction = Direction::Clockwise;

    Category category() const { return {padSize, direction}; }
    bool operator==(const Finish&) const = default;
};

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
