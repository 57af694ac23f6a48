/*
 * Builds one known set of values for the data file, the exact bytes that stand for it, and the
 * result a reader should give for the whole file or for its first lines. A test can write
 * goldenBytes to disk with writeAll, load them, and compare with completeRead(goldenValues()), or
 * use readOf for a read that stopped early. When such a comparison fails, gtest prints both sides
 * through PrintTo. goldenValues and goldenBytes describe the same state, so a change to one needs
 * the matching change to the other.
 */
#pragma once

// The data file's golden values and bytes, and what reading them yields, shared
// by the tests of the file's text and of its store.

#include "records/datafile.h"

#include <QFile>

#include <ostream>

namespace pelgor {

// Readable failure output for the read results.
inline void PrintTo(const DataFileRead& read, std::ostream* os) {
    // Takes an optional of whatever type: a missing value prints as a dash, and a text is quoted
    // and cut to 40 characters so that a huge one cannot flood the failure message.
    auto show = [os](const auto& value) {
        if (!value)
            *os << "-";
        else if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, QString>)
            *os << '"' << value->left(40).toStdString() << (value->size() > 40 ? "..." : "") << '"';
        else
            *os << *value;
    };
    *os << "{outcome " << static_cast<int>(read.outcome) << ", clockwise ";
    show(read.clockwise);
    *os << ", size ";
    show(read.msSize);
    for (const DataFileRead::Entry& e : read.entries) {
        *os << ", [";
        show(e.time);
        *os << " ";
        show(e.date);
        *os << " ";
        show(e.timeOfDay);
        *os << "]";
    }
    *os << ", character ";
    show(read.characterNumber);
    *os << ", audio ";
    show(read.audioSwitch);
    *os << "}";
}

namespace fixtures {

using Outcome = DataFileRead::Outcome;

// A file that does not open yields a marker text instead of empty bytes, so a comparison tells it
// from an empty file.
inline QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<cannot read>";
    return file.readAll();
}

// Opening with WriteOnly empties an existing file first, so nothing of its old contents stays
// behind the new bytes.
inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The state the golden file below was written from.
inline DataFileValues goldenValues() {
    // 12.34375 and 13.5 are exact in a float, so writing and reading them back compares equal
    // without a tolerance.
    DataFileValues v;
    v.options.direction = Direction::Clockwise;
    v.options.MSSize = 7;
    v.table.entry(1) = {12.34375f, "12-13-2026", "14:05:09"};
    v.table.entry(2) = {13.5f, "01-02-2027", "08:00:00"};
    v.table.entry(3) = {9999, "12-13-2026", "14:00:00"};
    v.options.CharacterNumber = 12;
    v.options.AudioOn = false;
    return v;
}

// Texts are quoted, numbers are bare, Booleans stand between # signs, and each line ends in CR LF.
// readOf counts these 14 lines from 1.
inline const QByteArray goldenBytes = "\"Brantic Lumo! Score/Config\"\r\n"
                                      "\"Clockwise\",#TRUE#\r\n"
                                      "\"MSSize\",7\r\n"
                                      "\"HighScore(1):\",12.34375\r\n"
                                      "\"Date\",\"12-13-2026\"\r\n"
                                      "\"Time\",\"14:05:09\"\r\n"
                                      "\"HighScore(2):\",13.5\r\n"
                                      "\"Date\",\"01-02-2027\"\r\n"
                                      "\"Time\",\"08:00:00\"\r\n"
                                      "\"HighScore(3):\",9999\r\n"
                                      "\"Date\",\"12-13-2026\"\r\n"
                                      "\"Time\",\"14:00:00\"\r\n"
                                      "\"Character Number\",12\r\n"
                                      "\"Audio Switch\",#FALSE#\r\n";
// What a read of `values`' file yields once lines 1 to `lastLine` have been read.
inline DataFileRead readOf(const DataFileValues& values, int lastLine, Outcome outcome) {
    DataFileRead r;
    r.outcome = outcome;
    if (lastLine >= 2)
        r.clockwise = values.options.direction == Direction::Clockwise;
    if (lastLine >= 3)
        r.msSize = values.options.MSSize;
    for (int k = 1; k <= 3; ++k) {
        const int first = 4 + 3 * (k - 1);
        const HighScoreEntry& e = values.table.entry(k);
        if (lastLine >= first)
            r.entries[k - 1].time = e.time;
        if (lastLine >= first + 1)
            r.entries[k - 1].date = e.date;
        if (lastLine >= first + 2)
            r.entries[k - 1].timeOfDay = e.timeOfDay;
    }
    if (lastLine >= 13)
        r.characterNumber = values.options.CharacterNumber;
    if (lastLine >= 14)
        r.audioSwitch = values.options.AudioOn;
    return r;
}

inline DataFileRead completeRead(const DataFileValues& values) {
    return readOf(values, 14, Outcome::Complete);
}

} // namespace fixtures
} // namespace pelgor
