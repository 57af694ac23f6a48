#include "records/runsfile.h"

#include "base/nameshape.h"
#include "base/safefile.h"
#include "records/filestore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <tuple>

namespace pelgor {

namespace {

QByteArray number(float value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? QByteArray(buffer, end - buffer) : QByteArray("0");
}

std::optional<float> floatField(QByteArrayView field) {
    float value = 0;
    const char* first = field.data();
    const char* last = first + field.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// "YYYY-MM-DD"
bool isDate(QByteArrayView text) {
    return hasShape(text, "####-##-##");
}

// "HH:MM:SS"
bool isTimeOfDay(QByteArrayView text) {
    return hasShape(text, "##:##:##");
}

QByteArray runLine(const char* word, const Run& run) {
    QByteArray line = QByteArray(word) + ' ' + run.date.toLatin1() + ' ' +
                      run.timeOfDay.toLatin1() + ' ' + number(run.result);
    for (float t : run.metreTimes)
        line += ' ' + number(t);
    return line + '\n';
}

// "date time result t1 ... t100" after the line's first word.
std::optional<Run> readRun(const QList<QByteArrayView>& words) {
    if (words.size() != 4 + RaceMetres || !isDate(words[1]) || !isTimeOfDay(words[2]))
        return std::nullopt;
    Run run{QString::fromLatin1(words[1]), QString::fromLatin1(words[2]), 0, {}};
    const std::optional<float> result = floatField(words[3]);
    if (!result || *result < 0)
        return std::nullopt;
    run.result = *result;
    for (qsizetype i = 4; i < words.size(); ++i) {
        const std::optional<float> t = floatField(words[i]);
        if (!t)
            return std::nullopt;
        run.metreTimes.push_back(*t);
    }
    if (!run.isValid())
        return std::nullopt;
    return run;
}

// "date time result size direction" after the line's first word.
std::optional<Finish> readFinish(const QList<QByteArrayView>& words) {
    if (words.size() != 6 || !isDate(words[1]) || !isTimeOfDay(words[2]))
        return std::nullopt;
    const std::optional<float> result = floatField(words[3]);
    const std::optional<float> size = floatField(words[4]);
    if (!result || *result < 0 || !size || *size <= 0)
        return std::nullopt;
    Direction direction;
    if (words[5] == "clockwise")
        direction = Direction::Clockwise;
    else if (words[5] == "anticlockwise")
        direction = Direction::Anticlockwise;
    else
        return std::nullopt;
    return Finish{QString::fromLatin1(words[1]), QString::fromLatin1(words[2]), *result, *size,
                  direction};
}

QList<QByteArrayView> wordsOf(QByteArrayView line) {
    if (line.endsWith('\r'))
        line.chop(1);
    QList<QByteArrayView> words;
    for (qsizetype start = 0; start <= line.size();) {
        qsizetype end = line.indexOf(' ', start);
        if (end < 0)
            end = line.size();
        words.append(line.sliced(start, end - start));
        start = end + 1;
    }
    return words;
}

// When a run or a finish was run, for ordering.
template <typename T> auto whenOf(const T& item) {
    return std::tie(item.date, item.timeOfDay);
}

void keepNewest(std::vector<Finish>& finishes) {
    if (finishes.size() > MaxFinishes)
        finishes.erase(finishes.begin(), finishes.end() - MaxFinishes);
}

} // namespace

QByteArray writeRunsFile(const RunsFileValues& values) {
    QByteArray out = QByteArray(RunsFileHeader.data(), RunsFileHeader.size()) + ' ' +
                     QByteArray::number(RunsFileVersion) + '\n';
    out += values.ghost ? "ghost on\n" : "ghost off\n";
    if (values.best)
        out += runLine("best", *values.best);
    if (values.last)
        out += runLine("last", *values.last);
    for (const Finish& f : values.finishes)
        out += "finish " + f.date.toLatin1() + ' ' + f.timeOfDay.toLatin1() + ' ' +
               number(f.result) + ' ' + number(f.padSize) + ' ' +
               (f.direction == Direction::Clockwise ? "clockwise" : "anticlockwise") + '\n';
    return out;
}

RunsFileValues readRunsFile(const QByteArray& bytes) {
    RunsFileValues values;
    QList<QByteArrayView> lines;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        lines.append(QByteArrayView(bytes).sliced(start, end - start));
        start = end + 1;
    }
    const QByteArray header = QByteArray(RunsFileHeader.data(), RunsFileHeader.size()) + ' ' +
                              QByteArray::number(RunsFileVersion);
    if (lines.isEmpty() || wordsOf(lines.front()).size() != 3 ||
        (lines.front().endsWith('\r') ? lines.front().chopped(1) : lines.front()) != header)
        return values;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArrayView> words = wordsOf(lines[i]);
        const QByteArrayView word = words.front();
        if (word == "ghost" && words.size() == 2 && (words[1] == "on" || words[1] == "off")) {
            values.ghost = words[1] == "on";
        } else if (word == "best") {
            if (std::optional<Run> run = readRun(words))
                values.best = std::move(run);
        } else if (word == "last") {
            if (std::optional<Run> run = readRun(words))
                values.last = std::move(run);
        } else if (word == "finish") {
            if (std::optional<Finish> finish = readFinish(words))
                values.finishes.push_back(std::move(*finish));
        }
    }
    keepNewest(values.finishes);
    return values;
}

void mergeRuns(RunsFileValues& values, const RunsFileValues& other) {
    for (const Finish& finish : other.finishes) {
        if (std::find(values.finishes.begin(), values.finishes.end(), finish) ==
            values.finishes.end())
            values.finishes.push_back(finish);
    }
    std::stable_sort(values.finishes.begin(), values.finishes.end(),
                     [](const Finish& a, const Finish& b) { return whenOf(a) < whenOf(b); });
    keepNewest(values.finishes);
    if (other.best && (!values.best || other.best->result < values.best->result))
        values.best = other.best;
    if (other.last && (!values.last || whenOf(*values.last) < whenOf(*other.last)))
        values.last = other.last;
}

void addRun(RunsFileValues& values, const Run& run, float padSize, Direction direction) {
    if (run.isValid()) {
        values.last = run;
        if (!values.best || run.result < values.best->result)
            values.best = run;
    }
    values.finishes.push_back({run.date, run.timeOfDay, run.result, padSize, direction});
    keepNewest(values.finishes);
}

QString runsFilePath(const QString& folder) {
    return folder + RunsFileName;
}

bool saveRunsFileMerging(const QString& path, RunsFileValues values, QString* error) {
    return saveSharedFile(
        path, MaxRunsFileBytes,
        [&values](const std::optional<QByteArray>& onDisk) {
            if (onDisk)
                mergeRuns(values, readRunsFile(*onDisk));
            return writeRunsFile(values);
        },
        error);
}

RunsFileValues loadRunsFile(const QString& path) {
    const std::optional<QByteArray> bytes = readRegularFile(path, MaxRunsFileBytes);
    return bytes ? readRunsFile(*bytes) : RunsFileValues{};
}

} // namespace pelgor
