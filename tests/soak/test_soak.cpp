// A thousand races through the race engine with the real players (the mixer
// on SDL's silent "dummy" output), real Qt timers and a real event loop:
// finishes, false starts, Retry while running and runs past the time limit, a
// few in eight with sound (short stand-in cues, so READY and SET last some
// tens of milliseconds), the rest silent. Every race's end state is checked,
// and the resident memory after race 100 and after the last is compared.
// The clock is the steady clock plus an offset, so the time limit is reached
// by moving the clock on to a tick before it rather than by waiting a minute.
// Every finished run is checked against the rules of what a race can be.

#include "base/numbertext.h"
#include "base/program.h"
#include "fakes/fakedialogs.h"
#include "fakes/fakerace.h"
#include "fakes/wavefile.h"
#include "race/qtracetimer.h"
#include "race/raceengine.h"
#include "race/track.h"
#include "records/run.h"
#include "sound/audiooutput.h"
#include "sound/backgroundmusic.h"
#include "sound/cueplayer.h"
#include "sound/musiccache.h"
#include "sound/sdlmmcontrol.h"
#include "sound/soundfiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numbers>
#include <random>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define PELGOR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELGOR_ASAN 1
#endif
#endif

namespace pelgor {
namespace {

constexpr int Races = 1000;
constexpr int MeasureAfter = 100; // the first memory reading, after this many races
constexpr int Rate = 44100;
constexpr int CueMs = 30;
constexpr float RunnerHome = 240;
// Resident memory may grow this much between race 100 and race 1000 (allocator
// and Qt caches settling); a leak of a few hundred bytes a race shows up under
// the sanitizer's leak check instead.
constexpr long RssMarginKiB = 3 * 1024;
constexpr int WaitMs = 5000;          // for anything the event loop should bring at once
constexpr double SlackSeconds = 0.25; // for a busy machine between GO and seeing it

// One note of 200 ms: 480 ticks at 480 a quarter note of 200000 us.
QByteArray shortMidi() {
    static const unsigned char bytes[] = {
        'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    0,    0,    1,    0x01, 0xe0, 'M',
        'T',  'r',  'k',  0,    0,    0,    23,   0x00, 0xff, 0x51, 0x03, 0x03, 0x0d, 0x40, 0x00,
        0xc0, 0x00, 0x00, 0x90, 0x3c, 0x64, 0x83, 0x60, 0x80, 0x3c, 0x40, 0x00, 0xff, 0x2f, 0x00};
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// The steady clock, moved on by `offset` seconds.
class OffsetClock final : public RaceClock {
  public:
    double seconds() const override { return steady_.seconds() + offset; }
    double offset = 0;

  private:
    SteadyClock steady_;
};

enum class Kind { Finish, FalseStart, RetryRunning, TooLateThenFinish, TooLateThenRetry };

const char* name(Kind kind) {
    switch (kind) {
    case Kind::Finish:
        return "finish";
    case Kind::FalseStart:
        return "false start";
    case Kind::RetryRunning:
        return "Retry while running";
    case Kind::TooLateThenFinish:
        return "too late, then finish";
    case Kind::TooLateThenRetry:
        return "too late, then Retry";
    }
    return "?";
}

class SoakTest : public testing::Test {
  protected:
    QTemporaryDir dir;
    Program program;
    fakes::FakeView view;
    QtRaceTimer timer1{20, Qt::PreciseTimer};
    QtRaceTimer timer2{5, Qt::PreciseTimer}; // the silent start, shortened from 1 s
    AudioOutput output;                      // outlives its players
    SdlMMControl effects{output}, music{output};
    OffsetClock clock;
    fakes::FakeDialogs dialogs;
    BackgroundMusic backgroundMusic{program, music, dialogs};
    RaceEngine race{{program, view, timer1, timer2, effects, backgroundMusic, clock}};
    QTimer heartbeat; // keeps the waiting loop waking up
    std::mt19937 random{20260101};
    int highScoreChecks = 0;
    int ticks = 0;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        program.AppDir = dir.path() + u'/';
        for (QLatin1StringView cue : {cueFile(Cue::Ready), cueFile(Cue::Set), cueFile(Cue::Goal),
                                      cueFile(Cue::TooLate), cueFile(Cue::FalseStart)})
            write(cue, fakes::toneWave(CueMs, 660, 8000.0 / 32767, Rate));
        write(sounds::Music, shortMidi());

        QObject::connect(&timer1.timer(), &QTimer::timeout, [this] {
            ++ticks;
            race.timer1Tick();
        });
        QObject::connect(&timer2.timer(), &QTimer::timeout, [this] { race.timer2Tick(); });
        QObject::connect(&effects, &MMControl::Done, [this](int code) { race.effectsDone(code); });
        QObject::connect(&music, &MMControl::Done, &backgroundMusic, &BackgroundMusic::Done);
        QObject::connect(&race, &RaceEngine::finished,
                         [this](float result, const std::vector<float>& metreTimes) {
                             EXPECT_EQ(race.state(), RaceState::Finished);
                             ++highScoreChecks;
                             // Every run of the real timers is one the record keeps.
                             const std::optional<RaceProblem> problem =
                                 raceProblem(Category{}, pelgor::Run{"2026-12-13", "14:05:09",
                                                                     result, metreTimes});
                             EXPECT_FALSE(problem.has_value()) << problem->text.toStdString();
                         });
        heartbeat.setInterval(2);
        heartbeat.start();

        program.options.AudioOn = true;
        backgroundMusic.open();
    }

    void write(QLatin1StringView file, const QByteArray& bytes) {
        QFile out(program.AppDir + file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }

    int uniform(int low, int high) { return std::uniform_int_distribution(low, high)(random); }

    static bool waitUntil(const std::function<bool()>& done, int timeoutMs = WaitMs) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done()) {
            if (elapsed.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    // Moves through the event loop in small batches, so that clock ticks and
    // player reports fall between them: each entry into `quadrant` comes with
    // a few moves within the quadrant just left, which count nothing.
    void moveThrough(int quadrant, int count) {
        for (int i = 0; i < count;) {
            const int batch = uniform(1, 8);
            for (int k = 0; k < batch && i < count; ++k, ++i) {
                const int q = (quadrant + i) % 4;
                race.padMove(q);
                if (uniform(0, 3) == 0)
                    race.padMove(q); // again within the quadrant
                if (uniform(0, 7) == 0)
                    race.padMove((q + 2) % 4); // a jump across: not the next one
            }
            QCoreApplication::processEvents();
        }
    }

    // Click, then the start sequence up to GO. Returns the wall time of GO.
    bool start(int quadrant, QElapsedTimer& sinceGo) {
        race.padClick(quadrant);
        if (race.state() != RaceState::Ready || view.caption != "Pelgor READY!")
            return false;
        if (program.options.AudioOn) {
            // SET follows READY's report; moves during SET count for nothing.
            if (!waitUntil([this] { return race.state() == RaceState::Set; }))
                return false;
            race.padMove((quadrant + 1) % 4);
            if (race.state() != RaceState::Set)
                return false;
        }
        if (!waitUntil([this] { return race.state() == RaceState::Running; }))
            return false;
        sinceGo.start();
        return view.caption == "Pelgor GO!" && timer1.isEnabled() && race.Meters() == 0;
    }

    void expectIdle(int number, const char* what) {
        SCOPED_TRACE(testing::Message() << "race " << number << ": " << what);
        EXPECT_EQ(race.state(), RaceState::Idle);
        EXPECT_EQ(race.Meters(), 0);
        EXPECT_EQ(race.CurQuadrant(), -1);
        EXPECT_FALSE(timer1.isEnabled());
        EXPECT_EQ(view.distance, "0m");
        EXPECT_EQ(view.time, timeText(0));
        EXPECT_EQ(view.runnerLeft, RunnerHome);
        EXPECT_EQ(view.sprite, program.options.CharacterNumber);
    }

    // Runs one race of a kind to its end and checks where it ended.
    bool runRace(int number, Kind kind) {
        SCOPED_TRACE(testing::Message() << "race " << number << " (" << name(kind) << ", sound "
                                        << (program.options.AudioOn ? "on" : "off") << ")");
        const int startQuadrant = uniform(0, 3);
        const int checksBefore = highScoreChecks;

        if (kind == Kind::FalseStart) {
            race.padClick(startQuadrant);
            race.padMove(startQuadrant); // staying on the start quadrant is fine
            EXPECT_EQ(race.state(), RaceState::Ready);
            race.padMove((startQuadrant + uniform(1, 3)) % 4);
            EXPECT_EQ(view.caption, "Pelgor FLYING!");
            expectIdle(number, "after a false start");
            return !HasFailure();
        }

        QElapsedTimer sinceGo;
        if (!start(startQuadrant, sinceGo)) {
            ADD_FAILURE() << "the race did not get to GO; caption '" << view.caption.toStdString()
                          << "', state " << int(race.state());
            return false;
        }
        const int anchor = uniform(0, 3);
        const int ticksAtGo = ticks;

        if (kind == Kind::RetryRunning) {
            const int entries = uniform(0, 99);
            moveThrough(anchor, entries + 1);
            EXPECT_EQ(race.Meters(), entries);
            race.Retry();
            expectIdle(number, "after Retry");
            return !HasFailure();
        }

        const bool tooLate = kind == Kind::TooLateThenFinish || kind == Kind::TooLateThenRetry;
        const int before = tooLate ? uniform(0, 60) : uniform(0, 99);
        moveThrough(anchor, before + 1); // the anchor and `before` metres
        EXPECT_EQ(race.Meters(), before);
        if (tooLate) {
            // The clock moved on to a tick before the limit; its own ticks pass it.
            clock.offset +=
                RaceEngine::TimeLimit - RaceTickMs / 1000.0 - sinceGo.nsecsElapsed() / 1e9;
            if (!waitUntil([this] { return !timer1.isEnabled(); })) {
                ADD_FAILURE() << "the clock did not stop at the time limit";
                return false;
            }
            EXPECT_EQ(view.caption, "Pelgor Too Late! (Hit F2)");
            EXPECT_EQ(view.time, timeText(RaceEngine::TimeLimit));
            EXPECT_GT(race.ElapsedTime(), RaceEngine::TimeLimit);
            EXPECT_EQ(race.state(), RaceState::Running); // entries still count
            if (kind == Kind::TooLateThenRetry) {
                race.Retry();
                expectIdle(number, "after Retry past the time limit");
                return !HasFailure();
            }
        } else if (!waitUntil([&] { return ticks > ticksAtGo; })) {
            ADD_FAILURE() << "Timer1 never ticked";
            return false;
        }

        const float lastTick = race.ElapsedTime();
        moveThrough((anchor + before + 1) % 4, 100 - before);
        EXPECT_EQ(race.state(), RaceState::Finished);
        EXPECT_EQ(race.Meters(), 100);
        EXPECT_EQ(highScoreChecks, checksBefore + 1);
        EXPECT_FALSE(timer1.isEnabled());
        EXPECT_EQ(view.distance, "100m");
        EXPECT_EQ(view.runnerLeft, Track::runnerLeft(100));
        EXPECT_EQ(view.sprite, program.options.CharacterNumber + 3);
        if (tooLate) {
            EXPECT_EQ(race.ElapsedTime(), lastTick); // the clock stayed stopped
        } else {
            EXPECT_EQ(view.caption, "Pelgor GO!");
            // The time of a tick of this race: after GO, and no later than now
            // (GO was seen a moment after the engine took its start time).
            EXPECT_GT(race.ElapsedTime(), 0);
            EXPECT_LE(race.ElapsedTime(), sinceGo.nsecsElapsed() / 1e9 + SlackSeconds);
        }
        // After the finish nothing counts any more.
        race.padMove((anchor + 1) % 4);
        EXPECT_EQ(race.Meters(), 100);
        return !HasFailure();
    }
};

TEST_F(SoakTest, AThousandMixedRacesEndCorrectlyWithoutGrowingMemory) {
    int counts[5] = {};
    int soundRaces = 0;
    long residentAtMeasure = 0;
    QElapsedTimer elapsed;
    elapsed.start();

    for (int number = 1; number <= Races; ++number) {
        program.options.AudioOn = number % 8 == 0;
        soundRaces += program.options.AudioOn;
        program.options.CharacterNumber = 4 * uniform(0, 5);
        const int roll = uniform(0, 99);
        const Kind kind = roll < 55   ? Kind::Finish
                          : roll < 70 ? Kind::FalseStart
                          : roll < 85 ? Kind::RetryRunning
                          : roll < 93 ? Kind::TooLateThenFinish
                                      : Kind::TooLateThenRetry;
        ++counts[int(kind)];
        ASSERT_TRUE(runRace(number, kind)) << "stopped at race " << number;
        if (number == MeasureAfter)
            residentAtMeasure = residentKiB();
    }
    const long residentAtEnd = residentKiB();

    EXPECT_EQ(highScoreChecks, counts[int(Kind::Finish)] + counts[int(Kind::TooLateThenFinish)]);
    // The music only ever reports that it played to its end.
    for (const auto& box : dialogs.shown)
        EXPECT_EQ(box.text, "1");

    std::printf("%d races in %.1f s (%d with sound): %d finishes, %d false starts, %d Retry "
                "while running, %d too late then finish, %d too late then Retry\n",
                Races, elapsed.elapsed() / 1000.0, soundRaces, counts[0], counts[1], counts[2],
                counts[3], counts[4]);
    std::printf("music (MIDI %s): %zu completion reports, each restarting it\n",
                musicCanBeRendered() ? "available" : "unavailable", dialogs.shown.size());
    std::printf("resident memory after race %d: %ld KiB, after race %d: %ld KiB (%+ld KiB)\n",
                MeasureAfter, residentAtMeasure, Races, residentAtEnd,
                residentAtEnd - residentAtMeasure);
    ASSERT_GT(residentAtMeasure, 0);
#ifdef PELGOR_ASAN
    // The sanitizer keeps freed memory in quarantine, so resident memory grows
    // by design here; its leak check at exit stands in for this comparison.
    std::printf("(built with AddressSanitizer: the comparison is left to its leak check)\n");
#else
    EXPECT_LE(residentAtEnd - residentAtMeasure, RssMarginKiB);
#endif
}

} // namespace
} // namespace pelgor

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
