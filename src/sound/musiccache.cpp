#include "sound/musiccache.h"

#include "base/nameshape.h"
#include "base/threadpriority.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelgor {

namespace {

// Changes whenever the renderer's output changes (format, level, rate), so that
// files of an older renderer are not played.
constexpr char RenderFormat[] = "ogg-vorbis q0.3 44100 Hz loudness set, tune length v2";

// The renders that run, each with who waits for it.
using Waiting = QList<std::pair<QPointer<QObject>, std::function<void(bool)>>>;

QHash<QString, Waiting>& renders() {
    static QHash<QString, Waiting> running;
    return running;
}

void finishRender(const QString& file, bool ok) {
    const Waiting waiting = renders().take(file);
    const bool rendered = ok && QFileInfo(file).isFile();
    for (const auto& [context, done] : waiting) {
        if (context)
            done(rendered);
    }
}

// Runs the renderer on `midi` and waits for it to end; whether it succeeded.
// Runs on a thread of its own, so that neither starting the process nor its
// run holds up the players' thread.
bool runRenderer(const QByteArray& program, const QByteArray& soundFont, const QByteArray& file,
                 const QByteArray& midi, int lock) {
    // A socket rather than a pipe: a write to a renderer that ended early
    // fails instead of raising SIGPIPE.
    int input[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The renderer holds the lock of the renders as its descriptor 3 until it
    // ends.
    if (lock >= 0)
        posix_spawn_file_actions_adddup2(&actions, lock, 3);
    char* const argv[] = {const_cast<char*>(program.constData()),
                          const_cast<char*>(soundFont.constData()),
                          const_cast<char*>(file.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    if (spawned != 0) {
        ::close(input[1]);
        return false;
    }
    qsizetype written = 0;
    while (written < midi.size()) {
        const ssize_t n = ::send(input[1], midi.constData() + written,
                                 size_t(midi.size() - written), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    ::close(input[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return written == midi.size() && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Waits for the lock of the renders in `folder` and returns its descriptor,
// or -1 where there can be none (the render then goes ahead without it).
int lockRenders(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder + u'/' + QLatin1String(RenderLockName));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

} // namespace

QString generalMidiSoundFont(const std::function<bool(const QString&)>& exists) {
    for (const char* path : GeneralMidiSoundFonts) {
        const QString file = QString::fromLatin1(path);
        if (exists(file))
            return file;
    }
    return {};
}

QString musicSoundFont() {
    const QString chosen = qEnvironmentVariable("PELGOR_SOUNDFONT");
    if (!chosen.isEmpty())
        return QFileInfo(chosen).isFile() ? chosen : QString();
    return generalMidiSoundFont([](const QString& path) { return QFileInfo(path).isFile(); });
}

QString musicCacheFolder() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/Pelgor");
}

QString musicCacheName(const QByteArray& midi, const QString& soundFont) {
    const QFileInfo font(soundFont);
    const QString path = font.canonicalFilePath();
    if (path.isEmpty() || !font.isFile())
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(RenderFormat);
    hash.addData(QByteArray::number(midi.size()));
    hash.addData(midi);
    hash.addData(QFile::encodeName(path));
    hash.addData(QByteArray::number(font.size()));
    hash.addData(QByteArray::number(font.lastModified().toMSecsSinceEpoch()));
    return QStringLiteral("music-") + QString::fromLatin1(hash.result().toHex().left(32)) +
           QStringLiteral(".ogg");
}

QString musicRenderer() {
    const QString chosen = qEnvironmentVariable("PELGOR_MUSIC_RENDERER");
    if (!chosen.isEmpty())
        return chosen;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/pelgor-music");
}

bool musicCanBeRendered() {
    return !musicSoundFont().isEmpty() && QFileInfo(musicRenderer()).isExecutable();
}

void removeOtherRenders(const QString& folder, const QString& keep) {
    // "music-", the 32 small hexadecimal digits of a key, ".ogg".
    const QString renderShape =
        QStringLiteral("music-") + QString(32, u'%') + QStringLiteral(".ogg");
    const auto isRender = [&renderShape](const QString& name) {
        return hasShape(name, renderShape);
    };
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::System | QDir::Hidden)) {
        const QString name = entry.fileName();
        if (name != keep && isRender(name) && entry.isFile() && !entry.isSymLink())
            QFile::remove(entry.filePath());
    }
}

void renderMusic(const QByteArray& midi, const QString& soundFont, const QString& file,
                 QObject* context, std::function<void(bool rendered)> done) {
    auto& running = renders();
    const bool started = running.contains(file);
    running[file].append({QPointer<QObject>(context), std::move(done)});
    if (started)
        return;

    const QByteArray program = QFile::encodeName(musicRenderer());
    const QByteArray font = QFile::encodeName(soundFont);
    const QByteArray output = QFile::encodeName(file);
    const QString folder = QFileInfo(file).absolutePath();
    std::thread([program, font, output, midi, folder, file] {
        // This thread only starts the renderer and waits for it. At a lower
        // priority itself, it starts the renderer there from its first
        // instruction, so that even the renderer's start (loading FluidSynth
        // and the libraries under it) gives way to the game's window.
        lowerThreadPriority();
        bool ok = QDir().mkpath(folder);
        const int lock = ok ? lockRenders(folder) : -1;
        // Rendered meanwhile by another copy of the game: done.
        const bool there = ok && QFileInfo(file).isFile();
        ok = ok && (there || runRenderer(program, font, output, midi, lock));
        if (lock >= 0)
            ::close(lock);
        if (ok && !there)
            removeOtherRenders(folder, QFileInfo(file).fileName());
        // The players' thread hears of it from its event loop.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [file, ok] { finishRender(file, ok); }, Qt::QueuedConnection);
    }).detach();
}

} // namespace pelgor
