#include "records/sharedrun.h"

#include "base/safefile.h"
#include "base/showntext.h"
#include "records/filestore.h"
#include "records/runsfile.h"

#include <QList>

namespace pelgor {

namespace {

QList<QByteArray> linesOf(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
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
    if (line == word)
        return QByteArray();
    if (!line.startsWith(start))
        return std::nullopt;
    return line.mid(start.size());
}

SharedRunRead problem(const QString& text) {
    return {std::nullopt, text};
}

} // namespace

QString sharedRunName(const QString& typed) {
    QString name = typed;
    for (QChar& c : name)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    name = name.trimmed();
    if (name.size() > MaxSharedRunName) {
        name.truncate(MaxSharedRunName);
        if (name.back().isHighSurrogate())
            name.chop(1);
        name = name.trimmed();
    }
    return name;
}

QByteArray writeSharedRun(const SharedRun& shared) {
    return QByteArray(SharedRunHeader.data(), SharedRunHeader.size()) + ' ' +
           QByteArray::number(SharedRunVersion) + '\n' + "name " +
           sharedRunName(shownText(shared.name)).toUtf8() + '\n' + "category " +
           categoryWords(shared.category) + '\n' + "run " + runWords(shared.run) + '\n';
}

SharedRunRead readSharedRun(const QByteArray& bytes) {
    const QList<QByteArray> lines = linesOf(bytes);
    const std::optional<int> version =
        lines.isEmpty() ? std::nullopt : headerVersion(lines[0], SharedRunHeader);
    if (!version)
        return problem(QStringLiteral("It is not a run of Pelgor with Lumo!."));
    if (*version > SharedRunVersion)
        return problem(QStringLiteral("It was written by a later version of the game."));
    const QString damaged = QStringLiteral("Its run is damaged.");
    if (lines.size() != 4)
        return problem(damaged);
    const std::optional<QByteArray> name = after(lines[1], "name");
    const std::optional<QByteArray> category = after(lines[2], "category");
    const std::optional<QByteArray> run = after(lines[3], "run");
    if (!name || !category || !run)
        return problem(damaged);
    const QString text = QString::fromUtf8(*name);
    if (text.toUtf8() != *name || sharedRunName(text) != text)
        return problem(damaged);
    const std::optional<Category> categoryRead = readCategoryWords(*category);
    std::optional<Run> runRead = readRunWords(*run);
    if (!categoryRead || !runRead)
        return problem(damaged);
    return {SharedRun{text, *categoryRead, std::move(*runRead)}, {}};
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
