/*
 * Settles which windowing platform Qt is asked for, then watches over the start of the application
 * object. choosePlatform has to run first, because it may write QT_QPA_PLATFORM, which the guard's
 * constructor reads to learn what was asked. The guard installs holdMessage, which queues messages
 * in file-level state until started() puts the former handler back and replays them; a fatal
 * message ends the process instead.
 */
#include "app/platform.h"

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pelgor {

namespace {

// A variable that is present but empty counts as not set.
bool set(const char* value) {
    return value && *value;
}

// The platform asked of Qt on the command line, or null.
const char* platformArgument(int argc, const char* const* argv) {
    // A -platform with nothing after it gives an empty string, not null, so it still counts as a
    // choice and preferredPlatform steps aside.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return i + 1 < argc ? argv[i + 1] : "";
    return nullptr;
}

} // namespace

bool waylandSession(const std::function<const char*(const char*)>& environment) {
    const char* session = environment("XDG_SESSION_TYPE");
    return set(environment("WAYLAND_DISPLAY")) || (session && std::strcmp(session, "wayland") == 0);
}

const char* preferredPlatform(const std::function<const char*(const char*)>& environment, int argc,
                              const char* const* argv, bool waylandInstalled) {
    if (set(environment("QT_QPA_PLATFORM")) || platformArgument(argc, argv) ||
        !waylandSession(environment))
        return nullptr;
    const bool x11 = set(environment("DISPLAY"));
    if (waylandInstalled)
        return x11 ? "wayland;xcb" : "wayland";
    // Without the Wayland plugin only X11 is left; with no DISPLAY either, null leaves the choice
    // to Qt.
    return x11 ? "xcb" : nullptr;
}

bool platformInstalled(const QString& name) {
    QStringList folders = qEnvironmentVariable("QT_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts);
    folders.append(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    // "libqNAME.so" or "libqNAME-KIND.so", compared by hand: a name filter
    // would bring in Qt's regular expressions.
    const QString plain = QStringLiteral("libq%1.so").arg(name);
    // The dash belongs to the prefix, so "wayland" matches libqwayland-egl.so but not a plugin
    // whose longer name merely begins the same way.
    const QString kinds = QStringLiteral("libq%1-").arg(name);
    for (const QString& folder : folders)
        for (const QString& file :
             QDir(folder + QStringLiteral("/platforms")).entryList(QDir::Files))
            if (file == plain || (file.startsWith(kinds) && file.endsWith(QLatin1String(".so"))))
                return true;
    return false;
}

void choosePlatform(int argc, const char* const* argv) {
    // The plugin folders are read only in a Wayland session; in any other, preferredPlatform
    // returns before it looks at this flag.
    const bool installed =
        waylandSession(std::getenv) && platformInstalled(QStringLiteral("wayland"));
    if (const char* platform = preferredPlatform(std::getenv, argc, argv, installed))
        setenv("QT_QPA_PLATFORM", platform, 1);
}

std::string noDisplayLine(const std::string& platform, bool installed) {
    const std::string named = platform.empty() ? "Qt's default platform" : "\"" + platform + "\"";
    return "pelgor: no window can be opened: " + named +
           (installed ? " could not reach a display" : " is not installed") +
           ". Start the game in a desktop session (X11 or Wayland), or name a display with "
           "DISPLAY or WAYLAND_DISPLAY.";
}

namespace {

struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

// Non-null only while messages are being held; started() takes null to mean that its work is done.
std::vector<HeldMessage>* held = nullptr;
QtMessageHandler before = nullptr;
std::string asked;

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        // The category is copied, null becoming empty, so that the entry does not depend on the
        // context after this call.
        held->push_back({type, context.category ? context.category : "", text});
        return;
    }
    // Qt ends here when no platform could start: one line instead of its advice.
    bool installed = asked.empty(); // Qt's default, X11, comes with Qt
    // One installed entry is enough: for "wayland;xcb" either will do. Options after a colon are
    // cut off before the plugin is looked up.
    for (const QString& name : QString::fromStdString(asked).split(u';', Qt::SkipEmptyParts))
        installed = installed || platformInstalled(name.section(u':', 0, 0));
    std::fprintf(stderr, "%s\n", noDisplayLine(asked, installed).c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

PlatformStartGuard::PlatformStartGuard(int argc, const char* const* argv) {
    // The list and `asked` must be ready before the handler goes in, since holdMessage uses both
    // without a check.
    held = new std::vector<HeldMessage>;
    const char* argument = platformArgument(argc, argv);
    // The command line wins over the environment.
    asked = argument ? argument : qgetenv("QT_QPA_PLATFORM").toStdString();
    before = qInstallMessageHandler(holdMessage);
}

PlatformStartGuard::~PlatformStartGuard() {
    // The empty name rules out a fallback, so no message is dropped. After an earlier started()
    // this does nothing.
    started({});
}

void PlatformStartGuard::started(const QString& platform) {
    if (!held)
        return;
    // The former handler returns before `held` is cleared; the other way round, a message arriving
    // in between would reach holdMessage with a null list.
    qInstallMessageHandler(before);
    std::vector<HeldMessage>* messages = std::exchange(held, nullptr);
    // A platform later in the list started (XWayland after a compositor that
    // could not be reached): what Qt said of the one before is moot.
    const QString first = QString::fromStdString(asked).section(u';', 0, 0).section(u':', 0, 0);
    // Asked for "wayland;xcb" and started as "xcb", the first entry "wayland" differs, so the held
    // "qt.qpa." messages are skipped and the others still go out.
    const bool fellBack = !platform.isEmpty() && !first.isEmpty() && platform != first;
    for (const HeldMessage& message : *messages) {
        if (fellBack && message.category.starts_with("qt.qpa."))
            continue;
        // Only the category was kept, so file, line and function are blank in the replayed
        // message.
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        if (before)
            before(message.type, context, message.text);
        else
            std::fprintf(stderr, "%s\n",
                         qPrintable(qFormatLogMessage(message.type, context, message.text)));
    }
    delete messages;
}

void releaseFreedHeap() {
#if defined(__GLIBC__)
    // The 0 asks for no spare room at the top of the heap. With other C libraries the function
    // does nothing.
    malloc_trim(0);
#endif
}

} // namespace pelgor
