#include "app/commandline.h"
#include "app/eventloopend.h"
#include "app/exitsignals.h"
#include "app/game.h"
#include "app/platform.h"
#include "base/program.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <utility>

#include <malloc.h>

namespace {

// For benchmarks: with PELGOR_STALL_LOG naming a file, every time the window's
// thread went 20 ms or more without running its event loop (from the loop's
// first pass on) is added to that file as a line
// "stall-ms S cpu-ms C queued-ms Q at-ms T": its length, the processor time the
// thread itself used meanwhile, the time it was ready to run but given no
// processor (a busy machine), and when it ended, from the start of main; the
// rest of S the thread was waiting for something. A timer every 5 ms notes how
// late each of its ticks comes.
class StallLog {
  public:
    // `sinceStart`: started at the start of main.
    StallLog(QString file, const QElapsedTimer& sinceStart)
        : file_(std::move(file)), sinceStart_(sinceStart) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(TickMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start();
    }

  private:
    static constexpr qint64 TickMs = 5;

    // The thread's time on a processor and waiting in the run queue, in ns.
    static std::pair<qint64, qint64> threadTimes() {
        QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stat.open(QIODevice::ReadOnly))
            return {0, 0};
        const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
        return {fields.value(0).toLongLong(), fields.value(1).toLongLong()};
    }

    void tick() {
        const qint64 now = sinceStart_.nsecsElapsed();
        const auto [cpu, queued] = threadTimes();
        if (last_ >= 0) {
            const double stallMs = (now - last_) / 1e6 - TickMs;
            if (stallMs >= 20) {
                QFile out(file_);
                if (out.open(QIODevice::WriteOnly | QIODevice::Append))
                    out.write("stall-ms " + QByteArray::number(stallMs, 'f', 1) + " cpu-ms " +
                              QByteArray::number((cpu - lastCpu_) / 1e6, 'f', 1) + " queued-ms " +
                              QByteArray::number((queued - lastQueued_) / 1e6, 'f', 1) + " at-ms " +
                              QByteArray::number(now / 1e6, 'f', 0) + '\n');
            }
        }
        last_ = now;
        lastCpu_ = cpu;
        lastQueued_ = queued;
    }

    QString file_;
    const QElapsedTimer& sinceStart_;
    QTimer timer_;
    qint64 last_ = -1;
    qint64 lastCpu_ = 0;
    qint64 lastQueued_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    // One heap for every thread: the game's threads (the font list's, the
    // audio output's opening, SDL's mixing) allocate little, and a heap of
    // their own each would keep its free pages resident beside the main one.
    mallopt(M_ARENA_MAX, 1);

    // --help and --version answer before anything needs a display.
    if (const std::optional<int> status = pelgor::printCommandLineAnswer(argc, argv))
        return *status;

    pelgor::choosePlatform(argc, argv);
    // Every pointer report must reach the race: a fast circle over the pad
    // crosses a quadrant within a few motion events.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    pelgor::PlatformStartGuard platformStart(argc, argv);
    QApplication app(argc, argv);
    platformStart.started(QGuiApplication::platformName());
    // The run file to race, from what Qt left of the command line.
    const pelgor::GameArguments arguments = pelgor::gameArguments(QCoreApplication::arguments());
    if (!arguments.error.isEmpty()) {
        std::fprintf(stderr, "pelgor: %s (see pelgor --help)\n", qPrintable(arguments.error));
        return 2;
    }
    std::unique_ptr<StallLog> stallLog;
    if (!qEnvironmentVariableIsEmpty("PELGOR_STALL_LOG"))
        stallLog = std::make_unique<StallLog>(qEnvironmentVariable("PELGOR_STALL_LOG"), sinceStart);
    // From here SIGTERM, SIGHUP and SIGINT wait for the event loop; SIGXFSZ is ignored.
    pelgor::ExitSignals exitSignals;
    QApplication::setApplicationName(QStringLiteral("Pelgor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tamsel.pelgor"));

    pelgor::Program& program = pelgor::program();
    program.AppDir = pelgor::appDirFrom(pelgor::executableFolder());

    pelgor::Game game(program,
                      {.splash = true, .exitSignals = &exitSignals, .runFile = arguments.runFile});
    // The end: at once, with no further events and no unload handling. The
    // event loop (and any loop of a box under way) ends without handling what
    // is left; then the objects go, the game's threads ended by their owners'
    // destructors, and last the application object, whose clipboard hands a
    // copied table over to the desktop's clipboard manager, so that it
    // outlives the program.
    pelgor::EventLoopEnd end;
    QObject::connect(&game, &pelgor::Game::ended, &app, [&end] { end.now(); });
    // The splash, then the main window; the signals that end a session are
    // answered once the window shows.
    game.start();
    return app.exec();
}
