/*
 * Files a finished race in the fixed three-entry table and builds the texts that show it.
 * rankText() puts into words the rank that enter() returns, and resultMessage() appends it to the
 * time. The table box and the clipboard both format times through scoreText(), so a time reads the
 * same in each.
 */
#include "records/highscore.h"

#include "base/dialogs.h"
#include "base/numbertext.h"

namespace pelgor {

HighScoreTable HighScoreTable::empty(const QString& date, const QString& timeOfDay) {
    HighScoreTable table;
    for (HighScoreEntry& e : table.entries_)
        e = HighScoreEntry{EmptyTime, date, timeOfDay};
    return table;
}

int HighScoreTable::enter(const HighScoreEntry& newEntry) {
    for (int rank = 1; rank <= Size; ++rank) {
        if (newEntry.time < entry(rank).time) {
            // Entries move from the bottom up, so each is copied before it is overwritten: with
            // 10, 12 and 15 in the table, a new 11 first sends 12 to entry 3, then takes entry 2.
            for (int k = Size; k > rank; --k)
                entry(k) = entry(k - 1);
            entry(rank) = newEntry;
            return rank;
        }
    }
    return 0;
}

QString rankText(int rank) {
    switch (rank) {
    case 1:
        return CR + QStringLiteral("High Score !");
    case 2:
        return CR + QStringLiteral("2nd Score !");
    case 3:
        return CR + QStringLiteral("3rd Score !");
    default:
        return {};
    }
}

QString resultMessage(float time, int rank) {
    return QStringLiteral("You Have Done ! Try Again ?") + CR + QStringLiteral("Time = ") +
           timeText(time) + rankText(rank);
}

QString scoreText(float time) {
    // The rounded text read back as a number, so "12.340" shows as " 12.34".
    return numberText(timeText(time).toDouble());
}

namespace {

QString entryText(const HighScoreTable& table, int k) {
    const HighScoreEntry& e = table.entry(k);
    return QStringLiteral("(%1) : ").arg(k) + scoreText(e.time) + CR + QStringLiteral("Date = ") +
           e.date + CR + QStringLiteral("Time = ") + e.timeOfDay;
}

} // namespace

QString tableText(const HighScoreTable& table) {
    QString text = entryText(table, 1);
    for (int k = 2; k <= HighScoreTable::Size; ++k) {
        // The break is added even when the entry is empty, so a table holding only entry 1 ends in
        // two of them. Entry 1 is shown even when it is empty itself.
        text += CR;
        if (!table.entry(k).isEmpty())
            text += entryText(table, k);
    }
    return text;
}

QString clipboardText(const HighScoreTable& table) {
    QString text = QStringLiteral("(1):") + scoreText(table.entry(1).time);
    for (int k = 2; k <= HighScoreTable::Size; ++k) {
        if (!table.entry(k).isEmpty())
            text += QStringLiteral(" (%1):").arg(k) + scoreText(table.entry(k).time);
    }
    return text;
}

QString clipboardMessage(const HighScoreTable& table) {
    return QStringLiteral("HighScore Data is Copied to ClipBoard") + CR + clipboardText(table);
}

} // namespace pelgor
