// The SDL players, driven as the game drives them. Built twice: plain,
// on SDL's silent "dummy" output (real-time playback, no sound card needed),
// and with PELGOR_DISK_OUTPUT, on SDL's "disk" output, to check what was
// really rendered.

#include "base/program.h"
#include "base/safefile.h"
#include "fakes/fakedialogs.h"
#include "fakes/fakerace.h"
#include "fakes/wavefile.h"
#include "race/raceengine.h"
#include "sound/audiooutput.h"
#include "sound/backgroundmusic.h"
#include "sound/cueplayer.h"
#include "sound/musiccache.h"
#include "sound/musicstream.h"
#include "sound/sdlmmcontrol.h"
#include "sound/soundfiles.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <SDL.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <optional>
#include <ostream>
#include <sys/stat.h>

namespace pelgor {
namespace {

// The output every player of the tests plays on, made in main(). Through the
// silent driver it waits a tenth of the program's times on its device, so
// that its closing for idleness is seen in a tenth of the time.
AudioOutput* theOutput = nullptr;
constexpr int TimingScale = 10;

AudioOutput& output() {
    return *theOutput;
}

constexpr int Rate = 44100;
constexpr int ReportTimeoutMs = 10000;
constexpr int CueMs = 200;
constexpr int LongCueMs = 500;

// ---------------------------------------------------------------- fixtures

void putBE16(QByteArray& out, quint16 v) {
    out.append(char(v >> 8)).append(char(v & 0xff));
}

void putBE32(QByteArray& out, quint32 v) {
    putBE16(out, quint16(v >> 16));
    putBE16(out, quint16(v & 0xffff));
}

// A mono 16-bit PCM WAV file holding a sine at half of full scale.
QByteArray sineWav(int milliseconds, double hertz) {
    return fakes::toneWave(milliseconds, hertz, 0.5, Rate);
}

void putVarLen(QByteArray& out, quint32 v) {
    QByteArray bytes(1, char(v & 0x7f));
    while ((v >>= 7) != 0)
        bytes.prepend(char(0x80 | (v & 0x7f)));
    out.append(bytes);
}

// One MIDI event: its delta time in ticks, then its bytes.
QByteArray event(quint32 delta, std::initializer_list<int> bytes) {
    QByteArray out;
    putVarLen(out, delta);
    for (int b : bytes)
        out.append(char(b));
    return out;
}

QByteArray tempoEvent(quint32 delta, quint32 microsPerBeat) {
    return event(delta, {0xff, 0x51, 0x03, int(microsPerBeat >> 16), int(microsPerBeat >> 8 & 0xff),
                         int(microsPerBeat & 0xff)});
}

QByteArray endOfTrack(quint32 delta = 0) {
    return event(delta, {0xff, 0x2f, 0x00});
}

// A Standard MIDI File of `tracks` (each the concatenated events).
QByteArray midiFile(quint16 division, const QList<QByteArray>& tracks) {
    QByteArray midi("MThd");
    putBE32(midi, 6);
    putBE16(midi, tracks.size() > 1 ? 1 : 0);
    putBE16(midi, quint16(tracks.size()));
    putBE16(midi, division);
    for (const QByteArray& track : tracks) {
        midi.append("MTrk");
        putBE32(midi, quint32(track.size()));
        midi.append(track);
    }
    return midi;
}

// At 120 beats a minute, a piano playing C, E and G for an eighth note each.
constexpr int MidiMs = 750;

QByteArray tuneMidi() {
    QByteArray track = tempoEvent(0, 500000) + event(0, {0xc0, 0x00});
    for (const int note : {0x3c, 0x40, 0x43})
        track += event(0, {0x90, note, 0x64}) + event(240, {0x80, note, 0x40});
    return midiFile(480, {track + endOfTrack()});
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The SDL audio driver the output opened with (the game's SDL is the one this
// test links), empty while none is.
QString driverName() {
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver != nullptr ? QString::fromUtf8(driver) : QString();
}

// ----------------------------------------------------------- event helpers

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds or `timeoutMs` passed.
bool runUntil(const std::function<bool()>& done, int timeoutMs = ReportTimeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(timeoutMs))
            return false;
        runFor(5);
    }
    return true;
}

// Every Done a player raises, with the time it arrived.
class ReportLog : public QObject {
  public:
    explicit ReportLog(MMControl& player) {
        clock.start();
        connect(&player, &MMControl::Done, this, [this](int code) {
            codes.append(code);
            arrivedMs.append(clock.elapsed());
        });
    }

    qsizetype count() const { return codes.size(); }

    QElapsedTimer clock; // started with the log; restart it at the Play of interest
    QList<int> codes;
    QList<qint64> arrivedMs;
};

// The cache file the tune in `midiFile` is rendered into with the soundfont in use.
QString renderedFileOf(const QString& midiFile) {
    const std::optional<QByteArray> midi = readRegularFile(midiFile, 1 << 22);
    if (!midi)
        return {};
    return musicCacheFolder() + u'/' + musicCacheName(*midi, musicSoundFont());
}

// Renders the tune in `midiFile` into the cache unless it is there, as the
// first Open of a Sequencer player would, and waits for it.
bool renderInCache(const QString& midiFile) {
    const QString file = renderedFileOf(midiFile);
    if (file.isEmpty())
        return false;
    if (QFileInfo(file).isFile())
        return true;
    QObject context;
    std::optional<bool> rendered;
    renderMusic(*readRegularFile(midiFile, 1 << 22), musicSoundFont(), file, &context,
                [&](bool ok) { rendered = ok; });
    return runUntil([&] { return rendered.has_value(); }, 60000) && *rendered;
}

class SoundFiles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir->isValid());
        ASSERT_TRUE(writeFile(path("cue.wav"), sineWav(CueMs, 440)));
        ASSERT_TRUE(writeFile(path("long.wav"), sineWav(LongCueMs, 330)));
        ASSERT_TRUE(writeFile(path("tune.mid"), tuneMidi()));
        ASSERT_TRUE(writeFile(path("notes.txt"), "not a sound\n"));
    }

    static void TearDownTestSuite() { dir.reset(); }

    // Players find the output open, as in the game once it has started.
    void SetUp() override { ASSERT_TRUE(output().open()); }

    static QString path(const QString& name) { return dir->filePath(name); }

    // A player with `file` opened for `deviceType`.
    static std::unique_ptr<SdlMMControl> openPlayer(QLatin1StringView deviceType,
                                                    const QString& file) {
        auto player = std::make_unique<SdlMMControl>(output());
        player->setDeviceType(deviceType);
        player->setFileName(path(file));
        player->setCommand(QStringLiteral("Open"));
        return player;
    }

    static void play(SdlMMControl& player, bool notify = true) {
        player.setNotify(notify);
        player.setFrom(0);
        player.setCommand(QStringLiteral("Play"));
    }

    static inline std::unique_ptr<QTemporaryDir> dir;
};

#ifndef PELGOR_DISK_OUTPUT

// ------------------------------------------------------------ the output

TEST(AudioOutputTest, HonoursTheDriverTheEnvironmentNames) {
    ASSERT_TRUE(output().open());
    EXPECT_TRUE(output().isOpen());
    EXPECT_EQ(driverName(), QStringLiteral("dummy"));
}

// What the program writes to its standard error while `action` runs.
QByteArray standardErrorOf(const std::function<void()>& action) {
    std::fflush(stderr);
    std::FILE* capture = std::tmpfile();
    const int saved = dup(STDERR_FILENO);
    if (!capture || saved < 0 || dup2(fileno(capture), STDERR_FILENO) < 0) {
        ADD_FAILURE() << "cannot capture the standard error";
        return {};
    }
    action();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    QByteArray text;
    std::rewind(capture);
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, capture)) > 0)
        text.append(buffer, static_cast<qsizetype>(n));
    std::fclose(capture);
    return text;
}

