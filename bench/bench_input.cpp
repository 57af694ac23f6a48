// The cost of one pointer event in the race: nanoseconds per call of
// RaceEngine::padMove with stand-in view and players, and per mouse-move event
// sent to the main window's play field (the path from Qt's event to the
// engine and the read-outs), with and without the repaint it causes.
// Prints figures only; a run that does not count what it should says so and
// ends with status 1.
//
//   bench_input [races]

#include "base/program.h"
#include "nullparts.h"
#include "race/form1.h"
#include "race/padinput.h"
#include "race/playfield.h"
#include "race/raceengine.h"
#include "race/racesession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

using pelgor::RaceEngine;

struct Engine {
    pelgor::Program program{QStringLiteral("/nowhere/"), {.AudioOn = false}};
    bench::NullView view;
    bench::FlagTimer timer1, timer2;
    bench::NullPlayer effects;
    bench::NullMusic music{program};
    bench::FixedClock clock;
    RaceEngine race{{program, view, timer1, timer2, effects, music.music, clock}};
    int finishes = 0;
    Engine() {
        QObject::connect(&race, &RaceEngine::finished, [this] { ++finishes; });
    }
    void go() {
        QCoreApplication::processEvents(); // the last race's finish is reported
        race.padClick(0);
        race.timer2Tick();
    }
};

void printRate(const char* what, qint64 ns, long events) {
    std::printf("%-58s %8.1f ns/event  (%ld events)\n", what, double(ns) / double(events), events);
}

// Every event an entry into the next quadrant: 1 anchor + 100 metres a race.
bool enginePerEntry(int races) {
    Engine e;
    QElapsedTimer timer;
    long events = 0;
    qint64 ns = 0;
    for (int r = 0; r < races; ++r) {
        e.go();
        timer.start();
        for (int i = 0; i <= 100; ++i)
            e.race.padMove(i % 4);
        ns += timer.nsecsElapsed();
        events += 101;
    }
    printRate("engine: padMove, every event a counted entry", ns, events);
    if (e.finishes != races) {
        std::fprintf(stderr, "engine: %d finishes of %d races\n", e.finishes, races);
        return false;
    }
    return true;
}

// Motion inside a quadrant: nine events that count nothing, then the entry.
bool engineWithinQuadrant(int races) {
    Engine e;
    QElapsedTimer timer;
    long events = 0;
    qint64 ns = 0;
    for (int r = 0; r < races; ++r) {
        e.go();
        timer.start();
        for (int i = 0; i <= 100; ++i)
            for (int k = 0; k < 10; ++k)
                e.race.padMove(i % 4);
        ns += timer.nsecsElapsed();
        events += 1010;
    }
    printRate("engine: padMove, 9 of 10 events within a quadrant", ns, events);
    return e.finishes == races;
}

// The same entries as mouse-move events delivered to the play field.
bool windowPath(int races, bool repaint) {
    pelgor::Program program{QStringLiteral("/nowhere/"), {.AudioOn = false}};
    bench::NullPlayer effects;
    bench::NullMusic music{program};
    pelgor::RaceSession race(program, effects, music.music);
    pelgor::Form1 form(program, race);
    pelgor::PadInput input(form.field());
    QObject::connect(&input, &pelgor::PadInput::moved, &race.engine(),
                     &pelgor::RaceEngine::padMove);
    form.startupPlacement();
    form.show();
    QCoreApplication::processEvents();
    int finishes = 0;
    QObject::connect(&race.engine(), &pelgor::RaceEngine::finished, [&] { ++finishes; });

    pelgor::PlayField& field = form.field();
    std::array<QPointF, 4> centre{};
    std::array<bool, 4> found{};
    for (int y = 0; y < field.height(); y += 2)
        for (int x = 0; x < field.width(); x += 2) {
            const int q = field.quadrantAt(QPoint(x, y));
            if (q >= 0 && !found[q]) {
                found[q] = true;
                centre[q] = QPointF(x + 10, y + 10);
            }
        }
    for (bool f : found)
        if (!f) {
            std::fprintf(stderr, "window: a quadrant was not found on the field\n");
            return false;
        }

    QElapsedTimer timer;
    long events = 0;
    qint64 ns = 0;
    for (int r = 0; r < races; ++r) {
        race.engine().padClick(0);
        race.engine().timer2Tick();
        race.Timer1().setEnabled(false); // measure the pointer, not the clock
        timer.start();
        for (int i = 0; i <= 100; ++i) {
            const QPointF at = centre[i % 4];
            QMouseEvent move(QEvent::MouseMove, at, field.mapToGlobal(at), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&field, &move);
            if (repaint)
                QCoreApplication::processEvents();
        }
        ns += timer.nsecsElapsed();
        events += 101;
        QCoreApplication::processEvents();
    }
    printRate(repaint ? "window: mouse-move event, then the repaint it causes"
                      : "window: mouse-move event to the play field (no repaint)",
              ns, events);
    if (finishes != races) {
        std::fprintf(stderr, "window: %d finishes of %d races\n", finishes, races);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int races = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    bool ok = enginePerEntry(races);
    ok = engineWithinQuadrant(races) && ok;
    ok = windowPath(std::max(1, races / 10), false) && ok;
    ok = windowPath(std::max(1, races / 100), true) && ok;
    return ok ? 0 : 1;
}
