#include "sound/musiccache.h"

#include "sound/audiooutput.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QProcess>

#include <utility>

namespace pelgor {

namespace {

// Changes whenever the renderer's output changes (format, level, rate), so that
// files of an older renderer are not played.
constexpr char RenderFormat[] = "ogg-vorbis q0.3 44100 Hz gain 24/128 v1";

// A render that runs, and who waits for it.
struct Render {
    QProcess* process = nullptr;
    QList<std::pair<QPointer<QObject>, std::function<void(bool)>>> waiting;
};

QHash<QString, Render>& renders() {
    static QHash<QString, Render> running;
    return running;
}

void finishRender(const QString& file, bool ok) {
    const Render render = renders().take(file);
    if (render.process)
        render.process->deleteLater();
    const bool rendered = ok && QFileInfo(file).isFile();
    for (const auto& [context, done] : render.waiting) {
        if (context)
            done(rendered);
    }
}

} // namespace

QString musicSoundFont() {
    const QString chosen = qEnvironmentVariable("PELGOR_SOUNDFONT");
    if (!chosen.isEmpty())
        return QFileInfo(chosen).isFile() ? chosen : QString();
    return generalMidiSoundFont();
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

void renderMusic(const QByteArray& midi, const QString& soundFont, const QString& file,
                 QObject* context, std::function<void(bool rendered)> done) {
    auto& running = renders();
    const bool started = running.contains(file);
    Render& render = running[file];
    render.waiting.append({QPointer<QObject>(context), std::move(done)});
    if (started)
        return;

    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [file] { finishRender(file, false); },
            Qt::QueuedConnection);
        return;
    }
    auto* process = new QProcess;
    render.process = process;
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(process, &QProcess::finished, process,
                     [file](int code, QProcess::ExitStatus status) {
                         finishRender(file, status == QProcess::NormalExit && code == 0);
                     });
    // A renderer that cannot start reports from the event loop too.
    QObject::connect(process, &QProcess::errorOccurred, process, [file](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [file] { finishRender(file, false); },
                Qt::QueuedConnection);
    });
    process->start(musicRenderer(), {soundFont, file});
    if (process->state() != QProcess::NotRunning) {
        process->write(midi);
        process->closeWriteChannel();
    }
}

} // namespace pelgor
