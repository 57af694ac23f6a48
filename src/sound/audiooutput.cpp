#include "sound/audiooutput.h"

#include "sound/mixer.h"
#include "sound/musiccache.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMetaObject>

#include "sound/sdllibrary.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace pelgor {

namespace {

// The name sound mixers show for the program and for its one output stream.
constexpr char AudioName[] = "Pelgor with Lumo!";

static_assert(AudioOutput::MaxChannels == mixer::Channels);
static_assert(AudioOutput::Frequency == mixer::Frequency);

struct OutputState {
    bool open = false;
    bool failed = false;
    QString driver;
    // The device's opening in the background, while it runs or until its
    // result has been taken over.
    std::thread opener;
    bool opening = false;
    // The result the opener leaves for the players' thread.
    bool openerSucceeded = false;
    // The SDL device the mixer plays on, and whether the players' thread holds
    // its mixing still.
    SDL_AudioDeviceID device = 0;
    bool held = false;
    std::array<bool, AudioOutput::MaxChannels> taken{};
    QList<AudioOutput::User*> users;
};

OutputState& state() {
    static OutputState s;
    return s;
}

// The drivers to try, best first. An SDL_AUDIODRIVER from the environment is
// tried as SDL reads it (the empty entry); otherwise every real driver SDL has,
// in SDL's order. "disk" is never chosen here: it writes a raw file into the
// current folder. "dummy" is the last resort, silent but in real time.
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
    }
    drivers.append(QByteArrayLiteral("dummy"));
    return drivers;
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

bool openWith(const QByteArray& driver) {
    if (driver.isEmpty())
        sdl::SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    else
        sdl::SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver.constData(), SDL_HINT_OVERRIDE);

    if (sdl::SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    if (mixer::openDevice(AudioOutput::ChunkFrames) != 0)
        return true;
    sdl::SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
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

QString generalMidiSoundFont() {
    return generalMidiSoundFont([](const QString& path) { return QFileInfo(path).isFile(); });
}

AudioOutput::~AudioOutput() {
    close();
}

namespace {

// Opens SDL's audio and the mixer's device, trying the drivers in turn. Runs on any
// thread; touches none of the players' state.
bool openDevice() {
    if (!sdl::load())
        return false;
    // Qt handles the signals; SDL must not install its own.
    sdl::SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl::SDL_SetHint(SDL_HINT_APP_NAME, AudioName);
    sdl::SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, AudioName);
    sdl::SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, AudioName);

    const QList<QByteArray> drivers = candidateDrivers();
    HeldBackErrors errors;
    const bool opened = std::any_of(drivers.begin(), drivers.end(), openWith);
    if (!opened)
        errors.release();
    return opened;
}

// Takes over an opening's result on the players' thread.
void finishOpening(bool opened) {
    auto& s = state();
    if (!opened) {
        s.failed = true;
        return;
    }
    s.open = true;
    s.driver = QString::fromUtf8(sdl::SDL_GetCurrentAudioDriver());
    s.device = mixer::device();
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
    if (pending.isEmpty() || app == nullptr) {
        AudioOutput::holdIfIdle();
        return;
    }
    QMetaObject::invokeMethod(
        app, [pending] { announceOpened(pending); }, Qt::QueuedConnection);
}

// Waits for an opening in the background and takes over its result; returns
// whether there was one.
bool joinOpener() {
    auto& s = state();
    if (!s.opening)
        return false;
    s.opener.join();
    s.opening = false;
    finishOpening(s.openerSucceeded);
    return true;
}

} // namespace

bool AudioOutput::open() {
    auto& s = state();
    if (joinOpener()) {
        // Nobody heard of it yet: the background opening's report comes later
        // and finds nothing left to do.
        for (User* user : QList<User*>(s.users))
            user->audioOpened();
        holdIfIdle();
    }
    if (s.open)
        return true;
    if (s.failed)
        return false;
    finishOpening(openDevice());
    holdIfIdle();
    return s.open;
}

void AudioOutput::openInBackground() {
    auto& s = state();
    if (s.open || s.failed || s.opening)
        return;
    s.opening = true;
    s.opener = std::thread([] {
        state().openerSucceeded = openDevice();
        // SDL keeps data of its own (its error text) for each thread that calls
        // it, and frees it only for threads it made itself.
        if (sdl::SDL_TLSCleanup)
            sdl::SDL_TLSCleanup();
        // The players' thread takes over the result from its event loop.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [] {
                    if (joinOpener())
                        announceOpened(state().users);
                },
                Qt::QueuedConnection);
        }
    });
}

bool AudioOutput::opening() {
    return state().opening;
}

void AudioOutput::close() {
    auto& s = state();
    joinOpener();
    // A user may detach itself while releasing.
    const QList<User*> users = s.users;
    for (User* user : users)
        user->releaseAudio();

    if (s.open) {
        // The mixing thread must run to be ended.
        wake();
        mixer::closeDevice();
        sdl::SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    s.open = false;
    s.failed = false;
    s.driver.clear();
    s.device = 0;
    s.held = false;
}

void AudioOutput::wake() {
    auto& s = state();
    if (!s.held)
        return;
    s.held = false;
    sdl::SDL_UnlockAudioDevice(s.device);
}

void AudioOutput::holdIfIdle() {
    auto& s = state();
    if (!s.open || s.held || s.device == 0)
        return;
    if (mixer::playing(-1) || mixer::streamPlaying())
        return;
    // The mixing thread stops at its next buffer, waiting for the mixer's lock.
    sdl::SDL_LockAudioDevice(s.device);
    s.held = true;
}

bool AudioOutput::held() {
    return state().held;
}

bool AudioOutput::isOpen() {
    return state().open;
}

bool AudioOutput::canOpen() {
    return !state().failed;
}

QString AudioOutput::driverName() {
    return state().driver;
}

bool AudioOutput::midiAvailable() {
    return musicCanBeRendered();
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
    if (channel < 0 || channel >= MaxChannels)
        return;
    if (s.open)
        mixer::halt(channel);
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
