// The race clock: how evenly Timer1 (20 ms, a precise QTimer) ticks through a
// race. Records the time of every tick over a running race and prints the
// intervals' median, 99th percentile and worst case against the period.
//
//   bench_race_clock [engine|window] [seconds]
//
// "engine" drives a RaceEngine with a real QtRaceTimer and SteadyClock and
// nothing on screen; "window" runs the race in the main window (Form1), whose
// read-outs repaint at every tick, on whatever Qt platform is in use (the
// offscreen one unless QT_QPA_PLATFORM or a DISPLAY says otherwise).
// Prints figures only.

#include "base/program.h"
#include "nullparts.h"
#include "race/form1.h"
#include "race/qtracetimer.h"
#include "race/raceengine.h"
#include "race/racesession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr double PeriodMs = 20;

void report(const char* what, std::vector<qint64> stamps, double seconds) {
    std::vector<double> intervals;
    for (size_t i = 1; i < stamps.size(); ++i)
        intervals.push_back(double(stamps[i] - stamps[i - 1]) / 1e6);
    if (intervals.empty()) {
        std::printf("%s: no ticks\n", what);
        return;
    }
    std::sort(intervals.begin(), intervals.end());
    double sum = 0;
    for (double v : intervals)
        sum += v;
    const double p99 = bench::quantile(intervals, 0.99);
    const size_t late = std::count_if(intervals.begin(), intervals.end(),
                                      [](double v) { return v > PeriodMs + 2; });
    const double span = double(stamps.back() - stamps.front()) / 1e6;
    std::printf("%s: %zu ticks in %.1f s; %.0f ms from the first to the last (%zu periods)\n", what,
                stamps.size(), seconds, span, size_t(std::lround(span / PeriodMs)));
    std::printf("  interval median %.3f ms  mean %.3f ms  p99 %.3f ms  max %.3f ms  min %.3f ms\n",
                bench::quantile(intervals, 0.5), sum / intervals.size(), p99, intervals.back(),
                intervals.front());
    std::printf("  p99 - period %+.3f ms (goal: within 2 ms); %zu intervals (%.2f %%) over 22 ms\n",
                p99 - PeriodMs, late, 100.0 * late / intervals.size());
}

} // namespace

int main(int argc, char** argv) {
    const bool window = argc > 1 && std::strcmp(argv[1], "window") == 0;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10;
    if ((!window || qEnvironmentVariableIsEmpty("DISPLAY")) &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    pelgor::Program program{QStringLiteral("/nowhere/"), {.AudioOn = false}};
    bench::NullPlayer effects;
    bench::NullMusic music{program};
    std::vector<qint64> stamps;
    stamps.reserve(size_t(seconds * 1000 / PeriodMs) + 100);
    QElapsedTimer clock;
    clock.start();

    // The engine alone, or inside the window.
    bench::NullView view;
    pelgor::QtRaceTimer timer1(20, Qt::PreciseTimer), timer2(1000, Qt::CoarseTimer);
    pelgor::SteadyClock steady;
    std::unique_ptr<pelgor::RaceEngine> engine;
    std::unique_ptr<pelgor::RaceSession> session;
    std::unique_ptr<pelgor::Form1> form;
    pelgor::RaceEngine* race = nullptr;
    QTimer* tick = nullptr;
    if (window) {
        session = std::make_unique<pelgor::RaceSession>(program, effects, music.music);
        form = std::make_unique<pelgor::Form1>(program, *session);
        form->startupPlacement();
        form->show();
        race = &session->engine();
        tick = &session->Timer1().timer();
    } else {
        engine = std::make_unique<pelgor::RaceEngine>(pelgor::RaceEngine::Collaborators{
            program, view, timer1, timer2, effects, music.music, steady});
        QObject::connect(&timer1.timer(), &QTimer::timeout, [&] { engine->timer1Tick(); });
        race = engine.get();
        tick = &timer1.timer();
    }
    QObject::connect(tick, &QTimer::timeout, [&] { stamps.push_back(clock.nsecsElapsed()); });

    // A silent start; GO straight away instead of after Timer2's second.
    race->padClick(0);
    race->timer2Tick();
    if (race->state() != pelgor::RaceState::Running) {
        std::fprintf(stderr, "the race did not start\n");
        return 1;
    }
    // exit(), not quit(): quit() first asks the windows to close, and the main
    // window answers a close by asking the player whether to leave.
    QTimer::singleShot(int(seconds * 1000), &app, [] { QCoreApplication::exit(0); });
    app.exec();
    report(window ? "Timer1 in the main window" : "Timer1 in the engine", stamps, seconds);
    if (race->ElapsedTime() < seconds - 1) {
        std::fprintf(stderr, "the race clock shows %.3f s after %.1f s\n", race->ElapsedTime(),
                     seconds);
        return 1;
    }
    return 0;
}
