/*
 * Checks the data file at three levels: turning values into bytes and back, saving and loading on
 * a real disk, and two copies of the program sharing one file. The format tests change the golden
 * file line by line, or at random, and compare the result with readOf, which says what a reader
 * that stopped after a given line must hold. The disk tests each work in their own temporary
 * folder and look at the folder's contents as well as the file, so that leftover copies are
 * noticed. Parameterized tables supply the ways a save can fail and the special files that may
 * stand at the path.
 */
#include "records/datafile.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelgor {

// Readable failure output for the read results.
void PrintTo(const DataFileRead& read, std::ostream* os) {
    // gtest finds PrintTo through the namespace of its argument, so the function stands in pelgor
    // and outside the unnamed namespace below. The lambda prints a dash for a missing value and at
    // most 40 characters of a text, as some cases hold very long ones.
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

namespace {

using Outcome = DataFileRead::Outcome;

// The marker text keeps a file that cannot be opened apart from an empty one in the comparisons.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<cannot read>";
    return file.readAll();
}

// Opening with WriteOnly empties an existing file, so the bytes given are its whole contents
// afterwards.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The state the golden file below was written from.
DataFileValues goldenValues() {
    // The times are exact in a float, so they can be compared for equality after a round trip.
    // Entry 3, with 9999, counts as an empty place in the sharing test further down.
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

// Must stay in step with goldenValues. The line numbers used throughout the tests count these
// lines from 1: header, clockwise, size, three lines for each of the three entries, character,
// audio.
const QByteArray goldenBytes = "\"Brantic Lumo! Score/Config\"\r\n"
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

// The golden file's 14 lines, without their line ends.
QList<QByteArray> goldenLines() {
    // The bytes end in LF, so the split gives 15 pieces, the last one empty; that one is removed.
    // Chopping one byte then takes the CR off each remaining line.
    QList<QByteArray> lines = goldenBytes.split('\n');
    lines.removeLast();
    for (QByteArray& line : lines)
        line.chop(1);
    return lines;
}

// Every line gets a line end, the last one included. The parameter lets the reader cases try LF or
// CR alone.
QByteArray joined(const QList<QByteArray>& lines, const QByteArray& lineEnd = "\r\n") {
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + lineEnd;
    return bytes;
}

// The golden file with line `number` (1-based) replaced.
QByteArray goldenWithLine(int number, const QByteArray& line) {
    // The new line may be longer or shorter than the old one, as the file is put together again
    // from its lines.
    QList<QByteArray> lines = goldenLines();
    lines[number - 1] = line;
    return joined(lines);
}

// What a read of `values`' file yields once lines 1 to `lastLine` have been read.
DataFileRead readOf(const DataFileValues& values, int lastLine, Outcome outcome) {
    // All values start out missing, so a lastLine of 0 or 1 gives a result that holds nothing but
    // the outcome: the header carries no value.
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

DataFileRead completeRead(const DataFileValues& values) {
    return readOf(values, 14, Outcome::Complete);
}

// Lets a case state just the value in which it differs from the golden state; the change works on
// a fresh copy.
DataFileValues goldenWith(const std::function<void(DataFileValues&)>& change) {
    DataFileValues v = goldenValues();
    change(v);
    return v;
}

// How many values a read set, counting in file order up to the first missing
// one; -1 when a later value is set after a missing one.
int setPrefix(const DataFileRead& r) {
    std::vector<bool> set{r.clockwise.has_value(), r.msSize.has_value()};
    for (const DataFileRead::Entry& e : r.entries) {
        set.push_back(e.time.has_value());
        set.push_back(e.date.has_value());
        set.push_back(e.timeOfDay.has_value());
    }
    set.push_back(r.characterNumber.has_value());
    set.push_back(r.audioSwitch.has_value());
    // If clockwise and size are set and entry 1's time is not, the result is 2, unless a later
    // flag is true, which gives -1. When all are set, the second search runs over an empty range
    // and the result is 13.
    const auto firstUnset = std::find(set.begin(), set.end(), false);
    if (std::find(firstUnset, set.end(), true) != set.end())
        return -1;
    return static_cast<int>(firstUnset - set.begin());
}

// ---------------------------------------------------------------------------

TEST(DataFileFormat, WritesGoldenBytesAndReadsThemBack) {
    // Picks values at the edges of the number format: a size that needs an exponent, a fraction
    // written without its leading zero, a tiny time with a negative exponent, a negative whole
    // number, and empty texts.
    DataFileValues odd;
    odd.options.direction = Direction::Anticlockwise;
    odd.options.MSSize = 1e30f;
    odd.table.entry(1) = {.5f, "02-29-2028", "00:00:01"};
    odd.table.entry(2) = {1.5e-07f, "", ""};
    odd.table.entry(3) = {-3, "12-31-1999", "23:59:59"};
    odd.options.CharacterNumber = 0;
    odd.options.AudioOn = true;
    const QByteArray oddBytes = "\"Brantic Lumo! Score/Config\"\r\n"
                                "\"Clockwise\",#FALSE#\r\n"
                                "\"MSSize\",1E+30\r\n"
                                "\"HighScore(1):\",.5\r\n"
                                "\"Date\",\"02-29-2028\"\r\n"
                                "\"Time\",\"00:00:01\"\r\n"
                                "\"HighScore(2):\",1.5E-07\r\n"
                                "\"Date\",\"\"\r\n"
                                "\"Time\",\"\"\r\n"
                                "\"HighScore(3):\",-3\r\n"
                                "\"Date\",\"12-31-1999\"\r\n"
                                "\"Time\",\"23:59:59\"\r\n"
                                "\"Character Number\",0\r\n"
                                "\"Audio Switch\",#TRUE#\r\n";

    // Each row is checked in both directions, so an error made alike in writer and reader still
    // shows against the fixed bytes.
    const struct {
        const char* name;
        DataFileValues values;
        QByteArray bytes;
    } rows[] = {
        {"typical state", goldenValues(), goldenBytes},
        {"odd numbers", odd, oddBytes},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(writeDataFile(row.values), row.bytes);

        const DataFileRead read = readDataFile(row.bytes);
        EXPECT_EQ(read, completeRead(row.values));
        // The values start from their defaults, so the equality below also shows that applyTo
        // carries over every value that was read.
        DataFileValues applied;
        read.applyTo(applied);
        EXPECT_EQ(applied, row.values);
    }
}

// One input for the reader and the whole result expected from it, missing values included. The
// name appears in the trace when a case fails.
struct ReaderCase {
    std::string name;
    QByteArray bytes;
    DataFileRead expected;
};

// Most cases change a single line of the golden file. Where that line cannot be read, the expected
// result is readOf up to the line before it, as reading stops at the first bad value and keeps the
// earlier ones.
std::vector<ReaderCase> readerCases() {
    const DataFileValues golden = goldenValues();
    std::vector<ReaderCase> cases;

    const QList<QByteArray> lines = goldenLines();
    // With missing at 5 the file holds four lines, so the direction, the size and entry 1's time
    // are set and the rest is not. With 1 the file is empty, which counts as a failure and not as
    // an unknown header.
    for (int missing = 1; missing <= 14; ++missing) {
        cases.push_back({"file ends before line " + std::to_string(missing),
                         joined(lines.first(missing - 1)),
                         readOf(golden, missing - 1, Outcome::Failed)});
    }
    // A label and comma without a value do not count as a size of 0: the size stays missing.
    cases.push_back({"file ends after the comma of line 3", joined(lines.first(2)) + "\"MSSize\",",
                     readOf(golden, 2, Outcome::Failed)});
    cases.push_back({"file ends after the label of line 14",
                     joined(lines.first(13)) + "\"Audio Switch\"",
                     readOf(golden, 13, Outcome::Failed)});
    cases.push_back(
        {"file ends inside a quoted date", joined(lines.first(4)) + "\"Date\",\"12-13", [&] {
             DataFileRead r = readOf(golden, 5, Outcome::Failed);
             r.entries[0].date = "12-13";
             return r;
         }()});
    // Drops the final CR LF; the end of the file ends the last value just as well.
    cases.push_back(
        {"last line without its line end", goldenBytes.chopped(2), completeRead(golden)});
    cases.push_back({"LF-only line ends", joined(lines, "\n"), completeRead(golden)});
    cases.push_back({"CR-only line ends", joined(lines, "\r"), completeRead(golden)});

    // The header.
    cases.push_back({"earlier edition's header", goldenWithLine(1, "\"Brantic Score/Config\""),
                     completeRead(golden)});
    cases.push_back({"unquoted header", goldenWithLine(1, "Brantic Lumo! Score/Config  "),
                     completeRead(golden)});
    // The 13 lines after the header are valid here, yet none of them may be read once the header
    // is refused.
    cases.push_back({"unknown header", goldenWithLine(1, "\"Brantic Lumo! Score/Config 2\""),
                     readOf(golden, 0, Outcome::UnknownHeader)});
    cases.push_back({"header in other letter case",
                     goldenWithLine(1, "\"BRANTIC LUMO! SCORE/CONFIG\""),
                     readOf(golden, 0, Outcome::UnknownHeader)});

    // Labels are skipped, never compared.
    {
        // Gives each line after the header a new label. No golden value holds a comma, so the last
        // comma of a line is the one before its value, and mid keeps that comma.
        QList<QByteArray> relabelled = lines;
        for (int i = 1; i < relabelled.size(); ++i) {
            const qsizetype comma = relabelled[i].lastIndexOf(',');
            relabelled[i] = "\"Label " + QByteArray::number(i) + "\"" + relabelled[i].mid(comma);
        }
        relabelled[2] = "7,7"; // an unquoted number as a label
        cases.push_back({"labels that differ", joined(relabelled), completeRead(golden)});
    }

    // Booleans.
    cases.push_back({"Boolean 0 is false", goldenWithLine(2, "\"Clockwise\",0"),
                     completeRead(goldenWith(
                         [](auto& v) { v.options.direction = Direction::Anticlockwise; }))});
    // Numbers stand for Booleans too: 0 is false, anything else true.
    cases.push_back({"Boolean -1 is true", goldenWithLine(14, "\"Audio Switch\",-1"),
                     completeRead(goldenWith([](auto& v) { v.options.AudioOn = true; }))});
    // The fraction must not be rounded down to 0 before the test, and the spaces around it must
    // not matter.
    cases.push_back({"Boolean .5 is true", goldenWithLine(14, "\"Audio Switch\", .5 "),
                     completeRead(goldenWith([](auto& v) { v.options.AudioOn = true; }))});
    cases.push_back({"bad Boolean on line 2", goldenWithLine(2, "\"Clockwise\",True"),
                     readOf(golden, 1, Outcome::Failed)});
    cases.push_back({"bad Boolean on line 14", goldenWithLine(14, "\"Audio Switch\",#MAYBE#"),
                     readOf(golden, 13, Outcome::Failed)});

    // The pad size is taken as it is.
    const std::vector<std::pair<QByteArray, float>> sizes{
        {"7", 7},  {"0", 0},  {"-2", -2},  {"1E+30", 1e30f}, {".5", .5f}, {"1.5E-07", 1.5e-7f},
        {"+3", 3}, {"2.", 2}, {"\"4\"", 4}};
    // Negative, zero and huge sizes come back unchanged: the reader applies no range of its own to
    // them.
    for (const auto& [text, size] : sizes) {
        // The size is copied into s because a structured binding cannot itself be captured by a
        // lambda before C++20.
        cases.push_back({"size " + text.toStdString(), goldenWithLine(3, "\"MSSize\"," + text),
                         completeRead(goldenWith([s = size](auto& v) { v.options.MSSize = s; }))});
    }
    // 1E+39 fits a double but not a float, whose largest value is about 3.4E+38, and 1E+400 fits
    // neither. The others are not numbers from start to end: a valid beginning, as in 12abc, is
    // not enough.
    for (const QByteArray text : {"abc", "NaN", "inf", "1E+39", "1E+400", "1.2.3", "12abc", "- 3",
                                  "#TRUE#", "1E", "0x10"}) {
        cases.push_back({"size " + text.toStdString() + " does not convert",
                         goldenWithLine(3, "\"MSSize\"," + text),
                         readOf(golden, 2, Outcome::Failed)});
    }
    cases.push_back({"entry 2's time does not convert",
                     goldenWithLine(7, "\"HighScore(2):\",13.5s"),
                     readOf(golden, 6, Outcome::Failed)});
    // Too small a number becomes 0 and reading goes on, unlike one that is too large.
    cases.push_back({"a tiny time reads as 0", goldenWithLine(10, "\"HighScore(3):\",1E-400"),
                     completeRead(goldenWith([](auto& v) { v.table.entry(3).time = 0; }))});

    // The character number.
    const std::vector<std::pair<QByteArray, int>> characters{
        {"20", 20},  {"5", 0},  {"\" 8abc\"", 8}, {"8abc", 8},   {"\"abc\"", 0},
        {"16.5", 0}, {"-4", 0}, {"4E0", 4},       {"1E+999", 0}, {"\"\"", 0}};
    // Unlike the size, this line does not stop the read for any of these texts. A leading number
    // counts, so 8abc gives 8, but a text without one, or a number the program does not accept,
    // such as 5 or 16.5, gives 0.
    for (const auto& [text, number] : characters) {
        cases.push_back(
            {"character " + text.toStdString(), goldenWithLine(13, "\"Character Number\"," + text),
             completeRead(goldenWith([n = number](auto& v) { v.options.CharacterNumber = n; }))});
    }

    // Texts.
    // A date or time far longer than the program writes fails like a bad number.
    const QString longestDate(MaxDateTimeLength, u'7');
    // Together with the loop below this pins the limit from both sides: MaxDateTimeLength
    // characters are read in full, one more fails.
    cases.push_back(
        {"date of the longest length read",
         goldenWithLine(5, "\"Date\",\"" + longestDate.toLatin1() + "\""),
         completeRead(goldenWith([&](auto& v) { v.table.entry(1).date = longestDate; }))});
    for (const qsizetype length : {MaxDateTimeLength + 1, qsizetype(100'000)}) {
        const QByteArray tooLong(length, '7');
        cases.push_back({"date of " + std::to_string(length) + " characters",
                         goldenWithLine(5, "\"Date\",\"" + tooLong + "\""),
                         readOf(golden, 4, Outcome::Failed)});
        cases.push_back({"time of day of " + std::to_string(length) + " characters",
                         goldenWithLine(12, "\"Time\"," + tooLong),
                         readOf(golden, 11, Outcome::Failed)});
    }
    // Spaces around an unquoted text are dropped, so the date equals the golden one.
    cases.push_back({"unquoted date with spaces around",
                     goldenWithLine(8, "\"Date\",  01-02-2027  "), completeRead(golden)});
    // Between quotes a comma belongs to the text and does not end the value.
    cases.push_back(
        {"quoted time holding a comma", goldenWithLine(6, "\"Time\",\"14,05\""),
         completeRead(goldenWith([](auto& v) { v.table.entry(1).timeOfDay = "14,05"; }))});
    cases.push_back({"text after a closing quote is dropped",
                     goldenWithLine(11, "\"Date\",\"12-13-2026\"xyz"), completeRead(golden)});
    // Each byte becomes one character, as in Latin-1. Read as UTF-8, these two bytes would not
    // form valid text.
    cases.push_back({"bytes beyond ASCII in a date", goldenWithLine(11, "\"Date\",\"\xe9\xff\""),
                     completeRead(goldenWith([](auto& v) {
                         v.table.entry(3).date = QString::fromLatin1("\xe9\xff");
                     }))});
    return cases;
}

// Compares the whole result, so a value that was set although reading should have stopped before
// it fails the case too.
TEST(DataFileFormat, ReaderCases) {
    for (const ReaderCase& c : readerCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readDataFile(c.bytes), c.expected);
    }
}

// Holds for any input, however broken: the values set form an unbroken run from the start of the
// file, and their number fits the outcome. An ASSERT leaves only this function, so callers that
// loop look at HasFailure themselves.
void expectConsistent(const DataFileRead& r) {
    const int prefix = setPrefix(r);
    ASSERT_GE(prefix, 0) << "a value is set after a missing one";
    switch (r.outcome) {
    case Outcome::Complete:
        EXPECT_EQ(prefix, 13);
        break;
    case Outcome::UnknownHeader:
        EXPECT_EQ(prefix, 0);
        break;
    case Outcome::Failed:
        // A failed read lacks at least the value it failed on; if all 13 were there, the outcome
        // would have to be Complete.
        EXPECT_LT(prefix, 13);
        break;
    }
    // No input may bring an infinity or a NaN into the size or the times.
    if (r.msSize) {
        EXPECT_TRUE(std::isfinite(*r.msSize));
    }
    for (const DataFileRead::Entry& e : r.entries) {
        if (e.time) {
            EXPECT_TRUE(std::isfinite(*e.time));
        }
    }
    // Whatever number the file holds, the reader hands on one from CharacterNumbers.
    if (r.characterNumber) {
        EXPECT_NE(std::find(CharacterNumbers.begin(), CharacterNumbers.end(), *r.characterNumber),
                  CharacterNumbers.end());
    }
}

// Tries every length from the empty file to the full one, so cuts fall inside labels, quotes and
// numbers as well as between lines.
TEST(DataFileFormat, EveryTruncationOfAValidFileFails) {
    int lastPrefix = 0;
    for (qsizetype length = 0; length <= goldenBytes.size(); ++length) {
        SCOPED_TRACE(length);
        const DataFileRead r = readDataFile(goldenBytes.first(length));
        expectConsistent(r);
        // Only the final line end may be cut off.
        EXPECT_EQ(r.outcome == Outcome::Complete, length >= goldenBytes.size() - 2);
        // A longer start of the file never yields fewer values.
        EXPECT_GE(setPrefix(r), lastPrefix);
        // Kept for the next, one byte longer start: a further byte may add a value but must not
        // take one away.
        lastPrefix = setPrefix(r);
        // Stops at the first bad length, as the ones after it would mostly repeat the same
        // message.
        if (testing::Test::HasFailure())
            break;
    }
}

TEST(DataFileFormat, SurvivesRandomAndMutatedFiles) {
    // The fixed seed gives the generator the same sequence on each run, so a failing round can be
    // run again. below gives 0 to n - 1 and needs n above 0.
    std::mt19937 random(20261213);
    auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Quotes, commas and line ends stand in the string more than once, so they are drawn more
    // often and the noise looks more like the file. The size comes from sizeof because the string
    // holds a NUL in its middle; the 1 taken off is the closing NUL.
    static const char alphabetChars[] = "\"\",,,\r\n\r\n 0123456789.-+E#TRUEFALS#abc\0\xff\t";
    const QByteArray alphabet(alphabetChars, sizeof alphabetChars - 1);
    auto randomBytes = [&](int length, bool anyByte) {
        QByteArray bytes;
        // With anyByte all 256 values can come up, otherwise only those of the alphabet.
        for (int i = 0; i < length; ++i)
            bytes += anyByte ? char(below(256)) : alphabet[below(alphabet.size())];
        return bytes;
    };

    // Counts the rounds that are still read to the end. Without this check the test could pass
    // although every input failed near its start.
    int complete = 0;
    for (int round = 0; round < 6000; ++round) {
        QByteArray bytes;
        switch (round % 4) {
        case 0: // noise, sometimes behind a valid header
            bytes = (below(2) ? goldenLines()[0] + "\r\n" : QByteArray()) +
                    randomBytes(below(400), below(2));
            break;
        case 1: // a valid file with bytes changed
            bytes = goldenBytes;
            // Changes one to four places. The same place may be drawn twice, and a byte may be
            // replaced by an equal one.
            for (int n = 1 + below(4); n > 0; --n)
                bytes[below(bytes.size())] = alphabet[below(alphabet.size())];
            break;
        case 2: // a valid file with a piece cut out or repeated
        {
            // The length may be 0, which leaves the file as it was, and a piece that would run
            // past the end is cut there. A repeated piece lands directly before the original.
            bytes = goldenBytes;
            const int at = below(bytes.size());
            const int length = below(40);
            if (below(2))
                bytes.remove(at, length);
            else
                bytes.insert(at, bytes.mid(at, length));
            break;
        }
        case 3: // a valid file with noise inserted and then cut short
            bytes = goldenBytes;
            bytes.insert(below(bytes.size()), randomBytes(below(30), below(2)));
            // The + 1 lets the full length be drawn too, so some rounds keep everything after the
            // inserted noise.
            bytes.truncate(below(bytes.size() + 1));
            break;
        }
        SCOPED_TRACE(round);
        const DataFileRead r = readDataFile(bytes);
        expectConsistent(r);
        complete += r.outcome == Outcome::Complete;
        if (testing::Test::HasFailure())
            break;
    }
    // The mutations must reach the end of the reader now and then.
    EXPECT_GT(complete, 100);

    // A huge line of noise with NULs in place of entry 1's date: too long a date,
    // so reading stops there.
    QByteArray noise = randomBytes(4'000'000, true).replace('"', 'q');
    const DataFileRead huge = readDataFile(goldenWithLine(5, "\"Date\",\"" + noise + "\""));
    EXPECT_EQ(huge, readOf(goldenValues(), 4, Outcome::Failed));
}

// ---------------------------------------------------------------------------
// Saving and loading

TEST(DataFileSaving, ReplacesTheOldFileCompletely) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dataFilePath(dir.path() + '/');
    // The old file is much longer than the new one, so a save that wrote over its start without
    // cutting it would leave x bytes at the end.
    ASSERT_TRUE(writeAll(path, QByteArray(5000, 'x')));

    QString error;
    ASSERT_TRUE(saveDataFile(path, goldenValues(), &error)) << error.toStdString();
    EXPECT_EQ(readAll(path), goldenBytes);
    // Hidden files are listed as well, so the saved file must be the only one in the folder: no
    // temporary copy may remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Pelgor.dat")});
}

// Restores a resource limit and a signal disposition when it goes.
class FileSizeLimit {
  public:
    // A write past the limit raises SIGXFSZ, which ends the process by default; with the signal
    // ignored, the write fails with an error instead. Only the soft limit is lowered, so the
    // destructor may raise it again without special rights. The limit holds for the whole process.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // The limit goes back first, so the signal stays ignored for as long as the low limit is in
    // force.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // Tells whether the limit was really set; without it a save that succeeds would prove nothing.
    bool active() const { return active_; }

  private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
    bool active_ = false;
};

// Differs from what a save would write, so any change to the old file shows in a byte comparison.
const QByteArray oldBytes = "\"Brantic Lumo! Score/Config\"\r\nold contents\r\n";

// Ways to make a save fail. Before each, the folder holds an old Pelgor.dat,
// which must survive byte for byte.
struct SaveFailure {
    // Becomes part of the gtest name, so it may hold only letters, digits and underscores.
    const char* name;
    // Prepares `dir` and returns the path to save to. `kept` starts as the old
    // file and may name another file that must stay unchanged; a non-empty `skip`
    // says why the way does not work here.
    std::function<QString(const QString& dir, QString& kept, std::string& skip)> prepare;
    // Saves while the failure is in force.
    std::function<bool(const QString& path, QString* error)> save = [](const QString& path,
                                                                       QString* error) {
        // Used by every row that does not bring its own function. The row for the file size limit
        // does, because its limit must last just for the save.
        return saveDataFile(path, goldenValues(), error);
    };
};

class DataFileSaveFailure : public testing::TestWithParam<SaveFailure> {};

// The row prepares the folder and names the path, then the save must return false, set an error
// text, and leave both the kept file and the list of names as they were.
TEST_P(DataFileSaveFailure, ReportsAndKeepsTheOldFile) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // A folder inside the temporary one, so a row can take away its permissions without touching
    // the outer folder.
    const QString dir = temp.path() + "/folder";
    ASSERT_TRUE(QDir().mkpath(dir));
    QString kept = dir + "/Pelgor.dat";
    ASSERT_TRUE(writeAll(kept, oldBytes));

    std::string skip;
    const QString path = GetParam().prepare(dir, kept, skip);
    if (!skip.empty())
        GTEST_SKIP() << skip;
    // Taken after prepare, so files that the row itself made are not mistaken for leftovers of the
    // save.
    const QStringList before = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden);

    QString error;
    const bool saved = GetParam().save(path, &error);
    // Gives back the rights a row may have taken, before the checks; without write permission on
    // the folder QTemporaryDir could not remove its contents.
    QFile(dir).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(kept), oldBytes);
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden), before)
        << "a half-written file was left behind";
}

