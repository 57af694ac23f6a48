#pragma once

#include "base/options.h"
#include "records/highscore.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <array>
#include <optional>

namespace pelgor {

// The text of the score and settings file: 14 lines of list output, each a
// quoted label and a value, for the options and the high-score table.

// The first line of the file, and the one the earlier edition wrote (read the same way).
inline constexpr QLatin1StringView DataFileHeader{"Brantic Lumo! Score/Config"};
inline constexpr QLatin1StringView EarlierDataFileHeader{"Brantic Score/Config"};

// The longest date or time-of-day text a file may hold ("MM-dd-yyyy" and
// "hh:mm:ss" take 10 and 8); a longer one fails its conversion.
inline constexpr qsizetype MaxDateTimeLength = 64;

// The character numbers a file may name; anything else reads as 0.
inline constexpr std::array<int, 6> CharacterNumbers{0, 4, 8, 12, 16, 20};

// Everything the file stores: the options whole, and the table.
struct DataFileValues {
    Options options;
    HighScoreTable table;

    bool operator==(const DataFileValues&) const = default;
};

// What reading a file produced. The values come in file order; reading stops at
// the first one that is missing or does not convert, so every value before it is
// set and it and all after it are not. The caller applies the set ones in order.
struct DataFileRead {
    enum class Outcome {
        Complete,      // all values read
        UnknownHeader, // the first line is neither header; nothing else was read
        Failed,        // the file ended early or a value did not convert
    };
    struct Entry {
        std::optional<float> time;
        std::optional<QString> date;
        std::optional<QString> timeOfDay;
        bool operator==(const Entry&) const = default;
    };

    Outcome outcome = Outcome::Failed;
    std::optional<bool> clockwise;
    std::optional<float> msSize;
    std::array<Entry, HighScoreTable::Size> entries; // entries[0] is entry 1
    std::optional<int> characterNumber;
    std::optional<bool> audioSwitch;

    // Copies every value that was read over `values`, leaving the others alone.
    void applyTo(DataFileValues& values) const;

    bool operator==(const DataFileRead&) const = default;
};

// The file text: 14 lines, each ending in CR LF.
QByteArray writeDataFile(const DataFileValues& values);

// Reads a file text. Never fails on malformed input other than by its outcome.
DataFileRead readDataFile(const QByteArray& bytes);

} // namespace pelgor
