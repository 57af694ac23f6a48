/*
 * Checks the text format of the score and settings file from both sides: the exact bytes that
 * writeDataFile produces, and what readDataFile makes of good, damaged and random input. Handmade
 * files are built by changing one line of the golden file, and their results are compared whole
 * against a DataFileRead. Truncated and random files have no exact result to compare with, so
 * expectConsistent holds them to general rules instead. The rule behind most cases is that reading
 * stops at the first value it cannot take and keeps the values before it, which setPrefix turns
 * into a count.
 */
#include "records/datafileformat.h"

#include "datafile_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>

namespace pelgor {
namespace {

using namespace fixtures;

// The golden file's 14 lines, without their line ends.
QList<QByteArray> goldenLines() {
    // The bytes end in CR LF, so splitting at LF leaves an empty last piece, which is removed, and
    // a CR at the end of each line, which is chopped.
    QList<QByteArray> lines = goldenBytes.split('\n');
    lines.removeLast();
    for (QByteArray& line : lines)
        line.chop(1);
    return lines;
}

// The line end also follows the last line, so joining the unchanged golden lines gives the golden
// bytes again, and an empty list gives an empty file.
QByteArray joined(const QList<QByteArray>& lines, const QByteArray& lineEnd = "\r\n") {
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + lineEnd;
    return bytes;
}

// The golden file with line `number` (1-based) replaced.
QByteArray goldenWithLine(int number, const QByteArray& line) {
    // The number must be from 1 to 14, since the index is used without a check.
    QList<QByteArray> lines = goldenLines();
    lines[number - 1] = line;
    return joined(lines);
}

// Gives the expected values for a file that differs from the golden one in one respect; the change
// works on a copy.
DataFileValues goldenWith(const std::function<void(DataFileValues&)>& change) {
    DataFileValues v = goldenValues();
    change(v);
    return v;
}

// How many values a read set, counting in file order up to the first missing
// one; -1 when a later value is set after a missing one.
int setPrefix(const DataFileRead& r) {
    // The flags must stand in file order or the prefix means nothing. A full read gives 13 of
    // them: 2 before the entries, 3 for each of 3 entries and 2 after, one for each line below the
    // header.
    std::vector<bool> set{r.clockwise.has_value(), r.msSize.has_value()};
    for (const DataFileRead::Entry& e : r.entries) {
        set.push_back(e.time.has_value());
        set.push_back(e.date.has_value());
        set.push_back(e.timeOfDay.has_value());
    }
    set.push_back(r.characterNumber.has_value());
    set.push_back(r.audioSwitch.has_value());
    // With nothing missing this is the end of the list, so the second search finds nothing and the
    // result is the full count.
    const auto firstUnset = std::find(set.begin(), set.end(), false);
    if (std::find(firstUnset, set.end(), true) != set.end())
        return -1;
    return static_cast<int>(firstUnset - set.begin());
}

// ---------------------------------------------------------------------------

TEST(DataFileFormat, WritesGoldenBytesAndReadsThemBack) {
    // These values reach the number forms the golden file may not show: no zero before the point,
    // a signed exponent of at least two digits, a negative whole number, and empty texts that are
    // still written as a pair of quotes.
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
        // Starts from default values, so whatever applyTo failed to carry over would show as a
        // difference from the row.
        DataFileValues applied;
        read.applyTo(applied);
        EXPECT_EQ(applied, row.values);
    }
}

struct ReaderCase {
    std::string name;
    QByteArray bytes;
    DataFileRead expected;
};

std::vector<ReaderCase> readerCases() {
    const DataFileValues golden = goldenValues();
    std::vector<ReaderCase> cases;

    const QList<QByteArray> lines = goldenLines();
    // The first round gives an empty file, which must count as failed and not as one with an
    // unknown header.
    for (int missing = 1; missing <= 14; ++missing) {
        cases.push_back({"file ends before line " + std::to_string(missing),
                         joined(lines.first(missing - 1)),
                         readOf(golden, missing - 1, Outcome::Failed)});
    }
    cases.push_back({"file ends after the comma of line 3", joined(lines.first(2)) + "\"MSSize\",",
                     readOf(golden, 2, Outcome::Failed)});
    cases.push_back({"file ends after the label of line 14",
                     joined(lines.first(13)) + "\"Audio Switch\"",
                     readOf(golden, 13, Outcome::Failed)});
    // A text whose closing quote is missing ends with the file and is kept as far as it goes. The
    // failure comes only at the next line, so five lines count as read and entry 1's date is the
    // short text.
    cases.push_back(
        {"file ends inside a quoted date", joined(lines.first(4)) + "\"Date\",\"12-13", [&] {
             DataFileRead r = readOf(golden, 5, Outcome::Failed);
             r.entries[0].date = "12-13";
             return r;
         }()});
    cases.push_back(
        {"last line without its line end", goldenBytes.chopped(2), completeRead(golden)});
    cases.push_back({"LF-only line ends", joined(lines, "\n"), completeRead(golden)});
    cases.push_back({"CR-only line ends", joined(lines, "\r"), completeRead(golden)});

    // The header.
    cases.push_back({"earlier edition's header", goldenWithLine(1, "\"Brantic Score/Config\""),
                     completeRead(golden)});
    // The quotes around the header are optional and spaces after it are ignored, but its wording
    // and letter case must match, as the next two cases show.
    cases.push_back({"unquoted header", goldenWithLine(1, "Brantic Lumo! Score/Config  "),
                     completeRead(golden)});
    cases.push_back({"unknown header", goldenWithLine(1, "\"Brantic Lumo! Score/Config 2\""),
                     readOf(golden, 0, Outcome::UnknownHeader)});
    cases.push_back({"header in other letter case",
                     goldenWithLine(1, "\"BRANTIC LUMO! SCORE/CONFIG\""),
                     readOf(golden, 0, Outcome::UnknownHeader)});

    // Labels are skipped, never compared.
    {
        QList<QByteArray> relabelled = lines;
        // Starts at index 1 because the header, unlike the labels, is compared.
        for (int i = 1; i < relabelled.size(); ++i) {
            // Cutting at the last comma keeps the value whole, as no value in the golden file
            // holds a comma.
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
    cases.push_back({"Boolean -1 is true", goldenWithLine(14, "\"Audio Switch\",-1"),
                     completeRead(goldenWith([](auto& v) { v.options.AudioOn = true; }))});
    // A fraction shows that the number is tested against zero without being cut to a whole number
    // first, which would make .5 false.
    cases.push_back({"Boolean .5 is true", goldenWithLine(14, "\"Audio Switch\", .5 "),
                     completeRead(goldenWith([](auto& v) { v.options.AudioOn = true; }))});
    // The game writes #TRUE# and #FALSE#; a file edited by hand may have them in
    // any letter case, and reads as the player meant.
    cases.push_back({"#false# in small letters", goldenWithLine(2, "\"Clockwise\",#false#"),
                     completeRead(goldenWith(
                         [](auto& v) { v.options.direction = Direction::Anticlockwise; }))});
    cases.push_back({"#True# in mixed letters", goldenWithLine(14, "\"Audio Switch\",#True#"),
                     completeRead(goldenWith([](auto& v) { v.options.AudioOn = true; }))});
    // Without the # signs the word is no Boolean, and it is not a number either.
    cases.push_back({"bad Boolean on line 2", goldenWithLine(2, "\"Clockwise\",True"),
                     readOf(golden, 1, Outcome::Failed)});
    cases.push_back({"bad Boolean on line 14", goldenWithLine(14, "\"Audio Switch\",#MAYBE#"),
                     readOf(golden, 13, Outcome::Failed)});

    // The pad size is taken as it is.
    const std::vector<std::pair<QByteArray, float>> sizes{
        {"7", 7},  {"0", 0},  {"-2", -2},  {"1E+30", 1e30f}, {".5", .5f}, {"1.5E-07", 1.5e-7f},
        {"+3", 3}, {"2.", 2}, {"\"4\"", 4}};
    for (const auto& [text, size] : sizes) {
        // The size is copied into a capture of its own because C++17 does not let a lambda capture
        // a structured binding by name.
        cases.push_back({"size " + text.toStdString(), goldenWithLine(3, "\"MSSize\"," + text),
                         completeRead(goldenWith([s = size](auto& v) { v.options.MSSize = s; }))});
    }
    // 1E+39 fits a double but is beyond the largest float, about 3.4E+38, while 1E+400 is too
    // large for both. Both must fail instead of becoming infinity.
    for (const QByteArray text : {"abc", "NaN", "inf", "1E+39", "1E+400", "1.2.3", "12abc", "- 3",
                                  "#TRUE#", "1E", "0x10"}) {
        cases.push_back({"size " + text.toStdString() + " does not convert",
                         goldenWithLine(3, "\"MSSize\"," + text),
                         readOf(golden, 2, Outcome::Failed)});
    }
    cases.push_back({"entry 2's time does not convert",
                     goldenWithLine(7, "\"HighScore(2):\",13.5s"),
                     readOf(golden, 6, Outcome::Failed)});
    // Too small a number is rounded to 0 and reading goes on, unlike too large a number, which
    // stops it.
    cases.push_back({"a tiny time reads as 0", goldenWithLine(10, "\"HighScore(3):\",1E-400"),
                     completeRead(goldenWith([](auto& v) { v.table.entry(3).time = 0; }))});

    // The character number.
    const std::vector<std::pair<QByteArray, int>> characters{
        {"20", 20},  {"5", 0},  {"\" 8abc\"", 8}, {"8abc", 8},   {"\"abc\"", 0},
        {"16.5", 0}, {"-4", 0}, {"4E0", 4},       {"1E+999", 0}, {"\"\"", 0}};
    for (const auto& [text, number] : characters) {
        cases.push_back(
            {"character " + text.toStdString(), goldenWithLine(13, "\"Character Number\"," + text),
             completeRead(goldenWith([n = number](auto& v) { v.options.CharacterNumber = n; }))});
    }

    // Texts.
    // A date or time far longer than the program writes fails like a bad number.
    const QString longestDate(MaxDateTimeLength, u'7');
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
    cases.push_back({"unquoted date with spaces around",
                     goldenWithLine(8, "\"Date\",  01-02-2027  "), completeRead(golden)});
    // Inside quotes a comma belongs to the text and does not end the value.
    cases.push_back(
        {"quoted time holding a comma", goldenWithLine(6, "\"Time\",\"14,05\""),
         completeRead(goldenWith([](auto& v) { v.table.entry(1).timeOfDay = "14,05"; }))});
    cases.push_back({"text after a closing quote is dropped",
                     goldenWithLine(11, "\"Date\",\"12-13-2026\"xyz"), completeRead(golden)});
    // Each byte becomes the Latin-1 character of the same number, so E9 and FF are kept instead of
    // being rejected as malformed UTF-8.
    cases.push_back({"bytes beyond ASCII in a date", goldenWithLine(11, "\"Date\",\"\xe9\xff\""),
                     completeRead(goldenWith([](auto& v) {
                         v.table.entry(3).date = QString::fromLatin1("\xe9\xff");
                     }))});
    return cases;
}

TEST(DataFileFormat, ReaderCases) {
    for (const ReaderCase& c : readerCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readDataFile(c.bytes), c.expected);
    }
}

// Checks what must hold for any input at all. A failed ASSERT leaves only this function, so the
// callers look at HasFailure themselves before going on.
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
        // A failed read must lack at least one value, otherwise it should have been complete.
        EXPECT_LT(prefix, 13);
        break;
    }
    // Infinity and NaN must not get through, however the number was spelled in the file.
    if (r.msSize) {
        EXPECT_TRUE(std::isfinite(*r.msSize));
    }
    for (const DataFileRead::Entry& e : r.entries) {
        if (e.time) {
            EXPECT_TRUE(std::isfinite(*e.time));
        }
    }
    // Whatever the file held, a number that was set must be one of the listed characters.
    if (r.characterNumber) {
        EXPECT_NE(std::find(CharacterNumbers.begin(), CharacterNumbers.end(), *r.characterNumber),
                  CharacterNumbers.end());
    }
}