const SaveFailure saveFailures[] = {
    {"FolderIsARegularFile",
     [](const QString& dir, QString& kept, std::string&) {
         // A regular file stands where the path needs a folder. It becomes the kept file, so the
         // test also sees that the save did not replace it with a folder.
         kept = dir + "/notafolder";
         EXPECT_TRUE(writeAll(kept, oldBytes));
         return kept + "/Pelgor.dat";
     }},
    {"FolderIsMissing",
     [](const QString& dir, QString&, std::string&) { return dir + "/missing/Pelgor.dat"; }},
    {"ReadOnlyFolder",
     [](const QString& dir, QString& kept, std::string& skip) {
         // Without write permission no file can be made in the folder or renamed there, though the
         // old one can still be read.
         QFile(dir).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
         // Permissions do not bind root, so the row tries to make a file. If that works, the save
         // could not fail in this way and the row is skipped.
         QFile probe(dir + "/probe");
         if (probe.open(QIODevice::WriteOnly)) {
             probe.remove();
             skip = "folder permissions do not stop this user (root?); "
                    "FileSizeLimitReachedWhileWriting covers a failing write instead";
         }
         return kept;
     }},
    {"FileSizeLimitReachedWhileWriting",
     [](const QString&, QString& kept, std::string&) { return kept; },
     [](const QString& path, QString* error) {
         // Works for every user, root included: writes past 64 bytes of a file fail.
         bool limited = false;
         bool saved = false;
         {
             // The golden bytes are longer than 64, so the save hits the limit partway. The inner
             // block ends the limit before the check below, which may have to write output of its
             // own.
             FileSizeLimit limit(64);
             limited = limit.active();
             saved = saveDataFile(path, goldenValues(), error);
         }
         EXPECT_TRUE(limited);
         return saved;
     }},
};

