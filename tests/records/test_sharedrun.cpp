#include "records/sharedrun.h"

#include "datafile_fixtures.h"
#include "hostilefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelgor {

void PrintTo(const SharedRun& shared, std::ostream* os) {
    *os << '\n' << writeSharedRun(shared).toStdString();
}

namespace {

using namespace fixtures;

// A run whose metre k was counted at `reaction` + (k - 1) * `perMetre`.
Run steadyRun(float reaction, float perMetre) {
    Run run{"2026-12-13", "14:05:09", 0, {}};
    for (int k = 1; k <= RaceMetres; ++k)
        run.metreTimes.push_back(reaction + float(k - 1) * perMetre);
    run.result = run.metreTimes.back();
    return run;
}

SharedRun goldenRun() {
    return {QStringLiteral("Lumo's \u00fcber run"),
            {2, Direction::Anticlockwise},
            steadyRun(0.5f, 0.125f)};
}

QByteArray times() {
    QByteArray line;
    for (float t : steadyRun(0.5f, 0.125f).metreTimes)
        line += ' ' + QByteArray::number(t);
    return line;
}

const QByteArray goldenText = "Pelgor run 1\n"
                              "name Lumo's \xc3\xbc"
                              "ber run\n"
                              "category 2 anticlockwise\n"
                              "run 2026-12-13 14:05:09 12.875" +
                              times() + "\n";

TEST(SharedRunFormat, WritesGoldenTextAndReadsItBack) {
    EXPECT_EQ(writeSharedRun(goldenRun()), goldenText);
    const SharedRunRead read = readSharedRun(goldenText);
    ASSERT_TRUE(read.run) << read.problem.toStdString();
    EXPECT_EQ(*read.run, goldenRun());
    QByteArray crlf = goldenText;
    crlf.replace("\n", "\r\n");
    EXPECT_EQ(readSharedRun(crlf).run, goldenRun()) << "CR LF line ends";

    SharedRun unnamed = goldenRun();
    unnamed.name.clear();
    EXPECT_EQ(readSharedRun(writeSharedRun(unnamed)).run, unnamed);
}

// The name is kept on one line, without spaces at its ends, and short.
TEST(SharedRunFormat, TheNameIsKeptOnOneShortLine) {
    const struct {
        const char* typed;
        const char* kept;
    } rows[] = {
        {"  Lumo  ", "Lumo"},
        {"two\nlines\r", "two lines"},
        {"a\ttab", "a tab"},
        {"0123456789012345678901234567890123456789TOO LONG",
         "0123456789012345678901234567890123456789"},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(sharedRunName(QString::fromUtf8(row.typed)), QString::fromUtf8(row.kept));
        SharedRun shared = goldenRun();
        shared.name = QString::fromUtf8(row.typed);
        const SharedRunRead read = readSharedRun(writeSharedRun(shared));
        ASSERT_TRUE(read.run) << read.problem.toStdString();
        EXPECT_EQ(read.run->name, QString::fromUtf8(row.kept));
    }
}

// The name is written as the windows show it: markup, entities and letters of
// any script as typed, the bidirectional controls gone (counted neither in
// the length nor at the ends).
TEST(SharedRunFormat, TheNameIsWrittenAsTheWindowsShowIt) {
    const QString forty = QStringLiteral("0123456789012345678901234567890123456789");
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
        EXPECT_EQ(text.split('\n').value(1), "name " + row.written.toUtf8());
        const SharedRunRead read = readSharedRun(text);
        ASSERT_TRUE(read.run) << read.problem.toStdString();
        EXPECT_EQ(read.run->name, row.written);
    }
}

// A file that is not a whole run of this game's says what is wrong with it.
TEST(SharedRunFormat, SaysWhatIsWrongWithAFileThatIsNoRun) {
    const QList<QByteArray> lines = goldenText.split('\n');
    auto with = [&](int index, const QByteArray& replacement) {
        QList<QByteArray> changed = lines;
        changed[index] = replacement;
        return changed.join('\n');
    };
    const QByteArray notOurs = "It is not a run of Pelgor with Lumo!.";
    const QByteArray later = "It was written by a later version of the game.";
    const QByteArray damaged = "Its run is damaged.";
    const struct {
        const char* name;
        QByteArray text;
        QByteArray problem;
    } rows[] = {
        {"the game's record", "Pelgor runs 2\nghost on\n", notOurs},
        {"the data file", "\"Brantic Lumo! Score/Config\"\r\n", notOurs},
        {"nothing", "", notOurs},
        {"binary noise", QByteArray("\0\xff\n\n\0", 5), notOurs},
        {"a later version", with(0, "Pelgor run 2"), later},
        {"version 0", with(0, "Pelgor run 0"), notOurs},
        {"a version with a leading 0", with(0, "Pelgor run 01"), notOurs},
        {"no name line", with(1, "title Lumo"), damaged},
        {"a name that is no UTF-8", with(1, "name Lumo\xff"), damaged},
        {"a name with spaces at its end", with(1, "name Lumo "), damaged},
        {"an unknown direction", with(2, "category 2 sideways"), damaged},
        {"a pad of size 0", with(2, "category 0 clockwise"), damaged},
        {"a category with a word more", with(2, "category 2 anticlockwise x"), damaged},
        {"times that fall",
         with(3, "run 2026-12-13 14:05:09 12.875" + times().replace(" 0.5 ", " 9 ")), damaged},
        {"99 times", with(3, lines[3].left(lines[3].lastIndexOf(' '))), damaged},
        {"a negative result", with(3, "run 2026-12-13 14:05:09 -1" + times()), damaged},
        {"a line more", goldenText + "extra\n", damaged},
        {"the run's line missing", lines.mid(0, 3).join('\n') + '\n', damaged},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const SharedRunRead read = readSharedRun(row.text);
        EXPECT_FALSE(read.run.has_value());
        EXPECT_EQ(read.problem.toUtf8(), row.problem);
    }
}

// What may stand where a run file is chosen: only a regular file (or a link to
// one) of at most 16 KB is read, and at once; saving replaces only a regular
// file or a link, never what the link points at.
class SharedRunSpecial : public SpecialFileTest {
  protected:
    void SetUp() override { make("Lumo.pelgor-run", "other.pelgor-run", goldenText); }
};

TEST_P(SharedRunSpecial, LoadsOnlyARegularFileAndSavesOnlyOverOneOrALink) {
    if (QByteArrayView(GetParam().name) != "UnreadableFile" ||
        !QFile(path_).open(QFile::ReadOnly)) {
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
    EXPECT_EQ(readAll(other_), goldenText) << "written through a link";
    EXPECT_EQ(saved, GetParam().replaceable) << error.toStdString();
    if (saved) {
        EXPECT_FALSE(QFileInfo(path_).isSymLink());
        EXPECT_EQ(loadSharedRun(path_).run, other);
    } else {
        EXPECT_FALSE(error.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SharedRunSpecial, testing::ValuesIn(specialFiles),
                         [](const testing::TestParamInfo<SpecialFile>& info) {
                             return std::string(info.param.name);
                         });

TEST(SharedRunStore, AFileTooLargeOrMissingIsNoRun) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(loadSharedRun(dir.filePath("missing.pelgor-run")).run);
    const QString large = dir.filePath("large.pelgor-run");
    ASSERT_TRUE(writeAll(large, goldenText + QByteArray(MaxSharedRunBytes, '\n')));
    const SharedRunRead read = loadSharedRun(large);
    EXPECT_FALSE(read.run);
    EXPECT_TRUE(read.problem.contains("16 KB")) << read.problem.toStdString();
}

} // namespace
} // namespace pelgor
