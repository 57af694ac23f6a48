#include "sound/audiooutput.h"

#include "sound/mixer.h"
#include "sound/sdllibrary.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <thread>

#include <unistd.h>

namespace pelgor {

namespace {

// The name sound mixers show for the program and for its one output stream.
constexpr char AudioName[] = "Pelgor with Lumo!";

// What an opening found: the device (0 when none opened), the driver, and
// when it ended on SDL's silent driver unasked, what each real one said.
struct Opened {
    bool loaded = false;
    SDL_AudioDeviceID device = 0;
    QByteArray driver;
    QByteArray silentBecause;
};

struct OutputState {
    bool open = false;
    bool failed = false;
    std::unique_ptr<mixer::Mixer> mixer;
    quint64 lastPlay = 0;

    // The device the mixer plays on; 0 while closed for idleness or lost.
    SDL_AudioDeviceID device = 0;
    // The opening on a thread of its own, while it runs or until its result
    // has been taken over. `reopening`: of a device closed since the output
    // opened.
    std::thread opener;
    bool opening = false;
    bool reopening = false;
    Opened openerResult;

    // The players' thread hears of the ends of plays, closes an idle device
    // and checks a playing one.
    QSocketNotifier* ends = nullptr;
    QTimer* idleClose = nullptr;
    QTimer* check = nullptr;
    quint64 buffersAtCheck = 0;
    int stalledChecks = 0;

    std::array<bool, mixer::Channels> taken{};
    QList<AudioOutput::User*> users;
    bool toldSilent = false;
    // Whether the device is the silent one the drivers fell back to, and
    // since when the last device was lost (invalid: none was).
    bool silentFallback = false;
    QElapsedTimer sinceLost;
    QElapsedTimer sinceOpened;
};

OutputState& state() {
    static OutputState s;
    return s;
}

// The mixer, made when the output first opens.
mixer::Mixer* madeMixer() {
    auto& s = state();
    if (!s.mixer)
        s.mixer = std::make_unique<mixer::Mixer>();
    return s.mixer.get();
}

// SDL's audio thread: one buffer of the mix.
void SDLCALL mixInto(void* mixer, Uint8* out, int bytes) {
    static_cast<mixer::Mixer*>(mixer)->mix(reinterpret_cast<std::int16_t*>(out),
                                           bytes / mixer::FrameBytes);
}

// SDL's driver for PipeWire's own protocol. Where PipeWire plays the desktop's
// sound, a cue starts through it about 15 ms sooner than through PipeWire's
// PulseAudio front, which SDL would pick (BENCHMARKS.md, "Sound servers").
constexpr char PipeWireDriver[] = "pipewire";

// The drivers to try, best first. An SDL_AUDIODRIVER from the environment is
// tried as SDL reads it (the empty entry); otherwise PipeWire's own driver,
// then every other real driver SDL has, in SDL's order. "disk" is never chosen
// here: it writes a raw file into the current folder. "dummy" is the last
// resort, silent but in real time.
QList<QByteArray> candidateDrivers() {
    QList<QByteArray> drivers;
    if (!qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) {
        drivers.append(QByteArray());
    } else {
        const int count = sdl::SDL_GetNumAudioDrivers();
        for (int i = 0; i < count; ++i) {
            const QByteArray name = sdl::SDL_GetAudioDriver(i);
            if (!name.isEmpty() && name != "disk" && name != "dummy" && !drivers.contains(name))
                drivers.append(name);
        }
        if (drivers.removeOne(PipeWireDriver))
            drivers.prepend(PipeWireDriver);
    }
    drivers.append(QByteArrayLiteral("dummy"));
    return drivers;
}

// Whether the environment asks for SDL's silent driver itself.
bool silenceAsked() {
    return qgetenv("SDL_AUDIODRIVER") == "dummy";
}

// Holds back what the system's sound libraries write to the standard error
// while the drivers are tried: without a sound device ALSA and sndio each print
// several lines, which are expected there and tell the player nothing. Handed
// on only by `release()`, when no output could be opened at all.
class HeldBackErrors {
  public:
    HeldBackErrors() {
        std::fflush(stderr);
        held_ = std::tmpfile();
        if (!held_)
            return;
        saved_ = dup(STDERR_FILENO);
        if (saved_ < 0 || dup2(fileno(held_), STDERR_FILENO) < 0)
            restore();
    }
    ~HeldBackErrors() {
        restore();
        if (held_)
            std::fclose(held_);
    }
    HeldBackErrors(const HeldBackErrors&) = delete;
    HeldBackErrors& operator=(const HeldBackErrors&) = delete;