INSTANTIATE_TEST_SUITE_P(Ways, DataFileSaveFailure, testing::ValuesIn(saveFailures),
                         [](const testing::TestParamInfo<SaveFailure>& info) {
                             // Names each test after its row instead of its index, so a failure
                             // says which way of failing it was.
                             return std::string(info.param.name);
                         });

TEST(DataFileLoading, ReadsAFileOrSaysThereIsNone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString appDir = dir.path() + '/';

    // A missing file gives no result at all, which is not the same as a read with the outcome
    // Failed.
    EXPECT_EQ(loadDataFile(dataFilePath(appDir)), std::nullopt) << "missing file";

    // mkpath makes a folder that bears the data file's own name. It must be removed again before
    // the real file can be written there.
    ASSERT_TRUE(QDir().mkpath(dataFilePath(appDir)));
    EXPECT_EQ(loadDataFile(dataFilePath(appDir)), std::nullopt) << "a folder in its place";
    ASSERT_TRUE(QDir().rmdir(dataFilePath(appDir)));

    ASSERT_TRUE(writeAll(dataFilePath(appDir), goldenBytes));
    EXPECT_EQ(loadDataFile(dataFilePath(appDir)), completeRead(goldenValues()));
}

// ---------------------------------------------------------------------------
// Special files in place of Pelgor.dat

