#include "windows/helpfolders.h"

#include "base/nameshape.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace pelgor {

namespace {

// This user's folder of search folders when it is one this user alone may
// write to: a real folder (not a link), owned by this user, with no access for
// anyone else. Made first when `make` says so.
std::optional<QByteArray> ownParent(bool make) {
    const QByteArray path = QFile::encodeName(helpFoldersParent());
    if (make && ::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::getuid() || (status.st_mode & 077) != 0)
        return std::nullopt;
    return path;
}

// Removes this user's folder of search folders once nothing is left in it.
void removeParentIfEmpty() {
    if (const std::optional<QByteArray> parent = ownParent(false))
        ::rmdir(parent->constData()); // fails, as it should, while another copy has one there
}

} // namespace

QString helpFoldersParent() {
    return QDir::tempPath() + QStringLiteral("/pelgor-help-") + QString::number(::getuid());
}

HelpSearchFolder::HelpSearchFolder() {
    // Twice: another copy may remove the folder of folders, empty, between
    // its making and the search folder's.
    for (int attempt = 0; attempt < 2 && !isValid(); ++attempt) {
        const std::optional<QByteArray> parent = ownParent(true);
        if (!parent)
            return;
        dir_ = std::make_unique<QTemporaryDir>(QFile::decodeName(*parent) + u'/' +
                                               QString::number(QCoreApplication::applicationPid()) +
                                               QStringLiteral("-XXXXXX"));
    }
}

HelpSearchFolder::~HelpSearchFolder() {
    dir_.reset();
    removeParentIfEmpty();
}

void removeStaleHelpFolders() {
    const std::optional<QByteArray> parent = ownParent(false);
    if (!parent)
        return;
    const QDir folders(QFile::decodeName(*parent));
    // The names are told apart here rather than by a name filter, which Qt
    // matches with a regular expression: the game builds none.
    const QStringList names =
        folders.entryList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        // The process's number, '-' and QTemporaryDir's six letters or digits.
        const QStringList parts = name.split(u'-');
        if (parts.size() != 2 || !isAsciiNumber(parts[0]) || !hasShape(parts[1], u"??????"))
            continue;
        const qint64 pid = parts[0].toLongLong();
        if (pid <= 0 || pid == QCoreApplication::applicationPid())
            continue;
        const QString path = folders.filePath(name);
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        QDir(path).removeRecursively();
    }
    removeParentIfEmpty();
}

} // namespace pelgor
