/*
 * Checks the texts made from race times: a single score, the message after a race, the table box
 * and the clipboard line. The tests walk arrays of inputs and compare whole strings, \r line ends
 * included. The table texts are built from a table that one helper fills with fixed dates.
 */
#include "records/highscore.h"

#include <gtest/gtest.h>

#include <array>

namespace pelgor {
namespace {

// Entries count from 1, the array from 0. The number k also goes into the date and time of day, so
// entry 2 reads 02-13-2026 and 12:05:09 and a mixed-up entry shows.
HighScoreTable tableOf(std::array<float, 3> times) {
    HighScoreTable table;
    for (int k = 1; k <= 3; ++k)
        table.entry(k) = {times[k - 1], QStringLiteral("0%1-13-2026").arg(k),
                          QStringLiteral("1%1:05:09").arg(k)};
    return table;
}

TEST(HighScoreTexts, ScoreText) {
    // A blank stands where a minus sign would. Three decimals are kept, rounded and without
    // trailing zeros: 12.3456 gives 12.346, 0.5 loses its leading 0, and 0.0004 becomes 0.
    const struct {
        float time;
        const char* expected;
    } rows[] = {
        {12.34f, " 12.34"},    {9.5f, " 9.5"}, {9999, " 9999"}, {100, " 100"},
        {12.3456f, " 12.346"}, {0.5f, " .5"},  {0.0004f, " 0"}, {-3.25f, "-3.25"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.time);
        EXPECT_EQ(scoreText(row.time), QString::fromLatin1(row.expected));
    }
}

TEST(HighScoreTexts, ResultMessage) {
    const struct {
        float time;
        int rank;
        const char* expected;
    } rows[] = {
        {12.34f, 1, "You Have Done ! Try Again ?\rTime = 12.340\rHigh Score !"},
        {13.5f, 2, "You Have Done ! Try Again ?\rTime = 13.500\r2nd Score !"},
        {75.25f, 3, "You Have Done ! Try Again ?\rTime = 75.250\r3rd Score !"},
        {9.0004f, 0, "You Have Done ! Try Again ?\rTime = 9.000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rank);
        EXPECT_EQ(resultMessage(row.time, row.rank), QString::fromLatin1(row.expected));
        // Rank 0 means no place in the table, the one case here with an empty rank text.
        EXPECT_EQ(rankText(row.rank).isEmpty(), row.rank == 0);
    }
}

TEST(HighScoreTexts, TableAndClipboard) {
    const struct {
        const char* name;
        // 9999 marks an empty entry. Its text is left out but the \r between entries stays; entry
        // 1 is printed even when empty.
        std::array<float, 3> times;
        const char* table;
        const char* clipboard;
    } rows[] = {
        {"two entries",
         {12.34f, 13.5f, 9999},
         "(1) :  12.34\rDate = 01-13-2026\rTime = 11:05:09\r"
         "(2) :  13.5\rDate = 02-13-2026\rTime = 12:05:09\r",
         "(1): 12.34 (2): 13.5"},
        {"full table",
         {9.5f, 12.34f, 100},
         "(1) :  9.5\rDate = 01-13-2026\rTime = 11:05:09\r"
         "(2) :  12.34\rDate = 02-13-2026\rTime = 12:05:09\r"
         "(3) :  100\rDate = 03-13-2026\rTime = 13:05:09",
         "(1): 9.5 (2): 12.34 (3): 100"},
        {"empty table",
         {9999, 9999, 9999},
         "(1) :  9999\rDate = 01-13-2026\rTime = 11:05:09\r\r",
         "(1): 9999"},
        {"gap at entry 2",
         {12.34f, 9999, 14},
         "(1) :  12.34\rDate = 01-13-2026\rTime = 11:05:09\r\r"
         "(3) :  14\rDate = 03-13-2026\rTime = 13:05:09",
         "(1): 12.34 (3): 14"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const HighScoreTable table = tableOf(row.times);
        EXPECT_EQ(tableText(table), QString::fromLatin1(row.table));
        EXPECT_EQ(clipboardText(table), QString::fromLatin1(row.clipboard));
        EXPECT_EQ(clipboardMessage(table),
                  "HighScore Data is Copied to ClipBoard\r" + QString::fromLatin1(row.clipboard));
    }
}

} // namespace
} // namespace pelgor
