// Every reader of a file from outside takes a file of up to its size limit and
// refuses one a byte larger: the data file, the race's record (both at their
// load and at the save that merges with what is on disk) and a run file.

#include "records/datafile.h"
#include "records/runsfile.h"
#include "records/sharedrun.h"

#include "datafile_fixtures.h"
#include "run_fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace pelgor {
namespace {

using namespace fixtures;

// `text` made `size` bytes long by `filler` bytes at its end; empty when it is
// longer than that already.
QByteArray filledTo(const QByteArray& text, qint64 size, char filler = '\n') {
    if (text.size() > size)
        return {};
    return text + QByteArray(qsizetype(size - text.size()), filler);
}

RunsFileValues oneBestRun() {
    RunsFileValues values;
    values.best = {{{1, Direction::Clockwise}, bestRun()}};
    return values;
}

SharedRun sharedBestRun() {
    return {QStringLiteral("Lumo"), {2, Direction::Anticlockwise}, bestRun()};
}

// A run file `size` bytes long: its result written with as many leading zeros
// as that takes, a number the reader reads as any other.
QByteArray sharedRunText(qint64 size) {
    const QByteArray text = writeSharedRun(sharedBestRun());
    const QByteArray result = " 25.25 ";
    const qsizetype at = text.indexOf(result);
    if (at < 0 || text.size() > size)
        return {};
    return text.left(at + 1) + QByteArray(qsizetype(size - text.size()), '0') + text.mid(at + 1);
}

struct Reader {
    const char* name;
    QLatin1StringView fileName;
    qint64 limit;
    // The file's text at `size` bytes, holding what `reads` and `merges` look for.
    std::function<QByteArray(qint64 size)> text;
    // Whether loading the file gives what it holds.
    std::function<bool(const QString& path)> reads;
    // Whether a save over the file took in what it held; none for a file
    // that is only ever replaced.
    std::function<bool(const QString& path)> merges;
};

void PrintTo(const Reader& reader, std::ostream* os) {
    *os << reader.name;
}

const Reader readers[] = {
    {"DataFile", DataFileName, MaxDataFileBytes,
     [](qint64 size) { return filledTo(goldenBytes, size); },
     [](const QString& path) {
         const std::optional<DataFileRead> read = loadDataFile(path);
         return read && *read == completeRead(goldenValues());
     },
     [](const QString& path) {
         if (!saveDataFileMerging(path, DataFileValues{}))
             return false;
         const std::optional<DataFileRead> read = loadDataFile(path);
         return read && read->entries[0].time == goldenValues().table.entry(1).time;
     }},
    {"RaceRecord", RunsFileName, MaxRunsFileBytes,
     [](qint64 size) { return filledTo(writeRunsFile(oneBestRun()), size); },
     [](const QString& path) { return loadRunsFile(path) == oneBestRun(); },
     [](const QString& path) {
         return saveRunsFileMerging(path, RunsFileValues{}) &&
                loadRunsFile(path).best == oneBestRun().best;
     }},
    {"RunFile",
     QLatin1StringView("Lumo.pelgor-run"),
     MaxSharedRunBytes,
     sharedRunText,
     [](const QString& path) { return loadSharedRun(path).run == sharedBestRun(); },
     {}},
};

class SizeLimit : public testing::TestWithParam<Reader> {};

TEST_P(SizeLimit, AFileOfTheLimitIsReadAndOneByteMoreIsNot) {
    const Reader& reader = GetParam();
    for (const qint64 size : {reader.limit - 1, reader.limit, reader.limit + 1}) {
        SCOPED_TRACE(size);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(reader.fileName);
        const QByteArray text = reader.text(size);
        ASSERT_EQ(text.size(), size);
        ASSERT_TRUE(writeAll(path, text));
        const bool withinTheLimit = size <= reader.limit;
        EXPECT_EQ(reader.reads(path), withinTheLimit);
        if (reader.merges) {
            EXPECT_EQ(reader.merges(path), withinTheLimit);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, SizeLimit, testing::ValuesIn(readers),
                         [](const testing::TestParamInfo<Reader>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace pelgor
