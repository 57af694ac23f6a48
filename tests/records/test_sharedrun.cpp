/*
 * Checks the text form of a shared run from both sides: what the writer puts out byte by byte, and
 * what the reader makes of good, altered and broken text. One hand-built run and its expected text
 * stand at the centre. The tests compare the two, then derive their variants by replacing a line
 * or a word of that text. A read gives either a run or a sentence naming the problem, so the tests
 * assert that a run is there before they look inside it. The last tests go through real files,
 * where the kind and size of the file decide whether it is read or replaced.
 */
#include "records/sharedrun.h"

#include "datafile_fixtures.h"
#include "hostilefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelgor {

// GoogleTest finds this by argument-dependent lookup, which does not look into an unnamed
// namespace, so it has to stand outside the one below. The run is shown as its file text, name
// cleaned by the writer: two runs that differ by no more than outer spaces in the name would print
// alike.
void PrintTo(const SharedRun& shared, std::ostream* os) {
    *os << '\n' << writeSharedRun(shared).toStdString();
}

namespace {

using namespace fixtures;

// A run whose metre k was counted at `reaction` + (k - 1) * `perMetre`.
Run steadyRun(float reaction, float perMetre) {
    // The result is 0 until the loop has filled the metre times, since it is taken from the last
    // of them.
    Run run{"2026-12-13", "14:05:09", 0, {}};
    for (int k = 1; k <= RaceMetres; ++k)
        run.metreTimes.push_back(reaction + float(k - 1) * perMetre);
    // With 0.5 and 0.125, metre 100 falls at 0.5 + 99 * 0.125 = 12.875. These times are multiples
    // of 1/8, which a float holds exactly, so the tests can compare runs for equality after a trip
    // through text.
    run.result = run.metreTimes.back();
    return run;
}

// This run and goldenText describe the same thing in two forms and have to change together. The
// name holds an apostrophe, spaces and one letter outside ASCII, so the UTF-8 encoding is tested
// as well.
SharedRun goldenRun() {
    return {QStringLiteral("Lumo's \u00fcber run"),
            {2, Direction::Anticlockwise},
            steadyRun(0.5f, 0.125f)};
}

// Puts a space before each time, giving " 0.5 0.625 0.75" and so on up to " 12.875". Because of
// the spaces a test can replace one whole word: " 2.5 " matches metre 17 and not the end of
// "12.5".
QByteArray times() {
    QByteArray line;
    // The loop runs over a data member of a temporary Run, which keeps the whole temporary alive
    // until the loop ends. Going through a function that returns a reference to the list would
    // not.
    for (float t : steadyRun(0.5f, 0.125f).metreTimes)
        line += ' ' + QByteArray::number(t);
    return line;
}

// The name's literal is broken after \xbc because a hex escape takes in every hex digit that
// follows, and the "be" of "ber" would be read as part of it. The result 12.875 is written by hand
// and has to equal the last of times().
const QByteArray goldenText = "Pelgor run 1\n"
                              "name Lumo's \xc3\xbc"
                              "ber run\n"
                              "category 2 anticlockwise\n"
                              "run 2026-12-13 14:05:09 12.875" +
                              times() + "\n";

TEST(SharedRunFormat, WritesGoldenTextAndReadsItBack) {
    EXPECT_EQ(writeSharedRun(goldenRun()), goldenText);
    // Reads the hand-written text, not the writer's output, so a mistake shared by writer and
    // reader cannot cancel itself out.
    const SharedRunRead read = readSharedRun(goldenText);
    ASSERT_TRUE(read.run) << read.problem.toStdString();
    EXPECT_EQ(*read.run, goldenRun());
    QByteArray crlf = goldenText;
    crlf.replace("\n", "\r\n");
    // The optional is compared with a run directly: an empty one is unequal to any run, so a
    // refused read fails the check without being dereferenced.
    EXPECT_EQ(readSharedRun(crlf).run, goldenRun()) << "CR LF line ends";
    // What some editors write: a byte-order mark in front, no end to the last line.
    const QByteArray mark = "\xef\xbb\xbf";
    EXPECT_EQ(readSharedRun(mark + goldenText).run, goldenRun()) << "a byte-order mark";
    EXPECT_EQ(readSharedRun(mark + crlf).run, goldenRun()) << "a byte-order mark and CR LF";
    // Removes the final line feed, leaving the fourth line unended.
    EXPECT_EQ(readSharedRun(goldenText.chopped(1)).run, goldenRun()) << "no end to the last line";

    // An empty name is allowed and has to come back empty, not be taken for a missing name line.
    SharedRun unnamed = goldenRun();
    unnamed.name.clear();
    EXPECT_EQ(readSharedRun(writeSharedRun(unnamed)).run, unnamed);
}

// The name is kept on one line, without spaces at its ends, and short.
TEST(SharedRunFormat, TheNameIsKeptOnOneShortLine) {
    // Both columns are UTF-8 bytes. In "two\nlines\r" the line feed inside becomes a space, while
    // the carriage return at the end is dropped like an outer space.
    const struct {
        const char* typed;
        const char* kept;
    } rows[] = {
        {"  Lumo  ", "Lumo"},
        {"two\nlines\r", "two lines"},
        {"a\ttab", "a tab"},
        {"0123456789012345678901234567890123456789TOO LONG",
         "0123456789012345678901234567890123456789"},
        {"0123456789012345678901234567890123456789", "0123456789012345678901234567890123456789"},
        // Characters, not UTF-16 units, are counted: 41 of two units each keep 40.
        {"\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82",
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"},
        // An emoji as the 40th character is kept whole, and one past it goes whole.
        {"012345678901234567890123456789012345678\xf0\x9f\x99\x82x",
         "012345678901234567890123456789012345678\xf0\x9f\x99\x82"},
        {"0123456789012345678901234567890123456789\xf0\x9f\x99\x82",
         "0123456789012345678901234567890123456789"},
        // More UTF-16 units than the limit, fewer characters: kept as they are.
        {"\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82",
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"
         "\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82\xf0\x9f\x99\x82"},
        {"a line\xe2\x80\xa8separator", "a line separator"},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        // Tests the cleaning function by itself; the lines after it test that the writer applies
        // the same cleaning.
        EXPECT_EQ(sharedRunName(QString::fromUtf8(row.typed)), QString::fromUtf8(row.kept));
        SharedRun shared = goldenRun();
        shared.name = QString::fromUtf8(row.typed);
        // The reader does not clean names: it refuses one that is too long, has outer spaces or
        // holds a tab. So the typed name gets through this round trip because the writer has
        // cleaned it first.
        const SharedRunRead read = readSharedRun(writeSharedRun(shared));
        ASSERT_TRUE(read.run) << read.problem.toStdString();
        EXPECT_EQ(read.run->name, QString::fromUtf8(row.kept));
    }
}

// The name is written as the windows show it: markup, entities and letters of
// any script as typed, the bidirectional controls gone (counted neither in
// the length nor at the ends).
TEST(SharedRunFormat, TheNameIsWrittenAsTheWindowsShowIt) {
    // Exactly at the limit of 40. The last row wraps it in two controls, 42 characters in all, and
    // expects it back uncut, so the controls have to go before the length is measured.
    const QString forty = QStringLiteral("0123456789012345678901234567890123456789");
    // In the row with U+200F, spaces stand on both sides of the control. Trimming before removing
    // the controls would leave " Lumo " there, so the order of the two steps matters.
    const struct {
        QString typed;
        QString written;
    } rows[] = {
        {QStringLiteral("<b>L</b> & <img src=x width=3000>"),
         QStringLiteral("<b>L</b> & <img src=x width=3000>")},
        {QStringLiteral("&lt;b&gt;"), QStringLiteral("&lt;b&gt;")},
        {QStringLiteral("\u202eLumo, pad 1x"), QStringLiteral("Lumo, pad 1x")},
        {QStringLiteral("Lumo \u2066\u05e9\u05dc\u05d5\u05dd\u2069"),
         QStringLiteral("Lumo \u05e9\u05dc\u05d5\u05dd")},
        {QStringLiteral(" \u200f Lumo \u061c"), QStringLiteral("Lumo")},
        {QStringLiteral("\u202e") + forty + QStringLiteral("\u202c"), forty},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed.toStdString());
        SharedRun shared = goldenRun();
        shared.name = row.typed;
        const QByteArray text = writeSharedRun(shared);
        // Looks at the raw second line, so that a control left in the file shows up even if the
        // reader would drop it. value(1) gives an empty array when there is no such line, which
        // fails the comparison instead of reading out of range.
        EXPECT_EQ(text.split('\n').value(1), "name " + row.written.toUtf8());
        const SharedRunRead read = readSharedRun(text);
        ASSERT_TRUE(read.run) << read.problem.toStdString();
        EXPECT_EQ(read.run->name, row.written);
    }
}

// Metre times as a run line gives them, a space before each: 100 times `time`.
QByteArray repeated(const char* time) {
    // The time is taken as text, so a row can give spellings such as "-0" or "1e-45" exactly as
    // the reader will meet them.
    QByteArray line;
    for (int k = 1; k <= RaceMetres; ++k)
        line += ' ' + QByteArray(time);
    return line;
}

// Metre k at k/100 of `finish`.
QByteArray evenTo(double finish) {
    // evenTo(10) gives " 0.1 0.2" and so on up to " 10". Multiplying by `finish` first keeps the
    // division in floating point.
    QByteArray line;
    for (int k = 1; k <= RaceMetres; ++k)
        line += ' ' + QByteArray::number(finish * k / RaceMetres);
    return line;
}

// A file that is not a whole run of this game's, or whose run no race of the
// game could be, says what is wrong with it, and where, in one sentence.
TEST(SharedRunFormat, SaysWhatIsWrongWithAFileThatIsNoRun) {
    // The split gives five parts: the four lines and an empty one after the last line feed.
    // Joining them again therefore restores that line feed.
    const QList<QByteArray> lines = goldenText.split('\n');
    auto with = [&](int index, const QByteArray& replacement) {
        QList<QByteArray> changed = lines;
        changed[index] = replacement;
        return changed.join('\n');
    };
    auto withRun = [&](const QByteArray& words) { return with(3, "run " + words); };
    // Ends with a space, and times() begins with one, so `when` + "12.875" + times() gives the
    // words of the good run line. Rows then spoil a single part of it.
    const QByteArray when = "2026-12-13 14:05:09 ";
    // Also expected for versions "0" and "01", and for two byte-order marks, as no more than one
    // mark is skipped.
    const QByteArray notOurs = "It is not a run of Pelgor with Lumo!";
    // Version 3 is the first that counts as later, since the reader takes versions 1 and 2.
    const QByteArray later = "It was written by a later version of the game.";
    // Rows fill in %1 on a copy, because replace changes the array it is called on. The message
    // shows the number as parsed, not the word from the file: "1E+30" is reported as "1e+30".
    const QByteArray size = "On line 3, the pad size x%1 is not one the game offers (x1 to x5).";
    // Expected for results of -1, 0 and 0.001. A result of 0.02 is the first tick itself and
    // passes this check; with its 100th metre at 10 s, 9.98 s later, it meets the check on the
    // 1.02 s gap instead.
    const QByteArray beforeTick =
        "On line 4, the result comes before the race clock's first tick, 20 ms after GO.";
    const QByteArray tooLong = "On line 2, the name is longer than 40 characters.";
    // Covers NUL, a carriage return inside the line and the C1 range as well. A tab and a line
    // separator have messages of their own. The row with the NUL gives its length, 10, because a
    // plain C string would end at "name Lu".
    const QByteArray control = "On line 2, the name holds a control character.";
    // Three ways to be invalid are tried: a byte that never occurs in UTF-8, an overlong form and
    // an encoded surrogate.
    const QByteArray noUtf8 = "On line 2, the name is not UTF-8 text.";
    // A no-break space counts as a space here too.
    const QByteArray spaces = "On line 2, the name begins or ends with a space.";
    // Repeated 41 times it is one character over the limit, though 82 UTF-16 units long.
    const QByteArray smile = "\xf0\x9f\x99\x82"; // one character, two UTF-16 units
    // Most rows spoil one thing, so the message shows which check caught it. For instance, " 0.5 "
    // replaced by " 9 " puts metre 1 at 9 s and leaves metre 2 at 0.625 s, which is reported as
    // metre 2 counted before metre 1.
    const struct {
        const char* name;
        QByteArray text;
        QByteArray problem;
    } rows[] = {
        {"the game's record", "Pelgor runs 2\nghost on\n", notOurs},
        {"the data file", "\"Brantic Lumo! Score/Config\"\r\n", notOurs},
        {"nothing", "", notOurs},
        {"a byte-order mark and nothing", "\xef\xbb\xbf", notOurs},
        {"two byte-order marks", "\xef\xbb\xbf\xef\xbb\xbf" + goldenText, notOurs},
        {"binary noise", QByteArray("\0\xff\n\n\0", 5), notOurs},
        {"a later version", with(0, "Pelgor run 3"), later},
        {"version 0", with(0, "Pelgor run 0"), notOurs},
        {"a version with a leading 0", with(0, "Pelgor run 01"), notOurs},
        {"the header alone", "Pelgor run 1\n", "It ends after line 1, and a run file has 4 lines."},
        {"the run's line missing", lines.mid(0, 3).join('\n') + '\n',
         "It ends after line 3, and a run file has 4 lines."},
        {"a line more", goldenText + "extra\n", "It goes on after line 4, where a run file ends."},
        {"an empty line more", goldenText + "\n",
         "It goes on after line 4, where a run file ends."},
        {"no name line", with(1, "title Lumo"), "On line 2, the run's name is missing."},
        {"a name that is no UTF-8", with(1, "name Lumo\xff"), noUtf8},
        {"a name with an overlong UTF-8 form", with(1, "name Lumo\xc0\xaf"), noUtf8},
        {"a name with a half of a surrogate pair", with(1, "name Lumo\xed\xa0\x80"), noUtf8},
        {"a name with a tab", with(1, "name Lumo\tfast"), "On line 2, the name holds a tab."},
        {"a name with a control character", with(1, "name Lumo\x01"), control},
        {"a name with a NUL", with(1, QByteArray("name Lu\0mo", 10)), control},
        {"a name with a CR inside", with(1, "name Lu\rmo"), control},
        {"a name with a C1 control character", with(1, "name Lumo\xc2\x85"), control},
        {"a name with a line separator",
         with(1, "name Lumo\xe2\x80\xa8"
                 "fast"),
         "On line 2, the name holds a line break."},
        {"a name with a space at its end", with(1, "name Lumo "), spaces},
        {"a name with a no-break space in front", with(1, "name \xc2\xa0Lumo"), spaces},
        {"a name of 41 characters", with(1, "name " + QByteArray(41, 'L')), tooLong},
        {"a name of 41 characters of two UTF-16 units", with(1, "name " + smile.repeated(41)),
         tooLong},
        {"no category line", with(2, "pad 2 anticlockwise"),
         "On line 3, the run's category is missing."},
        {"an unknown direction", with(2, "category 2 sideways"),
         "On line 3, the direction is neither clockwise nor anticlockwise."},
        {"a pad size that is no number", with(2, "category x2 clockwise"),
         "On line 3, the pad size is not a number."},
        {"a category with a word more", with(2, "category 2 anticlockwise x"),
         "On line 3, the word after the direction is not touch."},
        {"touch misspelt", with(2, "category 2 anticlockwise tuch"),
         "On line 3, the word after the direction is not touch."},
        {"touch before the direction", with(2, "category 2 touch anticlockwise"),
         "On line 3, the direction is neither clockwise nor anticlockwise."},
        {"a word after touch", with(2, "category 2 anticlockwise touch x"),
         "On line 3, the category is not a pad size and a direction."},
        {"touch alone", with(2, "category touch"),
         "On line 3, the category is not a pad size and a direction."},
        {"a race by touch on the x6 pad", with(2, "category 6 clockwise touch"),
         QByteArray(size).replace("%1", "6")},
        {"a pad of size 0", with(2, "category 0 clockwise"), QByteArray(size).replace("%1", "0")},
        {"the x6 pad", with(2, "category 6 clockwise"), QByteArray(size).replace("%1", "6")},
        {"the x99 pad", with(2, "category 99 clockwise"), QByteArray(size).replace("%1", "99")},
        {"the x2.5 pad", with(2, "category 2.5 clockwise"), QByteArray(size).replace("%1", "2.5")},
        {"the x0.0001 pad", with(2, "category 0.0001 clockwise"),
         QByteArray(size).replace("%1", "0.0001")},
        {"the x1E+30 pad", with(2, "category 1E+30 clockwise"),
         QByteArray(size).replace("%1", "1e+30")},
        {"no run line", with(3, "race " + lines[3].mid(4)),
         "On line 4, the run itself is missing."},
        {"99 times", with(3, lines[3].left(lines[3].lastIndexOf(' '))),
         "On line 4, the run is not a date, a time of day, a result and 100 metre times, a "
         "space apart."},
        {"a result that is no number", withRun(when + "fast" + times()),
         "On line 4, the result is not a number."},
        {"a metre time that is no number",
         withRun(when + "12.875" + times().replace(" 2.5 ", " x ")),
         "On line 4, the time of metre 17 is not a number."},
        {"times that fall", withRun(when + "12.875" + times().replace(" 0.5 ", " 9 ")),
         "On line 4, metre 2 is counted before metre 1."},
        {"the date 9999-99-99", withRun("9999-99-99 14:05:09 12.875" + times()),
         "On line 4, the date is not a day of the calendar written YYYY-MM-DD."},
        {"the time 99:99:99", withRun("2026-12-13 99:99:99 12.875" + times()),
         "On line 4, the time of day is not one from 00:00:00 to 23:59:59."},
        {"a negative result", withRun(when + "-1" + times()), beforeTick},
        {"every time 0", withRun(when + "0" + repeated("0")), beforeTick},
        {"a run of 0.001 s", withRun(when + "0.001" + repeated("0.001")), beforeTick},
        {"a result of 0 with the times up to 10 s", withRun(when + "0" + evenTo(10)), beforeTick},
        {"the first tick with the times up to 10 s", withRun(when + "0.02" + evenTo(10)),
         "On line 4, the 100th metre comes more than 1.02 s after the result, the race clock's "
         "last tick before it."},
        {"times of -0", withRun(when + "12.875" + repeated("-0")),
         "On line 4, metre 1 is counted before GO."},
        {"times of 1e-45 s", withRun(when + "12.875" + repeated("1e-45")),
         "On line 4, metre 1 is counted sooner after GO than the race clock can tell."},
        {"a last time of 1e30 s",
         withRun(when + "12.875" + times().left(times().lastIndexOf(' ')) + " 1e30"),
         "On line 4, metre 100 is counted later than the race clock can count."},
        {"a result of 500 s", withRun(when + "500" + repeated("500")),
         "On line 4, the result is later than the race clock's first tick past the 60 s time "
         "limit."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const SharedRunRead read = readSharedRun(row.text);
        EXPECT_FALSE(read.run.has_value());
        // The whole sentence is compared, so rewording a message in the reader means changing it
        // here as well.
        EXPECT_EQ(read.problem.toStdString(), row.problem.toStdString());
    }
}

// A run by touch says so after its direction, in a file of the second version,
// which a copy of the game from before races by touch refuses as a later
// version's; a run with the pointer is written as it always was, in a file
// that copy reads. Either version is read, as the run it holds.
TEST(SharedRunTouch, ARunByTouchSaysSoAndARunWithThePointerIsWrittenAsBefore) {
    SharedRun byTouch = goldenRun();
    // This one field decides both the extra word and the version in the header.
    byTouch.category.input = RaceInput::Touch;
    QByteArray touchText = goldenText;
    // replace works in place and returns the array itself, so the second call goes on with the
    // text that already has the new header.
    touchText.replace("Pelgor run 1\n", "Pelgor run 2\n")
        .replace("category 2 anticlockwise\n", "category 2 anticlockwise touch\n");
    // A text the writer does not produce for this run: version 2 without the word touch. The
    // reader has to take it, and the missing word then means the pointer.
    QByteArray secondVersionPointer = goldenText;
    secondVersionPointer.replace("Pelgor run 1\n", "Pelgor run 2\n");
    const struct {
        const char* name;
        SharedRun run;
        QByteArray text;
    } rows[] = {
        {"a run by touch", byTouch, touchText},
        {"a run with the pointer", goldenRun(), goldenText},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(writeSharedRun(row.run), row.text);
        const SharedRunRead read = readSharedRun(row.text);
        ASSERT_TRUE(read.run) << read.problem.toStdString();
        EXPECT_EQ(*read.run, row.run);
        // Copies the text before changing its line ends, as the row is const.
        EXPECT_EQ(readSharedRun("\xef\xbb\xbf" + QByteArray(row.text).replace("\n", "\r\n")).run,
                  row.run)
            << "a byte-order mark and CR LF";
    }
    const SharedRunRead pointer = readSharedRun(secondVersionPointer);
    ASSERT_TRUE(pointer.run) << pointer.problem.toStdString();
    EXPECT_EQ(pointer.run->category.input, RaceInput::Pointer);
    // The rest of the text is good version 2 content, so the refusal comes from the version number
    // alone.
    EXPECT_EQ(readSharedRun(QByteArray(touchText).replace("Pelgor run 2", "Pelgor run 3")).problem,
              "It was written by a later version of the game.");
}

// What may stand where a run file is chosen: only a regular file (or a link to
// one) of at most 16 KB is read, and at once; saving replaces only a regular
// file or a link, never what the link points at.
class SharedRunSpecial : public SpecialFileTest {
  protected:
    // The test looks for this same text in other_ after saving a run with a different name, so a
    // save that went through a link would show.
    void SetUp() override { make("Lumo.pelgor-run", "other.pelgor-run", goldenText); }
};

TEST_P(SharedRunSpecial, LoadsOnlyARegularFileAndSavesOnlyOverOneOrALink) {
    // An account such as root can open a file whose permissions forbid reading, and then the
    // expectation for this kind cannot hold, so its load check is left out. The name is tested
    // first, so no other kind is opened here. The view compares characters, where bare pointers
    // would compare addresses.
    if (QByteArrayView(GetParam().name) != "UnreadableFile" ||
        !QFile(path_).open(QFile::ReadOnly)) {
        // Has to come before the save, which may put a regular file at path_.
        const SharedRunRead read = loadSharedRun(path_);
        EXPECT_EQ(read.run.has_value(), GetParam().readable) << read.problem.toStdString();
        if (!GetParam().readable) {
            EXPECT_FALSE(read.problem.isEmpty());
        }
    }
    SharedRun other = goldenRun();
    other.name = QStringLiteral("Other");
    QString error;
    const bool saved = saveSharedRun(path_, other, &error);
    // Checked whether or not the save succeeded: a failed save must not have touched the other
    // file either.
    EXPECT_EQ(readAll(other_), goldenText) << "written through a link";
    EXPECT_EQ(saved, GetParam().replaceable) << error.toStdString();
    if (saved) {
        // A save over a link replaces the link itself, leaving a regular file that can be loaded
        // again.
        EXPECT_FALSE(QFileInfo(path_).isSymLink());
        EXPECT_EQ(loadSharedRun(path_).run, other);
    } else {
        EXPECT_FALSE(error.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SharedRunSpecial, testing::ValuesIn(specialFiles),
                         [](const testing::TestParamInfo<SpecialFile>& info) {
                             // GoogleTest builds the test's name from this, so the names in the
                             // table have to be unique and made of letters, digits and
                             // underscores.
                             return std::string(info.param.name);
                         });

TEST(SharedRunStore, AFileTooLargeOrMissingIsNoRun) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(loadSharedRun(dir.filePath("missing.pelgor-run")).run);
    const QString large = dir.filePath("large.pelgor-run");
    // Larger than the limit by the length of the golden text. The start is a good run, so reading
    // just the first part of the file and accepting it would be noticed.
    ASSERT_TRUE(writeAll(large, goldenText + QByteArray(MaxSharedRunBytes, '\n')));
    const SharedRunRead read = loadSharedRun(large);
    EXPECT_FALSE(read.run);
    EXPECT_TRUE(read.problem.contains("16 KB")) << read.problem.toStdString();
}

} // namespace
} // namespace pelgor
