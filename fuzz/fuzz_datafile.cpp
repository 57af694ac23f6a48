// The score and settings file reader against any bytes at all. Besides the
// sanitizers' checks, every read must keep the reader's promises:
//  - values are set in file order: none is set after one that is missing;
//  - "Complete" exactly when every value is set, an unknown header sets none;
//  - a character number is always one the game knows;
//  - no date or time of day is longer than MaxDateTimeLength;
//  - what was read, written back and read again, reads the same (the times
//    settle after one round, as writing keeps 7 significant digits; a text
//    holding a double quote comes back cut short at it, as the file format
//    has no way to write one).
// The same bytes are read as the race's record and as a shared run too, with
// those readers' checks (runchecks.h).
// Built for libFuzzer by bench/fuzz.sh, and with a replay main() as a test over
// the committed corpus.

#include "records/datafileformat.h"
#include "runchecks.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using pelgor::DataFileRead;
using pelgor::DataFileValues;
using Outcome = DataFileRead::Outcome;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "data file reader: %s\n", what);
        std::abort();
    }
}

// Whether each value is set, in file order.
std::vector<bool> presence(const DataFileRead& read) {
    std::vector<bool> set{read.clockwise.has_value(), read.msSize.has_value()};
    for (const DataFileRead::Entry& e : read.entries) {
        set.push_back(e.time.has_value());
        set.push_back(e.date.has_value());
        set.push_back(e.timeOfDay.has_value());
    }
    set.push_back(read.characterNumber.has_value());
    set.push_back(read.audioSwitch.has_value());
    return set;
}

DataFileValues valuesOf(const DataFileRead& read) {
    DataFileValues values;
    read.applyTo(values);
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    pelgor::fuzz::checkRunsFile(bytes);
    pelgor::fuzz::checkSharedRun(bytes);
    const DataFileRead read = pelgor::readDataFile(bytes);

    const std::vector<bool> set = presence(read);
    const auto firstMissing = std::find(set.begin(), set.end(), false);
    check(std::find(firstMissing, set.end(), true) == set.end(),
          "a value was set after one that was missing");
    check((read.outcome == Outcome::Complete) == (firstMissing == set.end()),
          "the outcome does not match the values read");
    if (read.outcome == Outcome::UnknownHeader)
        check(firstMissing == set.begin(), "values were read under an unknown header");
    if (read.characterNumber)
        check(std::find(pelgor::CharacterNumbers.begin(), pelgor::CharacterNumbers.end(),
                        *read.characterNumber) != pelgor::CharacterNumbers.end(),
              "a character number the game does not know");
    if (read.msSize)
        check(std::isfinite(*read.msSize), "a size that is not a finite number");
    for (const DataFileRead::Entry& e : read.entries) {
        if (e.time)
            check(std::isfinite(*e.time), "a time that is not a finite number");
        check(!e.date || e.date->size() <= pelgor::MaxDateTimeLength, "a date read too long");
        check(!e.timeOfDay || e.timeOfDay->size() <= pelgor::MaxDateTimeLength,
              "a time of day read too long");
    }

    if (read.outcome != Outcome::Complete)
        return 0;
    const DataFileValues first = valuesOf(read);
    const DataFileRead again = pelgor::readDataFile(pelgor::writeDataFile(first));
    check(again.outcome == Outcome::Complete, "a written file did not read back complete");
    const DataFileValues second = valuesOf(again);
    check(second.options.direction == first.options.direction &&
              second.options.AudioOn == first.options.AudioOn &&
              second.options.CharacterNumber == first.options.CharacterNumber,
          "a switch or the character changed on writing and reading back");
    // Texts are written in quotes as they are, so one holding a quote comes
    // back cut short at it; any other comes back whole.
    auto written = [](const QString& text) {
        const qsizetype quote = text.indexOf(u'"');
        return quote < 0 ? text : text.left(quote);
    };
    for (int k = 1; k <= pelgor::HighScoreTable::Size; ++k)
        check(second.table.entry(k).date == written(first.table.entry(k).date) &&
                  second.table.entry(k).timeOfDay == written(first.table.entry(k).timeOfDay),
              "a date or time of day changed on writing and reading back");
    const DataFileRead third = pelgor::readDataFile(pelgor::writeDataFile(second));
    check(valuesOf(third) == second, "the values did not settle after one round");
    return 0;
}
