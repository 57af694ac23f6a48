#include "base/program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace pelgor {

Program& program() {
    static Program instance;
    return instance;
}

QString appDirFrom(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString executableFolder() {
    char link[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", link, sizeof link);
    if (length > 0 && length < ssize_t(sizeof link)) {
        QByteArray folder(link, length);
        folder.truncate(folder.lastIndexOf('/'));
        if (folder.isEmpty())
            folder = "/"; // the executable really sits at the root
        const QString name = QFile::decodeName(folder);
        if (QFile::encodeName(name) == folder)
            return name;
        // The name does not survive decoding: reach the folder through a
        // descriptor, kept open for the program's lifetime.
        const int fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            return QStringLiteral("/proc/self/fd/%1").arg(fd);
    }
    const QString qtFolder = QCoreApplication::applicationDirPath();
    return qtFolder.isEmpty() ? QDir::currentPath() : qtFolder;
}

} // namespace pelgor
