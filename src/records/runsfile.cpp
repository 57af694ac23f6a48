#include "records/runsfile.h"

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
    // to_chars writes the shortest text that reads back as the same float, whatever the locale.
    // mergeRuns() depends on that: a finish that changed by a digit in the file would no longer
    // equal the one in memory and would be listed twice.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? QByteArray(buffer, end - buffer) : QByteArray("0");
}

std::optional<float> floatField(QByteArrayView field) {
    float value = 0;
    const char* first = field.data();
    const char* last = first + field.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    // The whole word has to be the number, so "12.3x" fails, as does an empty word. from_chars
    // also accepts "inf" and "nan", which is why the value is checked too.
    if (ec != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QByteArray directionWord(Direction direction) {
    return direction == Direction::Clockwise ? "clockwise" : "anticlockwise";
}

// The word after the direction that says a race was run by touch; a race with
// the pointer has none, as every race had before touch.
constexpr QByteArrayView TouchWord = "touch";

// The words a category takes on a line: the size, the direction and, for a
// race by touch, the touch word.
qsizetype wordsOfCategory(const Category& category) {
    return category.input == RaceInput::Touch ? 3 : 2;
}

// Sets `problem`, when asked for, to what is wrong; gives nothing.
template <typename T> std::optional<T> wrong(QString* problem, const QString& text) {
    if (problem)
        *problem = text;
    return std::nullopt;
}

// "size direction" at words[at] and words[at + 1], and "touch" after them for a
// race by touch, as words: whether it is a category the game has is for
// raceProblem(). A date or the line's end may follow the direction: neither
// is the touch word.
std::optional<Category> readCategory(const QList<QByteArrayView>& words, qsizetype at,
                                     QString* problem = nullptr) {
    if (words.size() < at + 2)
        return wrong<Category>(problem,
                               QStringLiteral("the category is not a pad size and a direction"));
    const std::optional<float> size = floatField(words[at]);
    if (!size)
        return wrong<Category>(problem, QStringLiteral("the pad size is not a number"));
    const QByteArrayView word = words[at + 1];
    if (word != "clockwise" && word != "anticlockwise")
        return wrong<Category>(
            problem, QStringLiteral("the direction is neither clockwise nor anticlockwise"));
    const bool byTouch = words.size() > at + 2 && words[at + 2] == TouchWord;
    return Category{*size, word == "clockwise" ? Direction::Clockwise : Direction::Anticlockwise,
                    byTouch ? RaceInput::Touch : RaceInput::Pointer};
}

QByteArray runLine(const char* word, const CategoryRun& categoryRun) {
    return QByteArray(word) + ' ' + categoryWords(categoryRun.category) + ' ' +
           runWords(categoryRun.run) + '\n';
}

// "date time result t1 ... t100" from words[at] on, to the line's end, as
// words: whether it is a run this game could have recorded is for
// raceProblem().
std::optional<Run> readRun(const QList<QByteArrayView>& words, qsizetype at,
                           QString* problem = nullptr) {
    if (words.size() != at + 3 + RaceMetres)
        return wrong<Run>(problem, QStringLiteral("the run is not a date, a time of day, a "
                                                  "result and %1 metre times, a space apart")
                                       .arg(RaceMetres));
    Run run{QString::fromLatin1(words[at]), QString::fromLatin1(words[at + 1]), 0, {}};
    const std::optional<float> result = floatField(words[at + 2]);
    if (!result)
        return wrong<Run>(problem, QStringLiteral("the result is not a number"));
    run.result = *result;
    for (qsizetype i = at + 3; i < words.size(); ++i) {
        const std::optional<float> t = floatField(words[i]);
        if (!t)
            return wrong<Run>(problem, QStringLiteral("the time of metre %1 is not a number")
                                           .arg(QString::number(i - at - 2)));
        run.metreTimes.push_back(*t);
    }
    return run;
}

// "size direction [touch] date time result t1 ... t100" after the line's first
// word, when it is a race this game could have recorded.
std::optional<CategoryRun> readCategoryRun(const QList<QByteArrayView>& words) {
    const std::optional<Category> category = readCategory(words, 1);
    if (!category)
        return std::nullopt;
    std::optional<Run> run = readRun(words, 1 + wordsOfCategory(*category));
    if (!run || raceProblem(*category, *run))
        return std::nullopt;
    return CategoryRun{*category, std::move(*run)};
}

// "date time result size direction [touch]" after the line's first word, when
// it is a finish this game could have recorded.
std::optional<Finish> readFinish(const QList<QByteArrayView>& words) {
    if (words.size() < 6)
        return std::nullopt;
    const std::optional<float> result = floatField(words[3]);
    const std::optional<Category> category = readCategory(words, 4);
    if (!result || !category || words.size() != 4 + wordsOfCategory(*category))
        return std::nullopt;
    Finish finish{QString::fromLatin1(words[1]),
                  QString::fromLatin1(words[2]),
                  *result,
                  category->padSize,
                  category->direction,
                  category->input};
    if (raceProblem(finish))
        return std::nullopt;
    return finish;
}

// Splits at every single space, so "a  b" gives "a", an empty word and "b", and the doubled space
// makes the line's word count wrong. An empty line gives one empty word, so the result always has
// a front(). The words are views into the line's bytes and must not outlive them.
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
    // Comparing the texts orders by time because both run from the largest unit to the smallest
    // with a fixed width. The tuple holds references, so the item has to outlive it.
    return std::tie(item.date, item.timeOfDay);
}

void keepNewest(std::vector<Finish>& finishes) {
    // Relies on the oldest finishes standing first: with 1003 of them, the first 3 go.
    if (finishes.size() > MaxFinishes)
        finishes.erase(finishes.begin(), finishes.end() - MaxFinishes);
}

// Makes `run` its category's best when it beats the best there (or there is none).
void offerBest(RunsFileValues& values, const CategoryRun& run) {
    // The binary search needs `best` in the categories' order, and inserting at the place it finds
    // keeps that order. When the category is already there, only a strictly lower result replaces
    // its run, so a tie leaves the earlier holder in place.
    const auto at = std::lower_bound(
        values.best.begin(), values.best.end(), run.category,
        [](const CategoryRun& held, const Category& category) { return held.category < category; });
    if (at == values.best.end() || !(at->category == run.category))
        values.best.insert(at, run);
    else if (run.run.result < at->run.result)
        *at = run;
}

// A run of the first version's file, without a category: that of the finish
// run at the same moment, when there is one and the run keeps the rules on it.
std::optional<CategoryRun> withFinishCategory(const std::optional<Run>& run,
                                              const std::vector<Finish>& finishes) {
    if (!run)
        return std::nullopt;
    for (auto finish = finishes.rbegin(); finish != finishes.rend(); ++finish)
        if (whenOf(*finish) == whenOf(*run)) {
            if (raceProblem(finish->category(), *run))
                return std::nullopt;
            return CategoryRun{finish->category(), *run};
        }
    return std::nullopt;
}

} // namespace