// Opening the output as the game does (no driver named): without a sound card
// (as in CI) every real driver fails before the silent one opens. What the
// drivers print is held back; the game says once, in one line, that it plays
// without sound, and what each driver answered.
TEST(AudioOutputTest, OpensUnderTheProgramsNameAndSaysOnceWhenSilent) {
    const QByteArray previousDriver = qgetenv("SDL_AUDIODRIVER");
    output().close();
    qunsetenv("SDL_AUDIODRIVER");
    bool opened = false;
    const QByteArray printed = standardErrorOf([&] { opened = output().open(); });
    const QByteArray appName = SDL_GetHint(SDL_HINT_APP_NAME);
    const QByteArray deviceName = SDL_GetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME);
    const QByteArray streamName = SDL_GetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME);
    const QString driver = driverName();
    output().close();
    const QByteArray printedAgain = standardErrorOf([&] { output().open(); });
    output().close();
    qputenv("SDL_AUDIODRIVER", previousDriver);

    EXPECT_TRUE(opened);
    if (driver == QStringLiteral("dummy")) {
        // SDL's PipeWire driver is tried first, where SDL has one; then SDL's order.
        bool hasPipeWire = false;
        for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
            hasPipeWire = hasPipeWire || QByteArray(SDL_GetAudioDriver(i)) == "pipewire";
        const QByteArray start = "pelgor: no sound device could be opened, playing without sound (";
        EXPECT_TRUE(printed.startsWith(start + (hasPipeWire ? "pipewire: " : "pulseaudio: ")))
            << printed.toStdString();
        EXPECT_TRUE(printed.contains("; pulseaudio: ") == hasPipeWire) << printed.toStdString();
        EXPECT_EQ(printed.count('\n'), 1) << printed.toStdString();
    } else {
        EXPECT_EQ(printed.toStdString(), "") << "with the driver " << driver.toStdString();
    }
    EXPECT_EQ(printedAgain.toStdString(), "");
    EXPECT_EQ(appName.toStdString(), "Pelgor with Lumo!");
    EXPECT_EQ(deviceName.toStdString(), "Pelgor with Lumo!");
    EXPECT_EQ(streamName.toStdString(), "Pelgor with Lumo!");
}

TEST(AudioOutputTest, NeverFallsBackToTheDiskDriverByItself) {
    QTemporaryDir workDir;
    ASSERT_TRUE(workDir.isValid());
    const QString previousDir = QDir::currentPath();
    const QByteArray previousDriver = qgetenv("SDL_AUDIODRIVER");

    output().close();
    qunsetenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(QDir::setCurrent(workDir.path()));
    const bool opened = output().open();
    const QString driver = driverName();
    output().close();
    QDir::setCurrent(previousDir);
    qputenv("SDL_AUDIODRIVER", previousDriver);

    // Without a sound card (as in CI) this is "dummy"; with one, a real driver.
    EXPECT_TRUE(opened);
    EXPECT_FALSE(driver.isEmpty());
    EXPECT_NE(driver, QStringLiteral("disk"));
    EXPECT_TRUE(QDir(workDir.path()).isEmpty()) << "something wrote into the current folder";
}

struct SoundFontCase {
    const char* name;
    QStringList present;
    QString chosen;
};

class SoundFontChoice : public testing::TestWithParam<SoundFontCase> {};

TEST_P(SoundFontChoice, TakesTheSystemsDefaultBeforeTimGM6mb) {
    const SoundFontCase& c = GetParam();
    QStringList asked;
    const QString chosen = generalMidiSoundFont([&](const QString& path) {
        asked.append(path);
        return c.present.contains(path);
    });
    EXPECT_EQ(chosen, c.chosen) << "asked: " << asked.join(u' ').toStdString();
}

const QString Sf3Default = QStringLiteral("/usr/share/sounds/sf3/default-GM.sf3");
const QString Sf2Default = QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2");
const QString TimGM6mb = QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2");

INSTANTIATE_TEST_SUITE_P(
    Installed, SoundFontChoice,
    testing::Values(SoundFontCase{"All", {TimGM6mb, Sf2Default, Sf3Default}, Sf3Default},
                    SoundFontCase{"Sf2DefaultAndTimGM6mb", {TimGM6mb, Sf2Default}, Sf2Default},
                    SoundFontCase{"Sf3DefaultOnly", {Sf3Default}, Sf3Default},
                    SoundFontCase{"TimGM6mbOnly", {TimGM6mb}, TimGM6mb},
                    SoundFontCase{"None", {}, QString()}),
    [](const testing::TestParamInfo<SoundFontCase>& info) { return std::string(info.param.name); });

// --------------------------------------------------------- wave players

using WavePlayerTest = SoundFiles;

TEST_F(WavePlayerTest, ReportWaitsForTheEventLoop) {
    auto player = openPlayer(sounds::WaveAudio, QStringLiteral("cue.wav"));
    ReportLog log(*player);

    play(*player);
    // Long past the cue's end, but without the event loop: nothing may arrive.
    QThread::msleep(CueMs + 400);
    EXPECT_EQ(log.count(), 0);
    ASSERT_TRUE(runUntil([&] { return log.count() > 0; }));
    EXPECT_EQ(log.codes, QList<int>{1});
}

