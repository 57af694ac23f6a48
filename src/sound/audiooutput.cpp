#include "sound/audiooutput.h"

#include "sound/mixer.h"
#include "sound/soundcache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <thread>
#include <utility>

namespace pelgor {

struct AudioOutput::State {
    State(std::unique_ptr<Devices> d, const Timings& t) : devices(std::move(d)), timings(t) {}

    std::unique_ptr<Devices> devices;
    const Timings timings;
    bool open = false;
    bool failed = false;
    std::unique_ptr<mixer::Mixer> mixer;
    quint64 lastPlay = 0;

    // The device the mixer plays on; 0 while closed for idleness or lost.
    quint32 device = 0;
    QByteArray driver;
    int openings = 0;
    // The opening on a thread of its own, while it runs or until its result
    // has been taken over. `reopening`: of a device closed since the output
    // opened.
    std::thread opener;
    bool opening = false;
    bool reopening = false;
    Devices::Opened openerResult;
    QList<std::pair<QString, DecodedCue>> openerCues;

    // The cues decoded, and those to decode on the opening thread.
    SoundCache cues;
    QStringList ahead;

    // The players' thread hears of the ends of plays, closes an idle device
    // and checks a playing one; queued calls come to `context`, and go with it.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    QSocketNotifier* ends = nullptr;
    QTimer* idleClose = nullptr;
    QTimer* check = nullptr;
    quint64 buffersAtCheck = 0;
    int stalledChecks = 0;

    std::array<User*, mixer::Channels> channelOwners{};
    std::array<bool, mixer::Channels> taken{};
    User* musicOwner = nullptr;
    QList<User*> users;
    bool toldSilent = false;
    // Whether the device is the silent one the drivers fell back to, and
    // since when the last device was lost (invalid: none was).
    bool silentFallback = false;
    QElapsedTimer sinceLost;
    QElapsedTimer sinceOpened;

    mixer::Mixer& madeMixer() {
        if (!mixer)
            mixer = std::make_unique<mixer::Mixer>();
        return *mixer;
    }