QByteArrayView withoutByteOrderMark(QByteArrayView text) {
    return text.startsWith("\xef\xbb\xbf") ? text.sliced(3) : text;
}

std::optional<int> headerVersion(QByteArrayView line, QLatin1StringView header) {
    if (line.endsWith('\r'))
        line.chop(1);
    const QByteArrayView start(header.data(), header.size());
    // The length is checked before the character after the header is read, since the line may be
    // the header alone.
    if (!line.startsWith(start) || line.size() <= start.size() || line[start.size()] != ' ')
        return std::nullopt;
    const QByteArrayView number = line.sliced(start.size() + 1);
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Nine digits at most keep the number within an int, so toInt() cannot overflow. "0" is turned
    // away by the leading-zero rule.
    if (number.isEmpty() || number.size() > 9 || number.startsWith('0') ||
        !std::all_of(number.begin(), number.end(), isDigit))
        return std::nullopt;
    return number.toInt();
}

QByteArray categoryWords(const Category& category) {
    QByteArray words = number(category.padSize) + ' ' + directionWord(category.direction);
    if (category.input == RaceInput::Touch)
        words += ' ' + TouchWord.toByteArray();
    return words;
}

QByteArray runWords(const Run& run) {
    QByteArray words =
        run.date.toLatin1() + ' ' + run.timeOfDay.toLatin1() + ' ' + number(run.result);
    for (float t : run.metreTimes)
        words += ' ' + number(t);
    return words;
}