// How a Play with a report wanted (or not) ends after something else happens
// to the player while it plays.
struct Ending {
    const char* name;
    bool firstNotify;                        // Notify for the first Play
    std::function<void(SdlMMControl&)> then; // issued 100 ms into the cue
    bool playingAfter;                       // whether sound plays right after `then`
    int reports;                             // Done(1) reports expected in all
    int notBeforeMs = 0;                     // the earliest report, after `then`
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

void command(SdlMMControl& player, const char* what) {
    player.setCommand(QString::fromLatin1(what));
}

// Sleeps past the long cue's end without running the event loop, so its
// report is already on its way when the next command is issued.
void missTheEnd(SdlMMControl&) {
    QThread::msleep(LongCueMs + 400);
}

const Ending endings[] = {
    {"Stop", true, [](SdlMMControl& p) { command(p, "Stop"); }, false, 0},
    {"Close", true, [](SdlMMControl& p) { command(p, "Close"); }, false, 0},
    {"OpenAgain", true, [](SdlMMControl& p) { command(p, "Open"); }, false, 0},
    {"PlayAgainWithoutReport", true,
     [](SdlMMControl& p) {
         p.setNotify(false);
         command(p, "Play");
     },
     true, 0},
    {"PlayAgainWithReport", true, [](SdlMMControl& p) { command(p, "Play"); }, true, 1,
     LongCueMs - 50},
    {"UnknownCommandIsIgnored", true, [](SdlMMControl& p) { command(p, "Pause"); }, true, 1,
     LongCueMs - 100 - 50},
    {"PlayedWithoutReport", false, [](SdlMMControl&) {}, true, 0},
    {"NextPlayAsksForAReportAgain", false, [](SdlMMControl& p) { command(p, "Play"); }, true, 1,
     LongCueMs - 50},
    {"StopAfterTheEndBeforeTheReport", true,
     [](SdlMMControl& p) {
         missTheEnd(p);
         command(p, "Stop");
     },
     false, 0},
    {"CloseAfterTheEndBeforeTheReport", true,
     [](SdlMMControl& p) {
         missTheEnd(p);
         command(p, "Close");
     },
     false, 0},
    {"PlayAfterTheEndBeforeTheReport", true,
     [](SdlMMControl& p) {
         missTheEnd(p);
         command(p, "Play");
     },
     true, 1, LongCueMs - 50},
};

class PlaybackEndingTest : public SoundFiles, public ::testing::WithParamInterface<Ending> {};

TEST_P(PlaybackEndingTest, ReportsOnlyAnUninterruptedPlayThatAskedForIt) {
    const Ending& ending = GetParam();
    auto player = openPlayer(sounds::WaveAudio, QStringLiteral("long.wav"));
    ASSERT_TRUE(player->isOpen());
    ReportLog log(*player);

    play(*player, ending.firstNotify);
    runFor(100);
    ending.then(*player);
    log.clock.restart();
    EXPECT_EQ(player->isPlaying(), ending.playingAfter);

    if (ending.reports > 0) {
        EXPECT_TRUE(runUntil([&] { return log.count() >= ending.reports; }));
        // Not a stray report of the interrupted play.
        EXPECT_GE(log.arrivedMs.value(0), ending.notBeforeMs);
    }
    // Whatever plays now ends within a cue's length: wait past that.
    runFor(LongCueMs + 300);
    EXPECT_EQ(log.codes, QList<int>(ending.reports, 1));
    EXPECT_FALSE(player->isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Endings, PlaybackEndingTest, ::testing::ValuesIn(endings),
                         [](const auto& info) { return std::string(info.param.name); });

// Players with nothing they can play: silence, no report, no crash.
struct NothingToPlay {
    const char* name;
    QLatin1StringView deviceType;
    const char* file; // nullptr: never opened
    bool closeFirst;
};

const NothingToPlay nothingToPlay[] = {
    {"MissingWave", sounds::WaveAudio, "missing.wav", false},
    {"NotASoundFile", sounds::WaveAudio, "notes.txt", false},
    {"MissingMidi", sounds::Sequencer, "missing.mid", false},
    {"UnknownDeviceType", QLatin1StringView("CDAudio"), "cue.wav", false},
    {"NeverOpened", sounds::WaveAudio, nullptr, false},
    {"ClosedBeforePlay", sounds::WaveAudio, "cue.wav", true},
};

TEST_F(WavePlayerTest, PlayWithNothingOpenIsSilent) {
    // All at once: one wait covers them all.
    std::vector<std::unique_ptr<SdlMMControl>> players;
    std::vector<std::unique_ptr<ReportLog>> logs;
    for (const NothingToPlay& c : nothingToPlay) {
        SCOPED_TRACE(c.name);
        auto player = c.file ? openPlayer(c.deviceType, QString::fromLatin1(c.file))
                             : std::make_unique<SdlMMControl>(output());
        if (c.closeFirst)
            command(*player, "Close");
        EXPECT_FALSE(player->isOpen());
        command(*player, "Stop"); // nothing plays: does nothing
        logs.push_back(std::make_unique<ReportLog>(*player));
        play(*player);
        EXPECT_FALSE(player->isPlaying());
        players.push_back(std::move(player));
    }
    runFor(CueMs + 300);
    for (std::size_t i = 0; i < players.size(); ++i)
        EXPECT_EQ(logs[i]->count(), 0) << nothingToPlay[i].name;
}

// A player whose device type was never set opens its file by the file's kind,
// so that Close, FileName, Open and Play play it whatever the player did before.
TEST_F(WavePlayerTest, PlayerWithNoDeviceTypeOpensByTheFileName) {
    const struct {
        const char* file;
        bool plays;
    } rows[] = {{"cue.wav", true}, {"CUE.WAV", true}, {"notes.txt", false}};
    ASSERT_TRUE(writeFile(path("CUE.WAV"), sineWav(CueMs, 440)));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        SdlMMControl player(output());
        ReportLog log(player);
        command(player, "Close");
        player.setFileName(path(QString::fromLatin1(row.file)));
        command(player, "Open");
        EXPECT_EQ(player.isOpen(), row.plays);
        play(player);
        EXPECT_EQ(player.isPlaying(), row.plays);
        if (row.plays) {
            EXPECT_TRUE(runUntil([&] { return log.count() > 0; }));
        }
    }
}

// Special files in place of a sound file: the Open returns at once (a FIFO or
// a device must not stall the event loop) and only a link to a real sound file
// gives something to play; the rest stays silent.
struct SpecialSoundFile {
    const char* name;
    std::function<bool(const QString& path, const QString& sound)> make;
    bool playable;
};

const SpecialSoundFile specialSoundFiles[] = {
    {"Fifo",
     [](const QString& p, const QString&) {
         return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0;
     },
     false},
    {"LinkToTheSound", [](const QString& p, const QString& s) { return QFile::link(s, p); }, true},
    {"LinkToZeroDevice",
     [](const QString& p, const QString&) { return QFile::link("/dev/zero", p); }, false},
    {"Folder", [](const QString& p, const QString&) { return QDir().mkpath(p); }, false},
    {"OversizedFile", // the real sound, then sparse up to 1 GiB
     [](const QString& p, const QString& s) {
         return QFile::copy(s, p) && QFile(p).resize(qint64(1) << 30);
     },
     false},
    {"UnreadableFile",
     [](const QString& p, const QString& s) {
         return QFile::copy(s, p) && ::chmod(QFile::encodeName(p).constData(), 0) == 0;
     },
     false},
};

class SpecialSoundFileTest : public SoundFiles,
                             public ::testing::WithParamInterface<SpecialSoundFile> {};

TEST_P(SpecialSoundFileTest, OnlyARegularSoundFileOpens) {
    ASSERT_TRUE(output().open());
    struct Row {
        QLatin1StringView deviceType;
        QString sound;
    };
    std::vector<Row> rows{{sounds::WaveAudio, QStringLiteral("cue.wav")}};
    if (musicCanBeRendered())
        rows.push_back({sounds::Sequencer, QStringLiteral("tune.mid")});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.deviceType.data());
        const QString name = QStringLiteral("special-") + GetParam().name + u'-' + row.sound;
        ASSERT_TRUE(GetParam().make(path(name), path(row.sound)));
        if (QByteArrayView(GetParam().name) == "UnreadableFile" &&
            QFile(path(name)).open(QIODevice::ReadOnly))
            GTEST_SKIP() << "this user (root?) reads a file of mode 000";
        auto player = openPlayer(row.deviceType, name);
        EXPECT_EQ(player->isOpen(), GetParam().playable);
        play(*player, false);
        EXPECT_EQ(player->isPlaying(), GetParam().playable);
        command(*player, "Close");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialSoundFileTest, ::testing::ValuesIn(specialSoundFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WavePlayerTest, PlayersOverlapWithoutDisturbingEachOther) {
    auto effects = openPlayer(sounds::WaveAudio, QStringLiteral("long.wav"));
    auto splash = openPlayer(sounds::WaveAudio, QStringLiteral("cue.wav"));
    ReportLog effectsLog(*effects);
    ReportLog splashLog(*splash);

    play(*effects);
    play(*splash);
    EXPECT_TRUE(effects->isPlaying());
    EXPECT_TRUE(splash->isPlaying());
    command(*effects, "Stop");
    EXPECT_FALSE(effects->isPlaying());
    EXPECT_TRUE(splash->isPlaying());

    ASSERT_TRUE(runUntil([&] { return splashLog.count() > 0; }));
    runFor(LongCueMs + 300);
    EXPECT_EQ(splashLog.codes, QList<int>{1});
    EXPECT_EQ(effectsLog.count(), 0);
}

// The first player's cue ends while nobody runs the event loop, then the
// player goes; the next player takes its channel and plays with a report
// wanted. The end of the first player's play must not pass for its own.
TEST_F(WavePlayerTest, ReportOfADestroyedPlayerReachesNoOtherPlayer) {
    auto first = openPlayer(sounds::WaveAudio, QStringLiteral("cue.wav"));
    play(*first);
    QThread::msleep(CueMs + 400); // its report is on its way
    first.reset();

    // Likely at the same address and on the same channel as the first one.
    auto second = openPlayer(sounds::WaveAudio, QStringLiteral("long.wav"));
    ReportLog log(*second);
    log.clock.restart();
    play(*second);
    ASSERT_TRUE(runUntil([&] { return log.count() > 0; }));
    EXPECT_GE(log.arrivedMs.first(), LongCueMs - 50) << "the first player's end reached it";
    runFor(300);
    EXPECT_EQ(log.codes, QList<int>{1});
}

// Which files a cue's Open touches: the watch counts what is done to the
// files in the test's folder (inotify: opened, read, their data or
// attributes changed).
class FileWatch {
  public:
    explicit FileWatch(const QString& folder) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0)
            ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(),
                                IN_OPEN | IN_ACCESS | IN_CLOSE);
    }
    ~FileWatch() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool valid() const { return fd_ >= 0; }
    // The events on `name` since the last call.
    int eventsOn(const QString& name) {
        int count = 0;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && QFile::decodeName(event->name) == name)
                    ++count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

  private:
    int fd_ = -1;
};