// What may stand where the data file should be, made in `dir` at `path`.
// `other` is a regular file beside it that the test watches.
struct SpecialFile {
    // Also the gtest name of the row, and compared by text in the loading test.
    const char* name;
    // Returns false when the special file could not be made, which stops the test in SetUp.
    std::function<bool(const QString& path, const QString& other)> make;
    bool readable;    // loading yields the other file's values
    bool replaceable; // saving succeeds and leaves a regular file at the path
};

// The second parameter is unused but keeps the signature the table needs. encodeName turns the
// path into the bytes that the system call expects.
bool makeFifo(const QString& path, const QString&) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}
// QFile::link takes the target first and the link's own name second, the reverse of this
// function's order.
bool linkTo(const QString& path, const QString& target) {
    return QFile::link(target, path);
}
// 1 GiB, sparse: takes no room on the disk.
bool makeOversized(const QString& path, const QString&) {
    // The file starts with valid contents, so a refusal to load it is not due to a bad header or
    // value at the start.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(goldenBytes) == goldenBytes.size() &&
           file.resize(qint64(1) << 30);
}
// The mode is changed last, as the file could not be opened for writing after that.
bool makeUnreadable(const QString& path, const QString&) {
    return writeAll(path, goldenBytes) && ::chmod(QFile::encodeName(path).constData(), 0) == 0;
}