    // Writes what was held back to the standard error.
    void release() {
        restore();
        if (!held_)
            return;
        std::rewind(held_);
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, held_)) > 0)
            std::fwrite(buffer, 1, n, stderr);
        std::fflush(stderr);
    }

  private:
    void restore() {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    std::FILE* held_ = nullptr;
    int saved_ = -1;
};

// Opens the device of the SDL audio driver initialised, mixing `mixer`, and
// starts it; 0 when none opened.
SDL_AudioDeviceID openMixingDevice(mixer::Mixer* mixer) {
    SDL_AudioSpec want{};
    want.freq = mixer::Frequency;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = AudioOutput::bufferFramesFor(sdl::SDL_GetCurrentAudioDriver());
    want.callback = &mixInto;
    want.userdata = mixer;
    SDL_AudioSpec have{};
    // No format changes allowed: SDL converts to whatever the device wants.
    const SDL_AudioDeviceID device = sdl::SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device != 0)
        sdl::SDL_PauseAudioDevice(device, 0);
    return device;
}

// Opens SDL's audio and a device mixing `mixer`, trying the drivers in turn;
// with `again`, first on the driver already initialised. Runs on any thread;
// touches none of the players' state.
Opened openDevice(mixer::Mixer* mixer, bool again) {
    Opened opened;
    opened.loaded = sdl::load();
    if (!opened.loaded)
        return opened;
    // Again on the driver initialised, unless that is the silent one the
    // drivers fell back to: a sound server may be there by now.
    const char* current = sdl::SDL_GetCurrentAudioDriver();
    const bool fellBack = current != nullptr && QByteArray(current) == "dummy" && !silenceAsked();
    if (again && fellBack)
        sdl::SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (again && !fellBack) {
        opened.device = openMixingDevice(mixer);
        if (opened.device != 0) {
            opened.driver = sdl::SDL_GetCurrentAudioDriver();
            return opened;
        }
        // The driver has lost its server since: all drivers afresh.
        sdl::SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Qt handles the signals; SDL must not install its own.
    sdl::SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl::SDL_SetHint(SDL_HINT_APP_NAME, AudioName);
    sdl::SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, AudioName);
    sdl::SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, AudioName);

    HeldBackErrors errors;
    QByteArrayList said;
    for (const QByteArray& driver : candidateDrivers()) {
        if (driver.isEmpty())
            sdl::SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        else
            sdl::SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver.constData(),
                                         SDL_HINT_OVERRIDE);
        if (sdl::SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            // A PipeWire server with no output of its own does not play the
            // desktop's sound (PulseAudio does, beside a PipeWire kept for
            // sharing the screen): the next driver then.
            if (driver == PipeWireDriver && sdl::SDL_GetNumAudioDevices(0) <= 0) {
                sdl::SDL_QuitSubSystem(SDL_INIT_AUDIO);
                said.append(driver + ": no output device");
                continue;
            }
            opened.device = openMixingDevice(mixer);
            if (opened.device != 0) {
                opened.driver = sdl::SDL_GetCurrentAudioDriver();
                break;
            }
            sdl::SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        said.append((driver.isEmpty() ? qgetenv("SDL_AUDIODRIVER") : driver) + ": " +
                    sdl::SDL_GetError());
    }
    if (opened.device == 0)
        errors.release();
    else if (opened.driver == "dummy" && !silenceAsked())
        opened.silentBecause = said.join("; ");
    // SDL keeps data of its own (its error text) for each thread that calls
    // it, and frees it only for threads it made itself.
    if (sdl::SDL_TLSCleanup)
        sdl::SDL_TLSCleanup();
    return opened;
}

void startChecking();
void startOpening(bool reopening, bool again);