// A cue's file is read and decoded at its first Open. Every Open of it after
// that, by any player of the output (the race's effects, the splash), plays
// what was decoded then without touching the file: the file may even have
// gone, or another stand in its place.
TEST_F(WavePlayerTest, OpenOfADecodedCueTouchesNoFile) {
    const struct {
        const char* name;
        std::function<bool(const QString& file)> afterFirstOpen;
    } rows[] = {
        {"Unchanged", [](const QString&) { return true; }},
        {"Removed", [](const QString& file) { return QFile::remove(file); }},
        {"ReplacedByText",
         [](const QString& file) { return QFile::remove(file) && writeFile(file, "not a sound"); }},
    };
    FileWatch watch(dir->path());
    ASSERT_TRUE(watch.valid());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QStringLiteral("decoded-once-") + row.name + QStringLiteral(".wav");
        ASSERT_TRUE(writeFile(path(name), sineWav(CueMs, 440)));
        auto first = openPlayer(sounds::WaveAudio, name);
        ASSERT_TRUE(first->isOpen());
        ASSERT_TRUE(row.afterFirstOpen(path(name)));
        watch.eventsOn(name);

        // As CuePlayer plays a cue: Close, FileName, Open, Play; by the
        // player that opened it first, and by another.
        SdlMMControl other(output());
        other.setDeviceType(sounds::WaveAudio);
        for (SdlMMControl* player : {first.get(), &other}) {
            ReportLog log(*player);
            command(*player, "Close");
            player->setFileName(path(name));
            command(*player, "Open");
            play(*player);
            EXPECT_EQ(watch.eventsOn(name), 0) << "the Open touched the file";
            EXPECT_TRUE(player->isPlaying());
            EXPECT_TRUE(runUntil([&] { return log.count() > 0; }));
        }
    }
}

// ------------------------------------------------ opening and idling

// How many of SDL's mixing threads ("SDLAudioP2", ...) run.
int mixingThreads() {
    int found = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("SDLAudio"))
            ++found;
    }
    return found;
}

using OutputUseTest = SoundFiles;

// Once nothing has played for a while the device is closed, its mixing thread
// with it, so that neither the game nor a sound server wakes for it; the next
// Play opens it again, and plays and reports as before.
TEST_F(OutputUseTest, DeviceClosesWhileNothingPlaysAndOpensAgainAtPlay) {
    auto player = openPlayer(sounds::WaveAudio, QStringLiteral("cue.wav"));
    ReportLog log(*player);
    play(*player);
    ASSERT_TRUE(runUntil([&] { return log.count() == 1; }));
    EXPECT_EQ(mixingThreads(), 1);
    const int idleCloseMs = output().timings().idleCloseMs;
    ASSERT_TRUE(runUntil([] { return mixingThreads() == 0; }, idleCloseMs + 2000 / TimingScale))
        << "the device stayed open while nothing played";

    for (int cue = 2; cue <= 3; ++cue) {
        play(*player);
        ASSERT_TRUE(runUntil([&] { return log.count() == cue; }));
    }
    EXPECT_EQ(log.codes, (QList<int>{1, 1, 1}));
    EXPECT_EQ(mixingThreads(), 1);

    // A play that comes while the device waits to close keeps it open, and
    // for an idle time from its end.
    runFor(idleCloseMs - 500 / TimingScale);
    play(*player);
    runFor(CueMs + idleCloseMs / 2);
    EXPECT_EQ(mixingThreads(), 1);
    ASSERT_TRUE(runUntil([&] { return log.count() == 4; }));
}

// However a play is ended by a command (the race's Retry stops the music
// quietly), the device closes once nothing has played for its idle time, so
// that the sound server's sink can sleep.
TEST_F(OutputUseTest, DeviceClosesOnceAPlayIsEndedByACommand) {
    const struct {
        const char* name;
        QLatin1StringView deviceType;
        const char* file;
        std::function<void(SdlMMControl&)> end;
    } rows[] = {
        {"CueStopped", sounds::WaveAudio, "long.wav", [](SdlMMControl& p) { command(p, "Stop"); }},
        {"CueClosed", sounds::WaveAudio, "long.wav", [](SdlMMControl& p) { command(p, "Close"); }},
        {"MusicStoppedQuietly", sounds::Sequencer, "tune.mid",
         [](SdlMMControl& p) {
             p.setNotify(false);
             command(p, "Stop");
         }},
        {"MusicClosed", sounds::Sequencer, "tune.mid",
         [](SdlMMControl& p) { command(p, "Close"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.deviceType == sounds::Sequencer &&
            (!musicCanBeRendered() || !renderInCache(path(QStringLiteral("tune.mid")))))
            continue; // no music on this machine
        auto player = openPlayer(row.deviceType, QString::fromLatin1(row.file));
        play(*player);
        ASSERT_TRUE(runUntil([] { return mixingThreads() == 1; }));
        runFor(100);
        row.end(*player);
        EXPECT_TRUE(runUntil([] { return mixingThreads() == 0; },
                             output().timings().idleCloseMs + 1500 / TimingScale))
            << "the device stayed open after the play was ended";
    }
}

// Commands given while the output is still opening in the background return
// without waiting for it; what they ask for happens once it is open.
struct WhileOpening {
    const char* name;
    std::function<void(SdlMMControl&)> then; // after Open and Play
    QList<int> reports;
};

const WhileOpening whileOpening[] = {
    {"PlayStartsOnceOpen", [](SdlMMControl&) {}, {1}},
    {"StopCancelsThePlay", [](SdlMMControl& p) { command(p, "Stop"); }, {}},
    {"CloseCancelsThePlay", [](SdlMMControl& p) { command(p, "Close"); }, {}},
    {"PlayWithoutReport",
     [](SdlMMControl& p) {
         p.setNotify(false);
         command(p, "Play");
     },
     {}},
};

class OutputOpeningTest : public SoundFiles, public ::testing::WithParamInterface<WhileOpening> {};

TEST_P(OutputOpeningTest, CommandsReturnAtOnceAndTakeEffectOnceOpen) {
    output().close();
    output().openInBackground();
    ASSERT_TRUE(output().opening());
    auto player = openPlayer(sounds::WaveAudio, QStringLiteral("cue.wav"));
    ReportLog log(*player);
    play(*player);
    GetParam().then(*player);
    // Nothing waited for the output: it is still opening, until the event loop
    // takes over its result.
    EXPECT_TRUE(output().opening());
    EXPECT_FALSE(output().isOpen());
    EXPECT_FALSE(player->isPlaying());

    ASSERT_TRUE(runUntil([] { return output().isOpen(); }));
    runFor(CueMs + 300);
    EXPECT_EQ(log.codes, GetParam().reports);
    EXPECT_FALSE(player->isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Commands, OutputOpeningTest, ::testing::ValuesIn(whileOpening),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------ the music player

class SequencerTest : public SoundFiles {
  protected:
    void SetUp() override {
        ASSERT_TRUE(output().open());
        if (!musicCanBeRendered())
            GTEST_SKIP() << "no soundfont or no music renderer on this machine";
        // Rendered once into the cache: every later Open of the tune loads at once.
        ASSERT_TRUE(renderInCache(path(QStringLiteral("tune.mid"))));
    }
};

// Everything `music` gives from its start until its file ends, taken in
// buffers of `frames` as the audio thread takes them (waiting while the
// decoder is behind), as 16-bit samples.
std::vector<std::int16_t> takeAll(MusicStream& music, int frames) {
    std::vector<std::int16_t> all;
    std::vector<std::int16_t> buffer(std::size_t(2 * frames));
    bool ended = false;
    QElapsedTimer clock;
    clock.start();
    while (!ended && !clock.hasExpired(ReportTimeoutMs)) {
        const int got = music.take(buffer.data(), frames, ended);
        all.insert(all.end(), buffer.begin(), buffer.begin() + 2 * got);
        if (got < frames && !ended)
            QThread::msleep(1);
    }
    return all;
}

// The decoder's ring gives the whole file, in order, whatever the buffer
// size; a start in the middle of a play begins from the file's start again,
// none of what was decoded ahead for the play before coming through.
TEST_F(SequencerTest, StreamGivesTheWholeFileFromEachStart) {
    std::unique_ptr<MusicStream> music =
        MusicStream::open(renderedFileOf(path(QStringLiteral("tune.mid"))));
    ASSERT_NE(music, nullptr);
    EXPECT_GT(music->tuneFrames(), MidiMs * Rate / 1000 - Rate / 100);
    EXPECT_LE(music->tuneFrames(), music->fileFrames());

    music->start();
    const std::vector<std::int16_t> whole = takeAll(*music, 1024);
    ASSERT_EQ(qint64(whole.size()), 2 * music->fileFrames());

    for (const int frames : {333, 4096}) {
        music->start();
        std::vector<std::int16_t> part(std::size_t(2 * 3000));
        bool ended = false;
        for (int got = 0; got < 3000;)
            got += music->take(part.data() + 2 * got, 3000 - got, ended);
        music->start(); // again, with blocks of the first start decoded ahead
        EXPECT_EQ(takeAll(*music, frames), whole) << "buffers of " << frames;
    }
    music->stop();
    std::int16_t frame[2];
    bool ended = false;
    EXPECT_EQ(music->take(frame, 1, ended), 0);
}

// ------------------------------------------------------ the rendered music

// What the rendered file's name depends on: any change to the tune or to the
// soundfont's file gives another name.
TEST(MusicCacheTest, NameChangesWithTheTuneAndTheSoundFontsFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString font = dir.filePath(QStringLiteral("font.sf2"));
    const QString copy = dir.filePath(QStringLiteral("copy.sf2"));
    const QString link = dir.filePath(QStringLiteral("link.sf2"));
    ASSERT_TRUE(writeFile(font, QByteArray(1000, 'x')));
    ASSERT_TRUE(QFile::copy(font, copy));
    ASSERT_TRUE(QFile::link(font, link));
    QFile(copy).setFileTime(QFileInfo(font).lastModified(), QFileDevice::FileModificationTime);
    const QByteArray tune = tuneMidi();
    const QString name = musicCacheName(tune, font);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(name.startsWith(u"music-") && name.endsWith(u".ogg")) << name.toStdString();
    EXPECT_EQ(musicCacheName(tune, font), name) << "not the same for the same files";
    EXPECT_EQ(musicCacheName(tune, link), name) << "a link to the same soundfont";

    const struct {
        const char* name;
        std::function<QString()> change; // returns the soundfont to use
        QByteArray tune;
    } changes[] = {
        {"AnotherTune", [&] { return font; }, tune + QByteArray(1, '\0')},
        {"AnotherPath", [&] { return copy; }, tune},
        {"AnotherSize",
         [&] {
             QFile(font).resize(999);
             return font;
         },
         tune},
        {"AnotherTimeOfChange",
         [&] {
             QFile file(font);
             file.open(QIODevice::ReadWrite);
             file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                              QFileDevice::FileModificationTime);
             return font;
         },
         tune},
    };
    QStringList seen{name};
    for (const auto& c : changes) {
        const QString changed = musicCacheName(c.tune, c.change());
        EXPECT_FALSE(seen.contains(changed)) << c.name;
        seen.append(changed);
    }
    EXPECT_TRUE(musicCacheName(tune, dir.filePath(QStringLiteral("missing.sf2"))).isEmpty());
    EXPECT_TRUE(musicCacheName(tune, dir.path()).isEmpty()) << "a folder is no soundfont";
}

// A new render takes the place of the renders before it; what is not a
// render (a render's temporary file, a name of another shape, a link) stays.
TEST(MusicCacheTest, OtherRendersGoAndEverythingElseStays) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString kept = QStringLiteral("music-0123456789abcdef0123456789abcdef.ogg");
    const QStringList gone = {QStringLiteral("music-fedcba9876543210fedcba9876543210.ogg"),
                              QStringLiteral("music-00000000000000000000000000000000.ogg")};
    const QStringList staying = {
        QStringLiteral("music-fedcba9876543210fedcba9876543210.ogg.Ab12Cd"), // still rendering
        QStringLiteral("music-FEDCBA9876543210FEDCBA9876543210.ogg"),        // not our hex
        QStringLiteral("music-0123.ogg"),
        QStringLiteral("notes.txt"),
    };
    for (const QString& name : QStringList{kept} + gone + staying)
        ASSERT_TRUE(writeFile(dir.filePath(name), QByteArray("OggS")));
    const QString linkName = QStringLiteral("music-11111111111111111111111111111111.ogg");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("notes.txt")), dir.filePath(linkName)));

    removeOtherRenders(dir.path(), kept);

    EXPECT_TRUE(QFileInfo::exists(dir.filePath(kept)));
    for (const QString& name : gone)
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    for (const QString& name : staying)
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath(linkName)).isSymLink());
}