// The last two columns are readable and replaceable. Links and regular files may be replaced
// whatever they lead to or hold; the FIFO and the folder must stay as they are. Only the link to a
// valid regular file can be loaded.
const SpecialFile specialFiles[] = {
    {"Fifo", makeFifo, false, false},
    {"LinkToAnotherFile", linkTo, true, true},
    {"LinkToZeroDevice", [](const QString& p, const QString&) { return linkTo(p, "/dev/zero"); },
     false, true},
    {"LinkToNullDevice", [](const QString& p, const QString&) { return linkTo(p, "/dev/null"); },
     false, true},
    {"Folder", [](const QString& p, const QString&) { return QDir().mkpath(p); }, false, false},
    {"OversizedFile", makeOversized, false, true},
    {"UnreadableFile", makeUnreadable, false, true},
};

class DataFileSpecial : public testing::TestWithParam<SpecialFile> {
  protected:
    // The other file is written before make runs, as a row may link to it. A failed ASSERT in
    // SetUp keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        path_ = dataFilePath(temp_.path() + '/');
        other_ = temp_.filePath("other.dat");
        ASSERT_TRUE(writeAll(other_, goldenBytes));
        ASSERT_TRUE(GetParam().make(path_, other_));
    }
    // What is at the data file's path now, without following a link.
    mode_t kind() const {
        // lstat looks at the link itself, where stat would describe its target. The result holds
        // only the type bits, and 0 means that nothing is there.
        struct stat status {};
        if (::lstat(QFile::encodeName(path_).constData(), &status) != 0)
            return 0;
        return status.st_mode & S_IFMT;
    }
    QTemporaryDir temp_;
    QString path_;
    QString other_;
};