// Takes over an opening's result on the players' thread.
void finishOpening(const Opened& opened) {
    auto& s = state();
    if (!opened.silentBecause.isEmpty() && !std::exchange(s.toldSilent, true)) {
        std::fprintf(stderr,
                     "pelgor: no sound device could be opened, playing without sound (%s)\n",
                     opened.silentBecause.constData());
        std::fflush(stderr);
    }
    if (!s.open) {
        if (opened.device == 0) {
            s.failed = true;
            return;
        }
        s.open = true;
    }
    s.device = opened.device;
    s.silentFallback = !opened.silentBecause.isEmpty();
    s.sinceOpened.start();
    if (s.device != 0)
        startChecking();
    AudioOutput::settle();
}

// Tells the users that the output has opened, each from an event loop pass of
// its own: their loads (a cue's conversion, the music's decoder) would add up
// to a long wait for the window's thread in one. A user gone meanwhile is
// skipped; one that opened since has loaded already and ignores the news.
void announceOpened(QList<AudioOutput::User*> pending) {
    while (!pending.isEmpty()) {
        AudioOutput::User* user = pending.takeFirst();
        if (state().open && state().users.contains(user)) {
            user->audioOpened();
            break;
        }
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (pending.isEmpty() || app == nullptr)
        return;
    QMetaObject::invokeMethod(
        app, [pending] { announceOpened(pending); }, Qt::QueuedConnection);
}

// Waits for an opening in the background and takes over its result; returns
// whether there was one, and whether it was the output's first.
struct Joined {
    bool any = false;
    bool first = false;
};

Joined joinOpener() {
    auto& s = state();
    if (!s.opening)
        return {};
    s.opener.join();
    s.opening = false;
    const bool first = !s.reopening;
    finishOpening(s.openerResult);
    return {true, first};
}

// Starts an opening on a thread of its own: the output's first, or again of a
// device closed since (`again`: first on the driver initialised, if any).
void startOpening(bool reopening, bool again) {
    auto& s = state();
    if (s.opening)
        return;
    s.opening = true;
    s.reopening = reopening;
    s.opener = std::thread([mixer = madeMixer(), again] {
        state().openerResult = openDevice(mixer, again);
        // The players' thread takes over the result from its event loop.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [] {
                    if (const Joined joined = joinOpener(); joined.any && joined.first)
                        announceOpened(state().users);
                },
                Qt::QueuedConnection);
        }
    });
}

// Hands the ends of plays to the users, the first that owns each.
void deliverEnds() {
    auto& s = state();
    if (!s.mixer)
        return;
    s.mixer->takeEnds([&s](quint64 play) {
        // A user's handler may play again, or delete users.
        for (AudioOutput::User* user : QList<AudioOutput::User*>(s.users)) {
            if (s.users.contains(user) && user->playEnded(play))
                break;
        }
    });
    AudioOutput::settle();
}

void closeDevice() {
    auto& s = state();
    if (s.check)
        s.check->stop();
    if (s.idleClose)
        s.idleClose->stop();
    if (s.device != 0)
        sdl::SDL_CloseAudioDevice(s.device);
    s.device = 0;
}

// While the device is open: is it still playing? A device that a driver has
// given up (its server gone) or that has stopped asking for buffers is
// closed, and opened again with the drivers tried afresh.
void checkDevice() {
    auto& s = state();
    if (s.device == 0)
        return;
    const quint64 buffers = s.mixer->buffersMixed();
    if (buffers != std::exchange(s.buffersAtCheck, buffers))
        s.stalledChecks = 0;
    else
        ++s.stalledChecks;
    const bool stalled = s.stalledChecks * AudioOutput::CheckMs >= AudioOutput::StallMs;
    // Fallen back to silence just after a device was lost: its server may be
    // back by now.
    const bool serverMayBeBack = s.silentFallback && s.sinceLost.isValid() &&
                                 s.sinceLost.elapsed() < AudioOutput::RetryAfterLossMs &&
                                 s.sinceOpened.elapsed() >= AudioOutput::RetryEveryMs;
    if (sdl::SDL_GetAudioDeviceStatus(s.device) == SDL_AUDIO_PLAYING && !stalled &&
        !serverMayBeBack)
        return;
    if (!serverMayBeBack)
        s.sinceLost.start();
    closeDevice();
    sdl::SDL_QuitSubSystem(SDL_INIT_AUDIO);
    startOpening(true, false);
}