TEST(MusicCacheTest, FolderIsPelgorInTheUsersCache) {
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    const struct {
        const char* value; // nullptr: unset
        QString folder;
    } rows[] = {
        {"/var/cache/someone", QStringLiteral("/var/cache/someone/Pelgor")},
        {nullptr, QDir::homePath() + QStringLiteral("/.cache/Pelgor")},
        {"", QDir::homePath() + QStringLiteral("/.cache/Pelgor")},
        {"relative/cache", QDir::homePath() + QStringLiteral("/.cache/Pelgor")},
    };
    for (const auto& row : rows) {
        if (row.value)
            qputenv("XDG_CACHE_HOME", row.value);
        else
            qunsetenv("XDG_CACHE_HOME");
        EXPECT_EQ(musicCacheFolder(), row.folder) << (row.value ? row.value : "(unset)");
    }
    qputenv("XDG_CACHE_HOME", saved);
}

// Renders in one cache folder run one at a time, whichever copy of the game
// started them. With another copy's render under way (the test holds the
// folder's lock as its renderer would), a new render waits; when the lock is
// free it renders, its renderer holding the lock, or, where the other copy's
// render is there by then, it is done without rendering again.
TEST(MusicCacheTest, RendersRunOneAtATimeAcrossCopiesOfTheGame) {
    for (const bool otherCopyRenders : {false, true}) {
        SCOPED_TRACE(otherCopyRenders ? "the other copy leaves the render" : "it leaves none");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString notes = dir.filePath(QStringLiteral("notes"));
        const QString lockFile = dir.filePath(QLatin1String(RenderLockName));
        const QString file =
            dir.filePath(QStringLiteral("music-0123456789abcdef0123456789abcdef.ogg"));
        // A renderer that notes whether the lock is free while it runs.
        const QString renderer = dir.filePath(QStringLiteral("renderer"));
        ASSERT_TRUE(writeFile(renderer, "#!/bin/sh\n"
                                        "if flock -n \"" +
                                            QFile::encodeName(lockFile) +
                                            "\" true; "
                                            "then echo free >> \"" +
                                            QFile::encodeName(notes) +
                                            "\"; "
                                            "else echo held >> \"" +
                                            QFile::encodeName(notes) +
                                            "\"; fi\n"
                                            "cat > /dev/null; printf OggS > \"$2\"\n"));
        ASSERT_EQ(::chmod(QFile::encodeName(renderer).constData(), 0700), 0);
        const QByteArray savedRenderer = qgetenv("PELGOR_MUSIC_RENDERER");
        qputenv("PELGOR_MUSIC_RENDERER", QFile::encodeName(renderer));

        const int otherCopy =
            ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(otherCopy, 0);
        ASSERT_EQ(::flock(otherCopy, LOCK_EX), 0);
        QObject context;
        std::optional<bool> rendered;
        renderMusic("MThd", QStringLiteral("font.sf2"), file, &context,
                    [&rendered](bool ok) { rendered = ok; });
        runFor(300);
        EXPECT_FALSE(rendered.has_value()) << "done while the other copy renders";
        EXPECT_FALSE(QFileInfo::exists(notes)) << "rendering beside the other copy";
        if (otherCopyRenders) {
            ASSERT_TRUE(writeFile(file, "OggS"));
        }
        ::close(otherCopy);

        EXPECT_TRUE(runUntil([&] { return rendered.has_value(); }, 5000));
        EXPECT_EQ(rendered, std::optional<bool>(true));
        if (otherCopyRenders) {
            EXPECT_FALSE(QFileInfo::exists(notes)) << "rendered again";
        } else {
            QFile noted(notes);
            ASSERT_TRUE(noted.open(QIODevice::ReadOnly));
            EXPECT_EQ(noted.readAll(), "held\n") << "the renderer ran once, holding the lock";
        }
        qputenv("PELGOR_MUSIC_RENDERER", savedRenderer);
    }
}