std::optional<Category> readCategoryWords(QByteArrayView text, QString* problem) {
    const QList<QByteArrayView> words = wordsOf(text);
    if (words.size() != 2 && words.size() != 3)
        return wrong<Category>(problem,
                               QStringLiteral("the category is not a pad size and a direction"));
    const std::optional<Category> category = readCategory(words, 0, problem);
    if (category && words.size() != wordsOfCategory(*category))
        return wrong<Category>(problem,
                               QStringLiteral("the word after the direction is not touch"));
    return category;
}

std::optional<Run> readRunWords(QByteArrayView text, QString* problem) {
    return readRun(wordsOf(text), 0, problem);
}

std::vector<float> resultsOf(const RunsFileValues& values, const Category& category) {
    std::vector<float> results;
    for (const Finish& finish : values.finishes)
        if (finish.category() == category)
            results.push_back(finish.result);
    return results;
}

const Run* bestRunOf(const RunsFileValues& values, const Category& category) {
    for (const CategoryRun& best : values.best)
        if (best.category == category)
            return &best.run;
    return nullptr;
}

// The header has to be the first line, since the reader looks for the version only there. Finishes
// go out in list order, which is the order the reader puts them back in.
QByteArray writeRunsFile(const RunsFileValues& values) {
    QByteArray out = QByteArray(RunsFileHeader.data(), RunsFileHeader.size()) + ' ' +
                     QByteArray::number(RunsFileVersion) + '\n';
    out += values.ghost ? "ghost on\n" : "ghost off\n";
    for (const CategoryRun& best : values.best)
        out += runLine("best", best);
    if (values.last)
        out += runLine("last", *values.last);
    for (const Finish& f : values.finishes)
        out += "finish " + f.date.toLatin1() + ' ' + f.timeOfDay.toLatin1() + ' ' +
               number(f.result) + ' ' + categoryWords(f.category()) + '\n';
    return out;
}

RunsFileValues readRunsFile(const QByteArray& bytes, bool* whole) {
    RunsFileValues values;
    const QByteArrayView text = withoutByteOrderMark(bytes);
    QList<QByteArrayView> lines;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        lines.append(text.sliced(start, end - start));
        start = end + 1;
    }
    if (whole)
        *whole = lines.isEmpty();
    const std::optional<int> version =
        lines.isEmpty() ? std::nullopt : headerVersion(lines.front(), RunsFileHeader);
    if (!version)
        return values;
    if (*version > RunsFileVersion) {
        values.laterVersion = true;
        return values;
    }
    // The lines that hold nothing, and whether a ghost line was read: with
    // them, the items read tell whether every line went into the record.
    qsizetype emptyLines = 0;
    bool ghostRead = false;
    const bool firstVersion = *version == 1;
    // The first version's best and last runs, which wait for the finishes.
    std::optional<Run> bestOfAll, lastOfAll;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArrayView> words = wordsOf(lines[i]);
        const QByteArrayView word = words.front();
        if (words.size() == 1 && word.isEmpty())
            ++emptyLines;
        if (word == "ghost" && words.size() == 2 && (words[1] == "on" || words[1] == "off")) {
            values.ghost = words[1] == "on";
            ghostRead = true;
        } else if (word == "best" || word == "last") {
            if (firstVersion) {
                if (std::optional<Run> run = readRun(words, 1))
                    (word == "best" ? bestOfAll : lastOfAll) = std::move(run);
            } else if (std::optional<CategoryRun> run = readCategoryRun(words)) {
                if (word == "best")
                    offerBest(values, *run);
                else
                    values.last = std::move(run);
            }
        } else if (word == "finish") {
            if (std::optional<Finish> finish = readFinish(words))
                values.finishes.push_back(std::move(*finish));
        }
    }
    if (firstVersion) {
        if (std::optional<CategoryRun> best = withFinishCategory(bestOfAll, values.finishes))
            offerBest(values, *best);
        values.last = withFinishCategory(lastOfAll, values.finishes);
    }
    if (whole) {
        const qsizetype itemsRead = qsizetype(ghostRead) + qsizetype(values.best.size()) +
                                    qsizetype(values.last.has_value()) +
                                    std::min<qsizetype>(values.finishes.size(), MaxFinishes);
        *whole = 1 + emptyLines + itemsRead == lines.size();
    }
    keepNewest(values.finishes);
    return values;
}

