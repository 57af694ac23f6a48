#include "records/datafolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace pelgor {

bool folderTakesNewFiles(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isWritable())
        return false;
    // Made, then removed again when it goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".Pelgor-XXXXXX")));
    return probe.open();
}

bool isInstalledCopy(const QString& appDir) {
    return QFileInfo(appDir + InstalledMarkName).isFile();
}

QString dataFileFolder(const QString& appDir, const QString& userDataFolder) {
    if (userDataFolder.isEmpty() || !QFileInfo(appDir).isDir())
        return appDir;
    if (!isInstalledCopy(appDir) && folderTakesNewFiles(appDir))
        return appDir;
    QDir().mkpath(userDataFolder);
    return userDataFolder.endsWith(u'/') ? userDataFolder : userDataFolder + u'/';
}

QString dataFileFolder(const QString& appDir) {
    return dataFileFolder(appDir, userDataLocation());
}

QString userDataLocation() {
    // The XDG base directory rules make a relative XDG_DATA_HOME invalid, to be
    // ignored; the toolkit would take it against the current folder.
    const QByteArray xdgDataHome = qgetenv("XDG_DATA_HOME");
    if (xdgDataHome.isEmpty() || xdgDataHome.startsWith('/'))
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    qunsetenv("XDG_DATA_HOME");
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    qputenv("XDG_DATA_HOME", xdgDataHome);
    return location;
}

} // namespace pelgor