class RenderedMusicTest : public SoundFiles {
  protected:
    void SetUp() override {
        SoundFiles::SetUp();
        if (!musicCanBeRendered())
            GTEST_SKIP() << "no soundfont or no music renderer on this machine";
        rendered = renderedFileOf(path(QStringLiteral("tune.mid")));
        ASSERT_FALSE(rendered.isEmpty());
    }

    QString rendered; // where the tune's render is kept
};

// In the cache's place: nothing, or something that is no whole render. Each
// Open renders the tune (again) and the Play given right after it plays it,
// with its report; where nothing can be written the music stays silent.
struct CacheState {
    const char* name;
    std::function<bool(const QString& file)> make;
    bool plays = true;
};

const CacheState cacheStates[] = {
    {"Missing", [](const QString& f) { return !QFileInfo::exists(f) || QFile::remove(f); }},
    {"Empty", [](const QString& f) { return writeFile(f, {}); }},
    {"NotOgg", [](const QString& f) { return writeFile(f, QByteArray(5000, 'z')); }},
    {"CutShort",
     [](const QString& f) {
         QFile file(f);
         return file.exists() && file.resize(file.size() / 3);
     }},
    {"Folder",
     [](const QString& f) {
         return (!QFileInfo::exists(f) || QFile::remove(f)) && QDir().mkpath(f);
     },
     false},
};

class DamagedCacheTest : public RenderedMusicTest,
                         public ::testing::WithParamInterface<CacheState> {};

TEST_P(DamagedCacheTest, OpenRendersTheTuneAndThePlayWaitsForIt) {
    // A whole render first, for the states that spoil one.
    ASSERT_TRUE(renderInCache(path(QStringLiteral("tune.mid"))));
    ASSERT_TRUE(GetParam().make(rendered));
    // A render of another soundfont beside it, which a new render replaces.
    const QString stale = QFileInfo(rendered).dir().filePath(
        QStringLiteral("music-00000000000000000000000000000000.ogg"));
    ASSERT_TRUE(writeFile(stale, QByteArray("OggS")));

    auto music = openPlayer(sounds::Sequencer, QStringLiteral("tune.mid"));
    ReportLog log(*music);
    EXPECT_TRUE(music->isOpen());
    play(*music);
    if (GetParam().plays) {
        ASSERT_TRUE(runUntil([&] { return log.count() > 0; }, 60000));
        EXPECT_TRUE(QFileInfo(rendered).isFile());
    } else {
        EXPECT_TRUE(runUntil([&] { return !music->isOpen(); }, 60000));
        runFor(MidiMs + 300);
    }
    EXPECT_EQ(log.codes, GetParam().plays ? QList<int>{1} : QList<int>{});
    EXPECT_EQ(QFileInfo::exists(stale), !GetParam().plays) << "only a new render replaces the old";
    command(*music, "Stop");
    QDir(rendered).removeRecursively();
    QFile::remove(stale);
}