TEST_P(DataFileSpecial, LoadsOnlyARegularFileOfTheRightSize) {
    // Tries a real open instead of asking for the user, since what matters is whether mode 000
    // stops this process.
    if (QByteArrayView(GetParam().name) == "UnreadableFile" && QFile(path_).open(QFile::ReadOnly))
        GTEST_SKIP() << "this user (root?) reads a file of mode 000; the window tests run this "
                        "case as an ordinary user";
    // A FIFO or a device must not hold this up: it returns at once.
    const std::optional<DataFileRead> read = loadDataFile(path_);
    // For the readable row the values come from the other file, through the link.
    if (GetParam().readable)
        EXPECT_EQ(read, completeRead(goldenValues()));
    else
        EXPECT_EQ(read, std::nullopt);
}

TEST_P(DataFileSpecial, SavesOnlyOverARegularFileOrALink) {
    const mode_t before = kind();
    DataFileValues values = goldenValues();
    // 20 in place of the golden 12 makes the new file differ from the other one, so a save that
    // wrote through the link would show up in it.
    values.options.CharacterNumber = 20;
    QString error;
    // Where old scores can be read, they are the same three as in values, so merging adds none and
    // the file must equal values exactly.
    const bool saved = saveDataFileMerging(path_, values, &error);

    EXPECT_EQ(readAll(other_), goldenBytes) << "written through a link";
    if (GetParam().replaceable) {
        EXPECT_TRUE(saved) << error.toStdString();
        // The link itself has become a regular file, while its target, checked above, is
        // unchanged.
        EXPECT_EQ(kind(), mode_t(S_IFREG));
        EXPECT_EQ(readAll(path_), writeDataFile(values));
        // Even one that replaced a file of mode 000 can be read at the next start.
        EXPECT_TRUE(
            QFile::permissions(path_).testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    } else {
        EXPECT_FALSE(saved);
        EXPECT_FALSE(error.isEmpty());
        // Compares the type only: a FIFO must still be a FIFO and a folder a folder.
        EXPECT_EQ(kind(), before) << "the special file was replaced";
    }
    // Checked for both outcomes. The pattern leaves out Pelgor.dat itself, as it asks for a dot
    // and more after the name.
    EXPECT_EQ(QDir(temp_.path()).entryList({"Pelgor.dat.*"}, QDir::AllEntries | QDir::Hidden),
              QStringList{})
        << "a copy was left behind";
}

// Runs both tests of the fixture for every row, each with a fresh temporary folder.
INSTANTIATE_TEST_SUITE_P(Kinds, DataFileSpecial, testing::ValuesIn(specialFiles),
                         [](const testing::TestParamInfo<SpecialFile>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Two copies of the program on one file

TEST(DataFileSharing, ASaveKeepsWhatAnotherCopySavedMeanwhile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dataFilePath(dir.path() + '/');
    const DataFileValues start = goldenValues(); // 12.34375, 13.5 and an empty entry

    // Both copies start from this file; the first finishes a race in 12.5 and
    // saves, then the second, which ran 13.0 and switched to character 4, saves.
    ASSERT_TRUE(saveDataFile(path, start));
    // 12.5 goes between 12.34375 and 13.5, so this copy's table is 12.34375, 12.5, 13.5 and the
    // empty entry drops out.
    DataFileValues first = start;
    first.table.enter({12.5f, "12-14-2026", "10:00:00"});
    ASSERT_TRUE(saveDataFileMerging(path, first));
    // Built from start and not from first, so this copy knows nothing of the 12.5. Its own table
    // is 12.34375, 13.0, 13.5, and a plain save of it would lose the other copy's score.
    DataFileValues second = start;
    second.table.enter({13.0f, "12-14-2026", "10:00:05"});
    second.options.CharacterNumber = 4;
    ASSERT_TRUE(saveDataFileMerging(path, second));

    // The best three of both tables are 12.34375, 12.5 and 13.0, and 13.5 falls out. The scores
    // are merged, the options are not.
    DataFileValues expected = start;
    expected.table.entry(2) = {12.5f, "12-14-2026", "10:00:00"};
    expected.table.entry(3) = {13.0f, "12-14-2026", "10:00:05"};
    expected.options.CharacterNumber = 4; // the options are the last one's
    EXPECT_EQ(readAll(path), writeDataFile(expected));

    // Saving again what is already there changes nothing: no entry twice.
    ASSERT_TRUE(saveDataFileMerging(path, expected));
    // The file and the values now hold the same three entries. If equal ones were not recognized,
    // 12.34375 would take two places and push out 13.0.
    EXPECT_EQ(readAll(path), writeDataFile(expected));
}

TEST(DataFileSharing, LeftoversOfACutShortSaveGo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + '/';
    // Both names have exactly six characters after the dot. The names in others miss that form in
    // one way each: four characters, seven, no dot, or another file's name.
    const QStringList leftovers{"Pelgor.dat.Ab12Cd", "Pelgor.dat.XXXXXX"};
    const QStringList others{"Pelgor.dat.lock", "Pelgor.dat.1234567", "Pelgor.datAb12Cd",
                             "Other.dat.Ab12Cd"};
    for (const QString& name : leftovers + others)
        ASSERT_TRUE(writeAll(folder + name, "x"));
    // The ending folder has six characters as well, so this name fits the form and is kept only
    // because it is not a file.
    ASSERT_TRUE(QDir().mkpath(folder + "Pelgor.dat.folder"));

    removeStaleSaveCopies(folder);
    QStringList expected = others + QStringList{"Pelgor.dat.folder"};
    // entryList returns its names sorted, so the expected list has to be sorted as well before the
    // two are compared.
    expected.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), expected);

    // A save cleans up too.
    ASSERT_TRUE(writeAll(folder + leftovers[0], "x"));
    // This save is given only the path of the file, so it must find the leftovers beside it by
    // itself.
    ASSERT_TRUE(saveDataFileMerging(dataFilePath(folder), goldenValues()));
    EXPECT_FALSE(QFile::exists(folder + leftovers[0]));
}

} // namespace
} // namespace pelgor