    // Waits for an opening in the background and takes over its result;
    // whether there was one, and whether it was the output's first.
    struct Joined {
        bool any = false;
        bool first = false;
    };
    Joined joinOpener(AudioOutput& output);
    void startOpening(AudioOutput& output, bool reopening, bool again);
    void finishOpening(AudioOutput& output, const Devices::Opened& opened,
                       QList<std::pair<QString, DecodedCue>> decoded);
    void startChecking(AudioOutput& output);
    void checkDevice(AudioOutput& output);
    void closeDevice();
    void deliverEnds(AudioOutput& output);
    void tellOpened();
};

int AudioOutput::bufferFramesFor(const char* driver) {
    const QByteArray name(driver);
    return name == "dummy" || name == "disk" ? PacedBufferFrames : BufferFrames;
}

namespace {

// A timer's interval of 0 or less would spin the event loop.
AudioOutput::Timings sane(AudioOutput::Timings t) {
    t.idleCloseMs = std::max(t.idleCloseMs, 1);
    t.checkMs = std::max(t.checkMs, 1);
    t.stallMs = std::max(t.stallMs, t.checkMs);
    t.retryEveryMs = std::max(t.retryEveryMs, 0);
    t.retryAfterLossMs = std::max(t.retryAfterLossMs, 0);
    return t;
}

} // namespace

AudioOutput::AudioOutput(std::unique_ptr<Devices> devices)
    : AudioOutput(std::move(devices), Timings{}) {}

AudioOutput::AudioOutput(std::unique_ptr<Devices> devices, Timings timings)
    : s_(std::make_unique<State>(std::move(devices), sane(timings))) {}

AudioOutput::~AudioOutput() {
    close();
}

// The opening thread: the device, then the cues named ahead and those whose
// file has changed since they were decoded.
void AudioOutput::State::startOpening(AudioOutput& output, bool reopeningDevice, bool again) {
    if (opening)
        return;
    opening = true;
    reopening = reopeningDevice;
    // From here the mixer may be called by an audio thread.
    madeMixer().setRunning(true);
    opener = std::thread([this, &output, again, files = cues.files(), ahead = ahead] {
        openerResult = devices->open(*mixer, again);
        openerCues = openerResult.loaded ? decodeChangedAndNew(files, ahead)
                                         : QList<std::pair<QString, DecodedCue>>{};
        // The players' thread takes over the result from its event loop.
        QMetaObject::invokeMethod(
            context.get(),
            [this, &output] {
                if (const Joined joined = joinOpener(output); joined.any && joined.first)
                    tellOpened();
            },
            Qt::QueuedConnection);
    });
}

AudioOutput::State::Joined AudioOutput::State::joinOpener(AudioOutput& output) {
    if (!opening)
        return {};
    opener.join();
    opening = false;
    const bool first = !reopening;
    finishOpening(output, openerResult, std::exchange(openerCues, {}));
    return {true, first};
}

// Takes over an opening's result on the players' thread.
void AudioOutput::State::finishOpening(AudioOutput& output, const Devices::Opened& opened,
                                       QList<std::pair<QString, DecodedCue>> decoded) {
    if (opened.device == 0) {
        mixer->setRunning(false);
        if (!opened.heldBack.isEmpty()) {
            std::fwrite(opened.heldBack.constData(), 1, std::size_t(opened.heldBack.size()),
                        stderr);
            std::fflush(stderr);
        }
    }
    if (!opened.silentBecause.isEmpty() && !std::exchange(toldSilent, true)) {
        std::fprintf(stderr,
                     "pelgor: no sound device could be opened, playing without sound (%s)\n",
                     opened.silentBecause.constData());
        std::fflush(stderr);
    }
    // What the players hold of a cue decoded before stays theirs until their
    // next Open; the cache lets go of it through the mixer.
    for (auto& [path, cue] : decoded)
        mixer->retire(cues.put(path, std::move(cue)));
    if (!open) {
        if (opened.device == 0) {
            failed = true;
            return;
        }
        open = true;
    }
    device = opened.device;
    driver = opened.driver;
    if (device != 0)
        ++openings;
    silentFallback = !opened.silentBecause.isEmpty();
    sinceOpened.start();
    if (device != 0)
        startChecking(output);
    output.settle();
}

// Tells the users that the output has opened: what they wait for is decoded
// by now, so all of them at once.
void AudioOutput::State::tellOpened() {
    for (User* user : QList<User*>(users)) {
        // A user's handler may delete users.
        if (open && users.contains(user))
            user->audioOpened();
    }
}

// Hands the ends of plays to the users whose plays they were.
void AudioOutput::State::deliverEnds(AudioOutput& output) {
    if (!mixer)
        return;
    mixer->takeEnds([this](int source, quint64 play) {
        User* owner =
            source == mixer::MusicSource ? musicOwner : channelOwners[std::size_t(source)];
        // The handler may play again, or delete users.
        if (owner != nullptr && users.contains(owner))
            owner->playEnded(play);
    });
    output.settle();
}

void AudioOutput::State::closeDevice() {
    if (check)
        check->stop();
    if (idleClose)
        idleClose->stop();
    if (device != 0)
        devices->close(device);
    device = 0;
    // No audio thread mixes any more (an opening under way has its own).
    if (mixer && !opening)
        mixer->setRunning(false);
}

// While the device is open: is it still playing? A device that a driver has
// given up (its server gone) or that has stopped asking for buffers is
// closed, and opened again with the drivers tried afresh.
void AudioOutput::State::checkDevice(AudioOutput& output) {
    if (device == 0)
        return;
    const quint64 buffers = mixer->buffersMixed();
    if (buffers != std::exchange(buffersAtCheck, buffers))
        stalledChecks = 0;
    else
        ++stalledChecks;
    const bool stalled = stalledChecks * timings.checkMs >= timings.stallMs;
    // Fallen back to silence just after a device was lost: its server may be
    // back by now.
    const bool serverMayBeBack = silentFallback && sinceLost.isValid() &&
                                 sinceLost.elapsed() < timings.retryAfterLossMs &&
                                 sinceOpened.elapsed() >= timings.retryEveryMs;
    if (devices->playing(device) && !stalled && !serverMayBeBack)
        return;
    if (!serverMayBeBack)
        sinceLost.start();
    closeDevice();
    devices->reset();
    startOpening(output, true, false);
}

void AudioOutput::State::startChecking(AudioOutput& output) {
    if (QCoreApplication::instance() == nullptr)
        return;
    if (ends == nullptr && mixer->wakeDescriptor() >= 0) {
        ends = new QSocketNotifier(mixer->wakeDescriptor(), QSocketNotifier::Read, context.get());
        QObject::connect(ends, &QSocketNotifier::activated, context.get(),
                         [this, &output] { deliverEnds(output); });
    }
    if (idleClose == nullptr) {
        idleClose = new QTimer(context.get());
        idleClose->setSingleShot(true);
        idleClose->setInterval(timings.idleCloseMs);
        QObject::connect(idleClose, &QTimer::timeout, context.get(), [this] {
            if (mixer->idle())
                closeDevice();
        });
        check = new QTimer(context.get());
        check->setInterval(timings.checkMs);
        QObject::connect(check, &QTimer::timeout, context.get(),
                         [this, &output] { checkDevice(output); });
    }
    buffersAtCheck = mixer->buffersMixed();
    stalledChecks = 0;
    check->start();
}

bool AudioOutput::open() {
    auto& s = *s_;
    if (const State::Joined joined = s.joinOpener(*this); joined.any && joined.first) {
        // Nobody heard of it yet: the background opening's report comes later
        // and finds nothing left to do.
        s.tellOpened();
    }
    if (s.open)
        return true;
    if (s.failed)
        return false;
    s.madeMixer().setRunning(true);
    const Devices::Opened opened = s.devices->open(*s.mixer, false);
    s.finishOpening(*this, opened,
                    opened.loaded ? decodeChangedAndNew(s.cues.files(), s.ahead)
                                  : QList<std::pair<QString, DecodedCue>>{});
    return s.open;
}

void AudioOutput::openInBackground() {
    auto& s = *s_;
    if (s.open || s.failed || s.opening)
        return;
    s.startOpening(*this, false, false);
}

bool AudioOutput::opening() const {
    return s_->opening && !s_->reopening;
}

void AudioOutput::close() {
    auto& s = *s_;
    s.joinOpener(*this);
    // A user may detach itself while releasing.
    for (User* user : QList<User*>(s.users))
        user->releaseAudio();
    s.closeDevice();
    delete std::exchange(s.ends, nullptr);
    delete std::exchange(s.idleClose, nullptr);
    delete std::exchange(s.check, nullptr);
    if (s.open)
        s.devices->reset();
    if (s.mixer) {
        s.mixer->halt(-1);
        s.mixer->haltMusic();
        s.mixer->setRunning(false);
    }
    // Read again at the next opening, as they are then.
    s.cues.clear();
    s.open = false;
    s.failed = false;
}

bool AudioOutput::isOpen() const {
    return s_->open;
}

bool AudioOutput::canOpen() const {
    return !s_->failed;
}

void AudioOutput::decodeAhead(const QStringList& paths) {
    for (const QString& path : paths) {
        if (!s_->ahead.contains(path))
            s_->ahead.append(path);
    }
}

std::shared_ptr<const mixer::Sound> AudioOutput::cue(const QString& path) {
    auto& s = *s_;
    if (!s.open)
        return nullptr;
    if (!s.cues.holds(path))
        s.mixer->retire(s.cues.put(path, decodeCue(path)));
    return s.cues.sound(path);
}

mixer::Mixer& AudioOutput::mixer() {
    return *s_->mixer;
}

quint64 AudioOutput::nextPlay() {
    return ++s_->lastPlay;
}

void AudioOutput::use() {
    auto& s = *s_;
    if (!s.open)
        return;
    if (s.idleClose)
        s.idleClose->stop();
    if (s.device == 0 && !s.opening)
        s.startOpening(*this, true, true);
}

void AudioOutput::settle() {
    auto& s = *s_;
    if (s.open && s.device != 0 && s.idleClose != nullptr && s.mixer->idle())
        s.idleClose->start();
}

int AudioOutput::acquireChannel(User* owner) {
    auto& s = *s_;
    const auto free = std::find(s.taken.begin(), s.taken.end(), false);
    if (free == s.taken.end())
        return -1;
    *free = true;
    const auto channel = std::size_t(free - s.taken.begin());
    s.channelOwners[channel] = owner;
    return int(channel);
}

void AudioOutput::releaseChannel(int channel) {
    auto& s = *s_;
    if (channel < 0 || channel >= mixer::Channels)
        return;
    if (s.mixer)
        s.mixer->halt(channel);
    s.taken[std::size_t(channel)] = false;
    s.channelOwners[std::size_t(channel)] = nullptr;
}

void AudioOutput::claimMusic(User* owner) {
    s_->musicOwner = owner;
}

void AudioOutput::attach(User* user) {
    if (!s_->users.contains(user))
        s_->users.append(user);
}

void AudioOutput::detach(User* user) {
    auto& s = *s_;
    s.users.removeAll(user);
    if (s.musicOwner == user)
        s.musicOwner = nullptr;
    for (User*& owner : s.channelOwners) {
        if (owner == user)
            owner = nullptr;
    }
}

int AudioOutput::deviceOpenings() const {
    return s_->openings;
}

QByteArray AudioOutput::driver() const {
    return s_->driver;
}

const AudioOutput::Timings& AudioOutput::timings() const {
    return s_->timings;
}

} // namespace pelgor
