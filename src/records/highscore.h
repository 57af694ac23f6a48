#pragma once

#include <QLatin1StringView>
#include <QString>

#include <array>

namespace pelgor {

// The time of an entry nobody has earned yet.
inline constexpr float EmptyTime = 9999;

// One line of the high-score table: the race time in seconds and when it was run
// ("MM-dd-yyyy" and "hh:mm:ss"). An empty entry keeps the date and time of the
// start-up that created it.
struct HighScoreEntry {
    float time = EmptyTime;
    QString date;
    QString timeOfDay;

    bool isEmpty() const { return !(time < EmptyTime); }
    bool operator==(const HighScoreEntry&) const = default;
};

// The three best times, entry 1 being the best. Entries are numbered 1 to 3 as
// the player sees them.
class HighScoreTable {
  public:
    static constexpr int Size = 3;

    // All three entries empty, stamped with the given date and time of day.
    static HighScoreTable empty(const QString& date, const QString& timeOfDay);

    // k = 1 (best) to 3; anything else throws std::out_of_range.
    HighScoreEntry& entry(int k) { return entries_.at(k - 1); }
    const HighScoreEntry& entry(int k) const { return entries_.at(k - 1); }

    // Ranks a finished race and files it: the entry goes above the first entry
    // whose time it beats strictly, the ones below move down and the last drops
    // out. Returns the rank it took (1 to 3), or 0 when it beat none. An equal
    // time never displaces an entry.
    int enter(const HighScoreEntry& newEntry);

    bool operator==(const HighScoreTable&) const = default;

  private:
    std::array<HighScoreEntry, Size> entries_;
};

// Window titles of the boxes that show the table.
inline constexpr QLatin1StringView GoalTitle{"Goal !"};
inline constexpr QLatin1StringView HighScoreTitle{"High Score"};
inline constexpr QLatin1StringView PelgorTitle{"Pelgor"};

// CR + "High Score !", "2nd Score !" or "3rd Score !"; empty for rank 0.
QString rankText(int rank);

// The box after the goal: "You Have Done ! Try Again ?", the time and the rank text.
QString resultMessage(float time, int rank);

// A table time as the table and the clipboard show it: rounded to three
// decimals, then without trailing zeros and with a leading space (" 12.34").
QString scoreText(float time);

// The three entries with their dates; entries 2 and 3 only once they hold a time.
QString tableText(const HighScoreTable& table);

// The times on one line, "(1): 12.34 (2): 13.5", empty entries 2 and 3 left out.
QString clipboardText(const HighScoreTable& table);

// The box confirming the copy, showing what was copied.
QString clipboardMessage(const HighScoreTable& table);

} // namespace pelgor