TEST(DataFileFormat, EveryTruncationOfAValidFileFails) {
    int lastPrefix = 0;
    // Runs from the empty file up to and including the whole one.
    for (qsizetype length = 0; length <= goldenBytes.size(); ++length) {
        SCOPED_TRACE(length);
        const DataFileRead r = readDataFile(goldenBytes.first(length));
        expectConsistent(r);
        // Only the final line end may be cut off.
        EXPECT_EQ(r.outcome == Outcome::Complete, length >= goldenBytes.size() - 2);
        // A longer start of the file never yields fewer values.
        EXPECT_GE(setPrefix(r), lastPrefix);
        lastPrefix = setPrefix(r);
        // Stops at the first bad length, so that one fault does not repeat its message for every
        // length after it.
        if (testing::Test::HasFailure())
            break;
    }
}

TEST(DataFileFormat, SurvivesRandomAndMutatedFiles) {
    // The fixed seed lets a failing round be run again with the same build.
    std::mt19937 random(20261213);
    // Gives a number from 0 to n - 1; n must be above zero because of the remainder.
    auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Quotes, commas and line ends are repeated so that they are drawn more often, which makes
    // noise that looks more like the format.
    static const char alphabetChars[] = "\"\",,,\r\n\r\n 0123456789.-+E#TRUEFALS#abc\0\xff\t";
    // The length is given because the characters include a NUL, where a plain C string would end;
    // the 1 taken off is the closing NUL.
    const QByteArray alphabet(alphabetChars, sizeof alphabetChars - 1);
    auto randomBytes = [&](int length, bool anyByte) {
        QByteArray bytes;
        for (int i = 0; i < length; ++i)
            bytes += anyByte ? char(below(256)) : alphabet[below(alphabet.size())];
        return bytes;
    };

    // Counts complete reads, so that the test cannot pass with a reader that gives up early on
    // everything.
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
            for (int n = 1 + below(4); n > 0; --n)
                bytes[below(bytes.size())] = alphabet[below(alphabet.size())];
            break;
        case 2: // a valid file with a piece cut out or repeated
        {
            bytes = goldenBytes;
            const int at = below(bytes.size());
            const int length = below(40);
            // A piece that would run past the end is cut to what is there, and a length of 0
            // leaves the file valid.
            if (below(2))
                bytes.remove(at, length);
            else
                bytes.insert(at, bytes.mid(at, length));
            break;
        }
        case 3: // a valid file with noise inserted and then cut short
            bytes = goldenBytes;
            bytes.insert(below(bytes.size()), randomBytes(below(30), below(2)));
            // The added 1 allows the full length, so some files keep all their bytes.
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

} // namespace
} // namespace pelgor