void mergeRuns(RunsFileValues& values, const RunsFileValues& other) {
    // Only a finish equal in every field counts as already held, so merging the same record again
    // adds nothing, while two different results at the same moment both stay.
    for (const Finish& finish : other.finishes) {
        if (std::find(values.finishes.begin(), values.finishes.end(), finish) ==
            values.finishes.end())
            values.finishes.push_back(finish);
    }
    // Sorted before trimming, because the finishes just appended may be older than those already
    // held and trimming takes from the front. Being stable, the sort leaves `values`' own finishes
    // ahead of the other's at equal moments.
    std::stable_sort(values.finishes.begin(), values.finishes.end(),
                     [](const Finish& a, const Finish& b) { return whenOf(a) < whenOf(b); });
    keepNewest(values.finishes);
    for (const CategoryRun& best : other.best)
        offerBest(values, best);
    // Only a strictly later run replaces the last one; at the same moment `values` keeps its own.
    if (other.last && (!values.last || whenOf(values.last->run) < whenOf(other.last->run)))
        values.last = other.last;
}

void addRun(RunsFileValues& values, const Run& run, const Category& category, RacePad pad) {
    const Finish finish{run.date,         run.timeOfDay,      run.result,
                        category.padSize, category.direction, category.input};
    if (raceProblem(finish))
        return;
    if (pad == RacePad::Kept && !raceProblem(finish.category(), run)) {
        values.last = CategoryRun{finish.category(), run};
        offerBest(values, *values.last);
    }
    values.finishes.push_back(finish);
    keepNewest(values.finishes);
}

QString runsFilePath(const QString& folder) {
    return folder + RunsFileName;
}

bool saveRunsFileMerging(const QString& path, RunsFileValues values, QString* error,
                         QString* kept) {
    return saveSharedFile(
        path, MaxRunsFileBytes,
        [&](const std::optional<QByteArray>& onDisk) -> std::optional<QByteArray> {
            bool whole = false;
            const RunsFileValues saved = onDisk ? readRunsFile(*onDisk, &whole) : RunsFileValues{};
            if (saved.laterVersion) {
                if (error)
                    *error = QStringLiteral("It was written by a later version of the "
                                            "game, so it was left as it is.");
                return std::nullopt;
            }
            if (!whole && !keepUnreadFile(path, onDisk, kept, error))
                return std::nullopt;
            mergeRuns(values, saved);
            return writeRunsFile(values);
        },
        error);
}

RunsFileValues loadRunsFile(const QString& path, QString* kept) {
    const std::optional<QByteArray> bytes = readRegularFile(path, MaxRunsFileBytes);
    if (!bytes)
        return {};
    bool whole = false;
    RunsFileValues values = readRunsFile(*bytes, &whole);
    // A copy that cannot be made now is tried again at the save, which says so.
    if (!whole && !values.laterVersion)
        keepUnreadFile(path, bytes, kept);
    return values;
}

} // namespace pelgor
