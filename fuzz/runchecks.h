// The readers of the race's record (readRunsFile) and of a shared run file
// (readSharedRun) against any bytes at all. Besides the sanitizers' checks,
// every read must keep the readers' promises:
//  - whatever is read is a race the game could have recorded: every best and
//    last run and every finish keeps the rules of raceProblem(), a shared run
//    too, with a name that sharedRunName() keeps as it is;
//  - what was read, written back and read again, reads the same;
//  - a race by touch is written with the touch word, one with the pointer
//    without it, as every race was before touch; a run file by touch is of
//    the second version, one with the pointer of the first;
//  - a byte-order mark in front and CR LF line ends change nothing;
//  - a run file that is not read says why in one short sentence of the game's
//    own, with no doubled punctuation and nothing of the file in it;
//  - a record keeps at most MaxFinishes finishes, and one of a later version
//    keeps nothing.
// fuzz_runsfile.cpp and fuzz_sharedrun.cpp run these under libFuzzer, and the
// data file's fuzz target runs them on its inputs too.

#pragma once

#include "records/runsfile.h"
#include "records/sharedrun.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

namespace pelgor::fuzz {

inline void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "reader: %s\n", what);
        std::abort();
    }
}

inline const QByteArray ByteOrderMark = "\xef\xbb\xbf";

inline void checkRunsFile(const QByteArray& bytes) {
    const RunsFileValues read = readRunsFile(bytes);
    for (std::size_t i = 0; i < read.best.size(); ++i) {
        check(!raceProblem(read.best[i].category, read.best[i].run),
              "a best run that breaks a rule of a race was read");
        check(i == 0 || read.best[i - 1].category < read.best[i].category,
              "the best runs are not one per category, in order");
    }
    check(!read.last || !raceProblem(read.last->category, read.last->run),
          "a last run that breaks a rule of a race was read");
    for (const Finish& finish : read.finishes)
        check(!raceProblem(finish), "a finish that breaks a rule of a race was read");
    check(read.finishes.size() <= size_t(MaxFinishes), "too many finishes were kept");
    // A later version's record is never written.
    check(!read.laterVersion || (read.best.empty() && !read.last && read.finishes.empty()),
          "a later version's record was read");
    check(read.laterVersion || readRunsFile(writeRunsFile(read)) == read,
          "a record did not read back as it was written");
    qsizetype byTouch = 0;
    for (const CategoryRun& best : read.best)
        byTouch += best.category.input == RaceInput::Touch;
    byTouch += read.last && read.last->category.input == RaceInput::Touch;
    for (const Finish& finish : read.finishes)
        byTouch += finish.input == RaceInput::Touch;
    check(read.laterVersion || writeRunsFile(read).count(" touch") == byTouch,
          "the touch word was not written once for each race by touch");
    if (!bytes.startsWith(ByteOrderMark))
        check(readRunsFile(ByteOrderMark + bytes) == read, "a byte-order mark changed the record");
    if (!bytes.contains('\r'))
        check(readRunsFile(QByteArray(bytes).replace("\n", "\r\n")) == read,
              "CR LF line ends changed the record");
}

// One sentence of the program's own: a capital first, a full stop (or the
// game's name) last, no punctuation doubled, no control character, short.
inline bool isOneSentence(const QString& text) {
    if (text.isEmpty() || text.size() > 160 || !text.front().isUpper())
        return false;
    if (!text.endsWith(u'.') && !text.endsWith(QStringLiteral("Pelgor with Lumo!")))
        return false;
    for (const char* doubled : {"..", "!.", ".!", "!!", ",.", ":.", " .", " ,", ",,"})
        if (text.contains(QLatin1StringView(doubled)))
            return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

inline void checkSharedRun(const QByteArray& bytes) {
    const SharedRunRead read = readSharedRun(bytes);
    check(read.run.has_value() == read.problem.isEmpty(), "a run file read both or neither");
    if (read.run) {
        check(!raceProblem(read.run->category, read.run->run),
              "a shared run that breaks a rule of a race was read");
        check(sharedRunName(read.run->name) == read.run->name,
              "a name was read that a run file would not keep");
        check(readSharedRun(writeSharedRun(*read.run)).run == read.run,
              "a run file did not read back as it was written");
        const bool byTouch = read.run->category.input == RaceInput::Touch;
        check(writeSharedRun(*read.run).startsWith(byTouch ? "Pelgor run 2\n" : "Pelgor run 1\n"),
              "a run file was written in another version than its input's");
    } else {
        check(isOneSentence(read.problem), "a problem that is not one short sentence");
    }
    const auto same = [&read](const SharedRunRead& other) {
        return other.run == read.run && other.problem == read.problem;
    };
    if (!bytes.startsWith(ByteOrderMark))
        check(same(readSharedRun(ByteOrderMark + bytes)), "a byte-order mark changed the run file");
    if (!bytes.contains('\r'))
        check(same(readSharedRun(QByteArray(bytes).replace("\n", "\r\n"))),
              "CR LF line ends changed the run file");
}

} // namespace pelgor::fuzz