void startChecking() {
    auto& s = state();
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    if (s.ends == nullptr && s.mixer->wakeDescriptor() >= 0) {
        s.ends = new QSocketNotifier(s.mixer->wakeDescriptor(), QSocketNotifier::Read);
        QObject::connect(s.ends, &QSocketNotifier::activated, [] { deliverEnds(); });
    }
    if (s.idleClose == nullptr) {
        s.idleClose = new QTimer;
        s.idleClose->setSingleShot(true);
        s.idleClose->setInterval(AudioOutput::IdleCloseMs);
        QObject::connect(s.idleClose, &QTimer::timeout, [] {
            if (state().mixer->idle())
                closeDevice();
        });
        s.check = new QTimer;
        s.check->setInterval(AudioOutput::CheckMs);
        QObject::connect(s.check, &QTimer::timeout, [] { checkDevice(); });
    }
    s.buffersAtCheck = s.mixer->buffersMixed();
    s.stalledChecks = 0;
    s.check->start();
}

} // namespace

AudioOutput::~AudioOutput() {
    close();
}

int AudioOutput::bufferFramesFor(const char* driver) {
    const QByteArray name(driver);
    return name == "dummy" || name == "disk" ? PacedBufferFrames : BufferFrames;
}

bool AudioOutput::open() {
    auto& s = state();
    if (const Joined joined = joinOpener(); joined.any && joined.first) {
        // Nobody heard of it yet: the background opening's report comes later
        // and finds nothing left to do.
        for (User* user : QList<User*>(s.users))
            user->audioOpened();
    }
    if (s.open)
        return true;
    if (s.failed)
        return false;
    finishOpening(openDevice(madeMixer(), false));
    return s.open;
}

void AudioOutput::openInBackground() {
    auto& s = state();
    if (s.open || s.failed || s.opening)
        return;
    startOpening(false, false);
}

bool AudioOutput::opening() {
    auto& s = state();
    return s.opening && !s.reopening;
}

void AudioOutput::close() {
    auto& s = state();
    joinOpener();
    // A user may detach itself while releasing.
    for (User* user : QList<User*>(s.users))
        user->releaseAudio();
    closeDevice();
    delete std::exchange(s.ends, nullptr);
    delete std::exchange(s.idleClose, nullptr);
    delete std::exchange(s.check, nullptr);
    if (s.open)
        sdl::SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (s.mixer)
        s.mixer->halt(-1);
    s.open = false;
    s.failed = false;
}

bool AudioOutput::isOpen() {
    return state().open;
}

bool AudioOutput::canOpen() {
    return !state().failed;
}

mixer::Mixer& AudioOutput::mixer() {
    return *state().mixer;
}

quint64 AudioOutput::nextPlay() {
    return ++state().lastPlay;
}

void AudioOutput::use() {
    auto& s = state();
    if (!s.open)
        return;
    if (s.idleClose)
        s.idleClose->stop();
    if (s.device == 0 && !s.opening)
        startOpening(true, true);
}

void AudioOutput::settle() {
    auto& s = state();
    if (s.open && s.device != 0 && s.idleClose != nullptr && s.mixer->idle())
        s.idleClose->start();
}

int AudioOutput::acquireChannel() {
    auto& s = state();
    const auto free = std::find(s.taken.begin(), s.taken.end(), false);
    if (free == s.taken.end())
        return -1;
    *free = true;
    return static_cast<int>(free - s.taken.begin());
}

void AudioOutput::releaseChannel(int channel) {
    auto& s = state();
    if (channel < 0 || channel >= mixer::Channels)
        return;
    if (s.mixer)
        s.mixer->halt(channel);
    s.taken[static_cast<std::size_t>(channel)] = false;
}

void AudioOutput::attach(User* user) {
    auto& users = state().users;
    if (!users.contains(user))
        users.append(user);
}

void AudioOutput::detach(User* user) {
    state().users.removeAll(user);
}

} // namespace pelgor