INSTANTIATE_TEST_SUITE_P(States, DamagedCacheTest, ::testing::ValuesIn(cacheStates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderedMusicTest, WithoutTheRendererTheMusicIsSilentAndTheRestPlays) {
    QFile::remove(rendered);
    const QByteArray saved = qgetenv("PELGOR_MUSIC_RENDERER");
    qputenv("PELGOR_MUSIC_RENDERER", QFile::encodeName(path(QStringLiteral("no-renderer"))));
    auto music = openPlayer(sounds::Sequencer, QStringLiteral("tune.mid"));
    auto effects = openPlayer(sounds::WaveAudio, QStringLiteral("cue.wav"));
    ReportLog musicLog(*music);
    ReportLog effectsLog(*effects);
    play(*music);
    play(*effects);
    ASSERT_TRUE(runUntil([&] { return effectsLog.count() > 0; }));
    runFor(MidiMs + 300);
    qputenv("PELGOR_MUSIC_RENDERER", saved);
    EXPECT_EQ(musicLog.count(), 0);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_FALSE(music->isOpen());
    EXPECT_EQ(effectsLog.codes, QList<int>{1});
}

// The music as the race drives it, on the real player: each time it plays to
// its end its code shows in a box and it starts again.
TEST_F(RenderedMusicTest, MusicBoxShowsItsCodeEachTimeTheTunePlaysToItsEnd) {
    Program program;
    program.AppDir = dir->path() + u'/';
    ASSERT_TRUE(writeFile(program.AppDir + sounds::Music, tuneMidi()));
    SdlMMControl player(output());
    fakes::FakeDialogs dialogs;
    BackgroundMusic music(program, player, dialogs);
    QObject::connect(&player, &MMControl::Done, &music, &BackgroundMusic::Done);
    music.open();
    music.start();
    ASSERT_TRUE(runUntil([&] { return dialogs.shown.size() >= 2; }, 60000));
    EXPECT_TRUE(player.isPlaying()) << "not started again";
    music.close();
    for (const auto& box : dialogs.shown) {
        EXPECT_EQ(box.text, "1");
        EXPECT_EQ(box.title, "PELGOR");
    }
}

// ---------------------------------------- what both kinds of player do alike

// A wave player's cue and a sequencer's tune, each played as the game plays it.
struct PlayerKind {
    const char* name;
    QLatin1StringView deviceType;
    const char* file;
    int lengthMs;
    int earlyMs;  // how much sooner than its length its report may come
    bool ringsOn; // whether it still sounds after its report (a tune's last notes)
};

void PrintTo(const PlayerKind& kind, std::ostream* out) {
    *out << kind.name;
}

class EitherPlayerTest : public SoundFiles, public ::testing::WithParamInterface<PlayerKind> {
  protected:
    void SetUp() override {
        SoundFiles::SetUp();
        if (GetParam().deviceType == sounds::Sequencer) {
            if (!musicCanBeRendered())
                GTEST_SKIP() << "no soundfont or no music renderer on this machine";
            ASSERT_TRUE(renderInCache(path(QStringLiteral("tune.mid"))));
        }
    }
    std::unique_ptr<SdlMMControl> openIt() {
        return openPlayer(GetParam().deviceType, QString::fromLatin1(GetParam().file));
    }
};

TEST_P(EitherPlayerTest, PlayToTheEndReportsCompletedOnce) {
    auto player = openIt();
    ASSERT_TRUE(player->isOpen());
    ReportLog log(*player);

    log.clock.restart();
    play(*player);
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(runUntil([&] { return log.count() > 0; }));
    EXPECT_EQ(log.codes, QList<int>{1});
    // The mixer may finish a buffer ahead of the device, never a play's length.
    EXPECT_GE(log.arrivedMs.first(), GetParam().lengthMs - GetParam().earlyMs);
    if (!GetParam().ringsOn) {
        EXPECT_FALSE(player->isPlaying());
    }
    // The tune's last notes may still ring; Stop ends them.
    command(*player, "Stop");
    EXPECT_FALSE(player->isPlaying());

    runFor(GetParam().lengthMs + 200);
    EXPECT_EQ(log.codes, QList<int>{1}) << "reported more than once";
}

TEST_P(EitherPlayerTest, HandlerCanPlayAgainFromTheReport) {
    // As the music does: each report restarts the player from inside Done.
    auto player = openIt();
    int reports = 0;
    int depth = 0;
    int deepest = 0;
    bool playingAgain = true;
    QObject::connect(player.get(), &MMControl::Done, player.get(), [&](int) {
        deepest = std::max(deepest, ++depth);
        if (++reports < 3) {
            play(*player);
            playingAgain = playingAgain && player->isPlaying();
        }
        --depth;
    });

    play(*player);
    ASSERT_TRUE(runUntil([&] { return reports >= 3; }));
    EXPECT_EQ(deepest, 1) << "a report was raised inside the handler's own Play";
    EXPECT_TRUE(playingAgain);
    runFor(GetParam().lengthMs + 200);
    EXPECT_EQ(reports, 3);
    command(*player, "Stop");
}

TEST_P(EitherPlayerTest, StoppedPlayDoesNotReport) {
    auto player = openIt();
    ReportLog log(*player);

    play(*player);
    runFor(100);
    command(*player, "Stop");
    EXPECT_FALSE(player->isPlaying());
    runFor(GetParam().lengthMs + 300);
    EXPECT_EQ(log.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EitherPlayerTest,
    ::testing::Values(PlayerKind{"Wave", sounds::WaveAudio, "cue.wav", CueMs, 50, false},
                      PlayerKind{"Sequencer", sounds::Sequencer, "tune.mid", MidiMs, 100, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequencerTest, MusicPlaysAlongWithACue) {
    auto music = openPlayer(sounds::Sequencer, QStringLiteral("tune.mid"));
    auto effects = openPlayer(sounds::WaveAudio, QStringLiteral("cue.wav"));
    ReportLog musicLog(*music);
    ReportLog effectsLog(*effects);

    play(*music);
    play(*effects);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(effects->isPlaying());
    ASSERT_TRUE(runUntil([&] { return musicLog.count() > 0 && effectsLog.count() > 0; }));
    EXPECT_EQ(musicLog.codes, QList<int>{1});
    EXPECT_EQ(effectsLog.codes, QList<int>{1});
}

TEST_F(SequencerTest, SecondSequencerTakesTheMusicOverSilently) {
    auto first = openPlayer(sounds::Sequencer, QStringLiteral("tune.mid"));
    auto second = openPlayer(sounds::Sequencer, QStringLiteral("tune.mid"));
    ReportLog firstLog(*first);
    ReportLog secondLog(*second);

    play(*first);
    play(*second);
    EXPECT_FALSE(first->isPlaying());
    // A Stop of the player that lost the music leaves the new music alone.
    command(*first, "Stop");
    EXPECT_TRUE(second->isPlaying());

    ASSERT_TRUE(runUntil([&] { return secondLog.count() > 0; }));
    runFor(300);
    EXPECT_EQ(secondLog.codes, QList<int>{1});
    EXPECT_EQ(firstLog.count(), 0);
}

#else // PELGOR_DISK_OUTPUT

// ----------------------------------------------- rendered to SDL's disk file

// What the output wrote: 16-bit stereo frames at 44100 Hz.
struct Rendering {
    qint64 loudFrames = 0; // frames with a sample above the noise floor
    int peak = 0;
    int risingZeroCrossings = 0;
};

Rendering readRendering(const QString& rawFile) {
    QFile file(rawFile);
    Rendering r;
    if (!file.open(QIODevice::ReadOnly))
        return r;
    const QByteArray bytes = file.readAll();
    const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
    const qsizetype frames = bytes.size() / 4;
    qint16 previousLeft = 0;
    for (qsizetype i = 0; i < frames; ++i) {
        const int left = qFromLittleEndian(samples[2 * i]);
        const int right = qFromLittleEndian(samples[2 * i + 1]);
        const int loudest = std::max(std::abs(left), std::abs(right));
        r.peak = std::max(r.peak, loudest);
        if (loudest > 100)
            ++r.loudFrames;
        if (previousLeft < 0 && left >= 0)
            ++r.risingZeroCrossings;
        previousLeft = qint16(left);
    }
    return r;
}

class DiskOutputTest : public SoundFiles {
  protected:
    // Opens the disk output afresh, writing into a new file.
    QString renderTo(const char* name) {
        output().close();
        const QString raw = path(QString::fromLatin1(name));
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(raw));
        EXPECT_TRUE(output().open());
        return raw;
    }

    // The output opens in renderTo, onto the file named there.
    void SetUp() override {}

    void TearDown() override { output().close(); }
};

struct CueStart {
    const char* name;
    int fromMs;
};

class RenderedCueTest : public DiskOutputTest, public ::testing::WithParamInterface<CueStart> {};

TEST_P(RenderedCueTest, CueReachesTheOutputFromItsStartPosition) {
    const CueStart& start = GetParam();
    const QString raw = renderTo(start.name);
    auto player = openPlayer(sounds::WaveAudio, QStringLiteral("cue.wav"));
    ASSERT_EQ(driverName(), QStringLiteral("disk"));
    ReportLog log(*player);

    player->setFrom(start.fromMs);
    player->setCommand(QStringLiteral("Play"));
    ASSERT_TRUE(runUntil([&] { return log.count() > 0; }));
    output().close();

    const Rendering r = readRendering(raw);
    const int ms = CueMs - start.fromMs;
    // A 440 Hz sine at half scale, for the part of the cue after its start.
    EXPECT_NEAR(double(r.loudFrames), ms * Rate / 1000.0, ms * Rate / 1000.0 * 0.05);
    EXPECT_NEAR(r.peak, 16384, 1000);
    EXPECT_NEAR(r.risingZeroCrossings, 440 * ms / 1000, 3);
}

INSTANTIATE_TEST_SUITE_P(Starts, RenderedCueTest,
                         ::testing::Values(CueStart{"FromTheBeginning", 0},
                                           CueStart{"FromTheMiddle", CueMs / 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiskOutputTest, MidiMusicIsSynthesised) {
    if (musicCanBeRendered()) {
        ASSERT_TRUE(renderInCache(path(QStringLiteral("tune.mid"))));
    }
    const QString raw = renderTo("music.raw");
    auto music = openPlayer(sounds::Sequencer, QStringLiteral("tune.mid"));
    if (!musicCanBeRendered())
        GTEST_SKIP() << "no soundfont or no music renderer on this machine";
    ASSERT_TRUE(music->isOpen());
    ReportLog log(*music);

    play(*music);
    ASSERT_TRUE(runUntil([&] { return log.count() > 0; }));
    output().close();

    // Three piano notes: well over a tenth of a second of clear sound.
    const Rendering r = readRendering(raw);
    EXPECT_GT(r.loudFrames, Rate / 10);
    EXPECT_GT(r.peak, 1000);
}

// The game's own tune, as built into the application folder.
TEST_F(DiskOutputTest, GameMusicIsSynthesised) {
    ASSERT_TRUE(renderInCache(QStringLiteral(PELGOR_APP_DIR "/") + sounds::Music));
    const QString raw = renderTo("game-music.raw");
    SdlMMControl music(output());
    music.setDeviceType(sounds::Sequencer);
    music.setFileName(QStringLiteral(PELGOR_APP_DIR "/") + sounds::Music);
    music.setCommand(QStringLiteral("Open"));
    if (!musicCanBeRendered())
        GTEST_SKIP() << "no soundfont or no music renderer on this machine";
    ASSERT_TRUE(music.isOpen());

    play(music);
    runFor(2000);
    music.setCommand(QStringLiteral("Stop"));
    output().close();

    // The tune starts at once: most of its first two seconds carry sound.
    const Rendering r = readRendering(raw);
    EXPECT_GT(r.loudFrames, Rate);
    EXPECT_GT(r.peak, 3000);
}

// The game's own tune with each General MIDI soundfont of the system that is
// installed: a small sf2, a large one, and a compressed sf3.
struct SoundFontFile {
    const char* name;
    const char* path;
};

class SoundFontMusicTest : public DiskOutputTest,
                           public ::testing::WithParamInterface<SoundFontFile> {};

TEST_P(SoundFontMusicTest, GameMusicIsRenderedAndSounds) {
    const QString font = QString::fromLatin1(GetParam().path);
    if (!QFileInfo(font).isFile())
        GTEST_SKIP() << "not installed: " << GetParam().path;
    const QByteArray saved = qgetenv("PELGOR_SOUNDFONT");
    qputenv("PELGOR_SOUNDFONT", QFile::encodeName(font));
    const QString midi = QStringLiteral(PELGOR_APP_DIR "/") + sounds::Music;
    const QString rendered = renderedFileOf(midi);
    QFile::remove(rendered);

    const QString raw = renderTo(GetParam().name);
    SdlMMControl music(output());
    music.setDeviceType(sounds::Sequencer);
    music.setFileName(midi);
    music.setCommand(QStringLiteral("Open"));
    play(music);
    // The Play waits for the render, then the tune starts.
    const bool started = runUntil([&] { return music.isPlaying(); }, 120000);
    runFor(2000);
    music.setCommand(QStringLiteral("Stop"));
    output().close();
    qputenv("PELGOR_SOUNDFONT", saved);

    ASSERT_TRUE(started);
    EXPECT_TRUE(QFileInfo(rendered).isFile());
    EXPECT_TRUE(rendered.startsWith(musicCacheFolder()));
    const Rendering r = readRendering(raw);
    EXPECT_GT(r.loudFrames, Rate);
    EXPECT_GT(r.peak, 3000);
    EXPECT_LT(r.peak, 32767 * 0.95);
}

INSTANTIATE_TEST_SUITE_P(
    Installed, SoundFontMusicTest,
    ::testing::Values(SoundFontFile{"TimGM6mb", "/usr/share/sounds/sf2/TimGM6mb.sf2"},
                      SoundFontFile{"FluidR3_GM", "/usr/share/sounds/sf2/FluidR3_GM.sf2"},
                      SoundFontFile{"MuseScore_General_Lite",
                                    "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3"}),
    [](const auto& info) { return std::string(info.param.name); });

// Loudness of a stretch of the disk output: whole 16-bit stereo frames from
// byte `from` up to byte `to` (-1: the end).
struct Stretch {
    qint64 fullScale = 0; // samples at the very limit of the format: clipped
    int peak = 0;
    double rms = 0;
};

Stretch measure(const QByteArray& bytes, qint64 from, qint64 to = -1) {
    Stretch s;
    const qint64 end = to < 0 ? bytes.size() : std::min<qint64>(to, bytes.size());
    const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
    double sum = 0;
    qint64 count = 0;
    for (qint64 i = from / 2; i < end / 2; ++i) {
        const int v = qFromLittleEndian(samples[i]);
        s.fullScale += v >= 32767 || v <= -32768;
        s.peak = std::max(s.peak, std::abs(v));
        sum += double(v) * v;
        ++count;
    }
    s.rms = count > 0 ? std::sqrt(sum / count) : 0;
    return s;
}

void PrintTo(const Stretch& s, std::ostream* out) {
    *out << "peak " << s.peak << ", rms " << s.rms << ", " << s.fullScale << " at full scale";
}

// A whole race with the game's own sounds from the application folder, as the
// race issues them: READY, SET, the music from GO, the goal cue over the music,
// then the result cues (both kinds) while the music goes on.
TEST_F(DiskOutputTest, WholeRaceNeverReachesFullScaleAndTheCuesStandOut) {
    ASSERT_TRUE(renderInCache(QStringLiteral(PELGOR_APP_DIR "/") + sounds::Music));
    const QString raw = renderTo("race.raw");
    const QString appDir = QStringLiteral(PELGOR_APP_DIR "/");
    SdlMMControl effects(output());
    effects.setDeviceType(sounds::WaveAudio);
    SdlMMControl music(output());
    music.setDeviceType(sounds::Sequencer);
    music.setFileName(appDir + sounds::Music);
    music.setCommand(QStringLiteral("Open"));
    if (!musicCanBeRendered())
        GTEST_SKIP() << "no soundfont or no music renderer on this machine";
    ASSERT_TRUE(music.isOpen());
    ReportLog log(effects);

    // How far the output has got, in bytes of the disk file.
    auto written = [&] { return QFileInfo(raw).size(); };
    auto cue = [&](QLatin1StringView name) {
        const qsizetype before = log.count();
        effects.setFileName(appDir + name);
        effects.setCommand(QStringLiteral("Open"));
        ASSERT_TRUE(effects.isOpen()) << name.data();
        play(effects);
        ASSERT_TRUE(runUntil([&] { return log.count() > before; })) << name.data();
    };

    cue(cueFile(Cue::Ready));
    cue(cueFile(Cue::Set));
    play(music);
    runFor(3000);
    const qint64 musicFrom = written() - 2 * Rate * 4; // the last two seconds of music alone
    const qint64 goalFrom = written();
    cue(cueFile(Cue::Goal));
    const qint64 resultFrom = written();
    cue(cueFile(Cue::Ranked));
    cue(cueFile(Cue::Unranked));
    const qint64 resultTo = written();
    music.setCommand(QStringLiteral("Stop"));
    output().close();

    QFile file(raw);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const Stretch whole = measure(bytes, 0);
    const Stretch musicAlone = measure(bytes, musicFrom, goalFrom);
    const Stretch goal = measure(bytes, goalFrom, resultFrom);
    const Stretch result = measure(bytes, resultFrom, resultTo);
    SCOPED_TRACE(testing::PrintToString(musicAlone) + " (music alone)");

    EXPECT_EQ(whole.fullScale, 0) << testing::PrintToString(whole);
    EXPECT_LT(whole.peak, 32767 * 0.95) << "no headroom left";
    // The music is heard, and each cue over it is clearly louder than the music alone.
    EXPECT_GT(musicAlone.rms, 300);
    EXPECT_GT(goal.rms, 2 * musicAlone.rms) << testing::PrintToString(goal);
    EXPECT_GT(result.rms, 2 * musicAlone.rms) << testing::PrintToString(result);
}

// Sound switched on during a race that started silently: the goal cue is heard,
// although the effects player was never given a device type.
TEST_F(DiskOutputTest, GoalCueSoundsAfterSoundIsSwitchedOnDuringASilentRace) {
    const QString raw = renderTo("switched-on.raw");
    ASSERT_TRUE(writeFile(path(cueFile(Cue::Goal)), sineWav(CueMs, 440)));
    Program program;
    program.AppDir = dir->path() + u'/';
    program.options.AudioOn = false;
    fakes::FakeView view;
    fakes::FakeTimer timer1, timer2;
    fakes::FakeClock clock;
    SdlMMControl effects(output()), music(output());
    fakes::FakeDialogs dialogs;
    BackgroundMusic backgroundMusic(program, music, dialogs);
    RaceEngine race({program, view, timer1, timer2, effects, backgroundMusic, clock});

    race.padClick(0);
    race.timer2Tick(); // GO, silently
    program.options.AudioOn = true;
    race.padMove(0);
    for (int entry = 1; entry <= 100; ++entry)
        race.padMove(entry % 4);
    ASSERT_EQ(race.state(), RaceState::Finished);
    ASSERT_TRUE(effects.isPlaying());
    ASSERT_TRUE(runUntil([&] { return !effects.isPlaying(); }));
    output().close();

    const Rendering r = readRendering(raw);
    EXPECT_NEAR(double(r.loudFrames), CueMs * Rate / 1000.0, CueMs * Rate / 1000.0 * 0.05);
    EXPECT_NEAR(r.risingZeroCrossings, 440 * CueMs / 1000, 3);
}

#endif // PELGOR_DISK_OUTPUT

} // namespace
} // namespace pelgor

int main(int argc, char** argv) {
    // Chosen before the output opens; the disk variant names its files per test.
#ifdef PELGOR_DISK_OUTPUT
    qputenv("SDL_AUDIODRIVER", "disk");
#else
    qputenv("SDL_AUDIODRIVER", "dummy");
#endif
    QCoreApplication app(argc, argv);
    // The rendered music goes into a cache of this run's own.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
#ifdef PELGOR_DISK_OUTPUT
    // The disk driver's file is written afresh at each opening: the device
    // stays open as in the program.
    pelgor::AudioOutput output;
#else
    constexpr pelgor::AudioOutput::Timings program;
    pelgor::AudioOutput output(
        pelgor::AudioOutput::sdlDevices(),
        {
            .idleCloseMs = program.idleCloseMs / pelgor::TimingScale,
            .checkMs = program.checkMs / pelgor::TimingScale,
            .stallMs = program.stallMs / pelgor::TimingScale,
            .retryEveryMs = program.retryEveryMs / pelgor::TimingScale,
            .retryAfterLossMs = program.retryAfterLossMs / pelgor::TimingScale,
        });
#endif
    pelgor::theOutput = &output;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
