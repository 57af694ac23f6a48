#include "windows/helpfolders.h"

#include "base/nameshape.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace pelgor {

namespace {

const QString HelpFolderPrefix = QStringLiteral("pelgor-help-");

QString helpFolderTemplate() {
    return QDir::tempPath() + u'/' + HelpFolderPrefix +
           QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX");
}

} // namespace

HelpSearchFolder::HelpSearchFolder() : dir_(helpFolderTemplate()) {}

void removeStaleHelpFolders() {
    const QDir temp(QDir::tempPath());
    // The names are told apart here rather than by a name filter, which Qt
    // matches with a regular expression: the game builds none.
    const QStringList names = temp.entryList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!name.startsWith(HelpFolderPrefix, Qt::CaseInsensitive))
            continue;
        // The prefix, the process's number, '-' and QTemporaryDir's six letters or digits.
        const QStringList parts = name.mid(HelpFolderPrefix.size()).split(u'-');
        if (parts.size() != 2 || !isAsciiNumber(parts[0]) || !hasShape(parts[1], u"??????"))
            continue;
        const qint64 pid = parts[0].toLongLong();
        if (pid <= 0 || pid == QCoreApplication::applicationPid())
            continue;
        // Only our own folders, and only those whose copy has ended.
        const QString path = temp.filePath(name);
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0 ||
            !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
            continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        QDir(path).removeRecursively();
    }
}

} // namespace pelgor
