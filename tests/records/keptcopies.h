#pragma once

// The copies the program keeps of a file it could not read whole, as the
// tests of each file's store find them.

#include "base/nameshape.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <map>

namespace pelgor::fixtures {

// Each file in `folder` whose name begins with `fileName` and ".unread-", with
// its bytes.
inline std::map<QString, QByteArray> keptCopies(const QString& folder, const QString& fileName) {
    std::map<QString, QByteArray> copies;
    const QString start = fileName + QStringLiteral(".unread-");
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (!name.startsWith(start))
            continue;
        QFile file(QDir(folder).filePath(name));
        copies[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : "<cannot read>";
    }
    return copies;
}

// Whether `name` is that of a copy of `fileName` kept at a moment of the
// clock: "<fileName>.unread-yyyy-MM-dd-hhmmss", with "-" and a number when
// that name was taken.
inline bool isKeptCopyName(const QString& name, const QString& fileName) {
    const QString stamp = QStringLiteral(".unread-####-##-##-######");
    if (!name.startsWith(fileName) || name.size() < fileName.size() + stamp.size() ||
        !hasShape(QStringView(name).sliced(fileName.size(), stamp.size()), stamp))
        return false;
    const QStringView rest = QStringView(name).sliced(fileName.size() + stamp.size());
    return rest.isEmpty() || (rest.size() >= 2 && rest[0] == u'-' && isAsciiNumber(rest.sliced(1)));
}

} // namespace pelgor::fixtures
