/*
 * Writes a run as four lines of text and reads such text back, refusing anything that breaks a
 * rule. Reading goes from the whole to the parts: size, header and version, number of lines, then
 * name, category and run in turn, and last whether the run fits its category. The first failure
 * ends the reading, so a result holds either a run or one sentence about what is wrong. Names are
 * mended when written but only checked when read, so sharedRunName() and nameProblem() must keep
 * to the same rules.
 */
#include "records/sharedrun.h"

#include "base/safefile.h"
#include "base/showntext.h"
#include "records/filestore.h"
#include "records/runsfile.h"

#include <QList>

#include <algorithm>

namespace pelgor {

namespace {

QList<QByteArray> linesOf(QByteArrayView bytes) {
    QList<QByteArray> lines = bytes.toByteArray().split('\n');
    // Only one empty piece goes: a blank line after the run still counts as a fifth line, and the
    // file is refused. An empty text leaves no lines at all.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back(); // the last line's end
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// The text after `word` and a space on `line`; nothing when the line is another's.
std::optional<QByteArray> after(const QByteArray& line, const char* word) {
    const QByteArray start = QByteArray(word) + ' ';
    // The bare word counts as an empty value, so an empty name still reads when an editor has
    // stripped the space after "name".
    if (line == word)
        return QByteArray();
    if (!line.startsWith(start))
        return std::nullopt;
    return line.mid(start.size());
}

SharedRunRead problem(const QString& text) {
    return {std::nullopt, text};
}

// What is wrong on line `line`, as a sentence.
SharedRunRead onLine(int line, const QString& what) {
    // Both values go into a single arg() call, so a "%1" inside `what` is not filled in.
    return problem(QStringLiteral("On line %1, %2.").arg(QString::number(line), what));
}

// These two are in Unicode categories of their own, so a test for Other_Control misses them.
bool isLineBreak(QChar c) {
    return c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The characters of `text`: Unicode code points, a surrogate pair one.
qsizetype characters(const QString& text) {
    return text.toUcs4().size();
}

// What is wrong with a name as a file gives it, in words that fit into a
// sentence; nothing when it is one that sharedRunName() keeps as it is.
std::optional<QString> nameProblem(QByteArrayView bytes, const QString& name) {
    // fromUtf8() puts replacement characters for bytes it cannot decode, so a damaged name does
    // not turn back into the same bytes.
    if (name.toUtf8() != bytes)
        return QStringLiteral("the name is not UTF-8 text");
    // A tab is a control character too; tested first, it gets its own message.
    if (name.contains(u'\t'))
        return QStringLiteral("the name holds a tab");
    if (std::any_of(name.begin(), name.end(),
                    [](QChar c) { return c.category() == QChar::Other_Control; }))
        return QStringLiteral("the name holds a control character");
    if (std::any_of(name.begin(), name.end(), isLineBreak))
        return QStringLiteral("the name holds a line break");
    if (name.trimmed() != name)
        return QStringLiteral("the name begins or ends with a space");
    if (characters(name) > MaxSharedRunName)
        return QStringLiteral("the name is longer than %1 characters").arg(MaxSharedRunName);
    return std::nullopt;
}

} // namespace

QString sharedRunName(const QString& typed) {
    // Through UTF-8 and back, a lone half of a surrogate pair becomes a
    // replacement character, as it would in the file.
    QString name = QString::fromUtf8(typed.toUtf8());
    // Done before trimming, so that a line break at an end becomes a space and goes: "\nLumo\n"
    // gives "Lumo".
    for (QChar& c : name)
        if (c.category() == QChar::Other_Control || isLineBreak(c))
            c = u' ';
    name = name.trimmed();
    // Cut by code points, so no surrogate pair is split. The cut can leave a space at the end,
    // hence the second trim: with a space as character 40, 39 remain.
    if (const QList<uint> points = name.toUcs4(); points.size() > MaxSharedRunName)
        name = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()),
                                 MaxSharedRunName)
                   .trimmed();
    return name;
}

// The run should already pass raceProblem(): nothing here tests it, and readSharedRun() refuses
// one that does not.
QByteArray writeSharedRun(const SharedRun& shared) {
    const int version = shared.category.input == RaceInput::Touch ? SharedRunVersion : 1;
    // sharedRunName() comes after shownText(), because taking characters out can leave a space at
    // an end, which nameProblem() would refuse.
    return QByteArray(SharedRunHeader.data(), SharedRunHeader.size()) + ' ' +
           QByteArray::number(version) + '\n' + "name " +
           sharedRunName(shownText(shared.name)).toUtf8() + '\n' + "category " +
           categoryWords(shared.category) + '\n' + "run " + runWords(shared.run) + '\n';
}

SharedRunRead readSharedRun(const QByteArray& bytes) {
    const QList<QByteArray> lines = linesOf(withoutByteOrderMark(bytes));
    const std::optional<int> version =
        lines.isEmpty() ? std::nullopt : headerVersion(lines[0], SharedRunHeader);
    if (!version)
        return problem(QStringLiteral("It is not a run of Pelgor with Lumo!"));
    // Decided before the lines are counted, so that a later version with another layout is
    // reported as such and not as damaged.
    if (*version > SharedRunVersion)
        return problem(QStringLiteral("It was written by a later version of the game."));
    constexpr int Lines = 4;
    if (lines.size() < Lines)
        return problem(QStringLiteral("It ends after line %1, and a run file has %2 lines.")
                           .arg(QString::number(lines.size()), QString::number(Lines)));
    if (lines.size() > Lines)
        return problem(
            QStringLiteral("It goes on after line %1, where a run file ends.").arg(Lines));

    const std::optional<QByteArray> nameBytes = after(lines[1], "name");
    if (!nameBytes)
        return onLine(2, QStringLiteral("the run's name is missing"));
    const QString name = QString::fromUtf8(*nameBytes);
    if (const std::optional<QString> wrong = nameProblem(*nameBytes, name))
        return onLine(2, *wrong);

    const std::optional<QByteArray> categoryLine = after(lines[2], "category");
    if (!categoryLine)
        return onLine(3, QStringLiteral("the run's category is missing"));
    QString wrong;
    const std::optional<Category> category = readCategoryWords(*categoryLine, &wrong);
    if (!category)
        return onLine(3, wrong);

    const std::optional<QByteArray> runLine = after(lines[3], "run");
    if (!runLine)
        return onLine(4, QStringLiteral("the run itself is missing"));
    std::optional<Run> run = readRunWords(*runLine, &wrong);
    if (!run)
        return onLine(4, wrong);
    // Each line is sound by itself by now; this tests the two together, and the rule's part picks
    // the line to name.
    if (const std::optional<RaceProblem> rule = raceProblem(*category, *run))
        return onLine(rule->part == RacePart::Category ? 3 : 4, rule->text);
    return {SharedRun{name, *category, std::move(*run)}, {}};
}

SharedRunRead loadSharedRun(const QString& path) {
    const std::optional<QByteArray> bytes = readRegularFile(path, MaxSharedRunBytes);
    if (!bytes)
        return problem(QStringLiteral("It is not a file of at most %1 KB that can be read.")
                           .arg(MaxSharedRunBytes / 1024));
    return readSharedRun(*bytes);
}

bool saveSharedRun(const QString& path, const SharedRun& shared, QString* error) {
    return replaceFile(path, writeSharedRun(shared), error);
}

} // namespace pelgor
