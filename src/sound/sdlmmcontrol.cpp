#include "sound/sdlmmcontrol.h"

#include "base/safefile.h"
#include "sound/mididuration.h"
#include "sound/mixer.h"
#include "sound/musiccache.h"
#include "sound/soundfiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMetaObject>

#include <array>
#include <atomic>
#include <optional>
#include <utility>

namespace pelgor {

namespace {

// How playback ends reach the players.
//
// The mixer calls its "finished" callbacks on the audio thread for a natural
// end, and none for a halt. Every Play gets a number of its own; before a channel (or the music)
// starts, the number of the play that wants a report is published below, and it is cleared before
// any halt. The callbacks only read it and post it to the GUI thread, where the player still
// running that very play raises Done. A report that crosses a Stop, Close,
// Open or new Play finds no player running its play and is dropped.
std::array<std::atomic<quint64>, AudioOutput::MaxChannels> channelReports{};
std::atomic<quint64> musicReport{0};
// The music's own end: the bytes of output that hold the MIDI file up to its
// last event (0: unknown, rely on SDL's hook), and the bytes mixed since the
// music started.
std::atomic<qint64> musicEndBytes{0};
std::atomic<qint64> musicBytesMixed{0};

// The players' bookkeeping, only touched on the GUI thread.
quint64 lastPlay = 0;
QList<SdlMMControl*> livePlayers;
// The player whose music the mixer plays (or last played), if any.
SdlMMControl* musicOwner = nullptr;

// The largest sound files a player loads; anything larger is not one of the
// program's sounds and stays silent, as does anything but a regular file.
constexpr qint64 MaxWaveBytes = 64 * 1024 * 1024;
constexpr qint64 MaxMidiBytes = 4 * 1024 * 1024;

// The cues and the music are mixed at the levels of their files. The cue files
// peak at -3 dBFS. The music is rendered far below that (pelgor-music runs
// FluidSynth at a gain of 24/128, where 1.0 would clip by itself): a cue over
// the music stands out clearly and the sum still keeps clear of full scale.

bool isDevice(const QString& deviceType, QLatin1StringView name) {
    return deviceType.compare(name, Qt::CaseInsensitive) == 0;
}

// The device that opens a file: the one set, or, when none is, the one the
// file's kind calls for, so that a player that was never given a device type
// still plays what it is told to open.
QString deviceFor(const QString& deviceType, const QString& fileName) {
    if (!deviceType.isEmpty())
        return deviceType;
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0)
        return sounds::WaveAudio;
    for (const char* midi : {"mid", "midi", "rmi"}) {
        if (suffix.compare(QLatin1String(midi), Qt::CaseInsensitive) == 0)
            return sounds::Sequencer;
    }
    return {};
}

// How many bytes of the mixer's format `ms` milliseconds of sound take.
qint64 outputBytes(qint64 ms) {
    return ms * mixer::Frequency / 1000 * mixer::FrameBytes;
}

} // namespace

SdlMMControl::SdlMMControl(QObject* parent) : MMControl(parent) {
    livePlayers.append(this);
    AudioOutput::attach(this);
}

SdlMMControl::~SdlMMControl() {
    close();
    AudioOutput::detach(this);
    livePlayers.removeAll(this);
    if (musicOwner == this)
        musicOwner = nullptr;
    AudioOutput::releaseChannel(channel_);
}

void SdlMMControl::setDeviceType(const QString& deviceType) {
    deviceType_ = deviceType;
}

void SdlMMControl::setFileName(const QString& fileName) {
    fileName_ = fileName;
}

void SdlMMControl::setNotify(bool notify) {
    notify_ = notify;
}

void SdlMMControl::setFrom(int position) {
    from_ = position;
}

void SdlMMControl::setCommand(const QString& command) {
    if (command.compare(u"Open", Qt::CaseInsensitive) == 0)
        open();
    else if (command.compare(u"Close", Qt::CaseInsensitive) == 0)
        close();
    else if (command.compare(u"Play", Qt::CaseInsensitive) == 0)
        play();
    else if (command.compare(u"Stop", Qt::CaseInsensitive) == 0)
        stop();
}

bool SdlMMControl::isOpen() const {
    return sound_ != nullptr || music_ != nullptr || waitingForOutput_ || waitingForMusic_;
}

bool SdlMMControl::isPlaying() const {
    if (!AudioOutput::isOpen())
        return false;
    if (sound_ != nullptr)
        return mixer::playing(channel_);
    return music_ != nullptr && musicOwner == this && mixer::streamPlaying();
}

void SdlMMControl::open() {
    close();
    const bool outputOpen = AudioOutput::isOpen();
    // The music's render needs no output: it starts at once if it must, before
    // the output's opening, whose loading of libraries would hold up the
    // start of the render's thread.
    const bool music = isDevice(deviceFor(deviceType_, fileName_), sounds::Sequencer);
    if (music && (outputOpen || AudioOutput::canOpen()))
        prepareMusic();
    if (!outputOpen) {
        // The output opens on a thread of its own; the file is loaded once it
        // is open (audioOpened).
        AudioOutput::openInBackground();
        waitingForOutput_ = AudioOutput::opening();
        if (!waitingForOutput_)
            return;
    }
    if (outputOpen)
        load();
}

void SdlMMControl::audioOpened() {
    if (!std::exchange(waitingForOutput_, false))
        return;
    load();
    if (pendingPlay_ && !waitingForMusic_)
        startPlayback();
}

void SdlMMControl::prepareMusic() {
    // The file is read here, bounded and only when it is a regular file, so
    // that a FIFO or a device in its place cannot stall the event loop.
    std::optional<QByteArray> bytes = readRegularFile(fileName_, MaxMidiBytes);
    if (!bytes)
        return;
    const int lengthMs = midiDurationMs(*bytes);
    const QString name = musicCacheName(*bytes, musicSoundFont());
    if (lengthMs < 0 || name.isEmpty())
        return;
    musicMidi_ = std::move(*bytes);
    musicLengthMs_ = lengthMs;
    musicFile_ = musicCacheFolder() + u'/' + name;
    if (!QFileInfo::exists(musicFile_))
        renderAgain();
}

void SdlMMControl::renderAgain() {
    // The renderer makes the file while the player waits; a Play given
    // meanwhile starts once it is there.
    waitingForMusic_ = true;
    const quint64 request = ++musicRequest_;
    renderMusic(musicMidi_, musicSoundFont(), musicFile_, this,
                [this, request](bool rendered) { musicRendered(request, rendered); });
}

void SdlMMControl::load() {
    // Set again at every load: the output may have been closed and reopened.
    mixer::setChannelFinished(&SdlMMControl::onChannelFinished);
    mixer::setStreamFinished(&SdlMMControl::onMusicFinished);
    mixer::setStreamMixed(&SdlMMControl::onMusicMixed);

    const QString device = deviceFor(deviceType_, fileName_);
    if (isDevice(device, sounds::WaveAudio)) {
        // Read bounded and only from a regular file, as the music, straight
        // into the sound the mixer plays from memory.
        if (channel_ < 0)
            channel_ = AudioOutput::acquireChannel();
        const RegularFile file(fileName_, MaxWaveBytes);
        if (channel_ >= 0 && file.isOpen())
            sound_ = mixer::loadWavFile(file.fd(), file.size(), MaxWaveBytes);
    } else if (isDevice(device, sounds::Sequencer) && !musicFile_.isEmpty() && !waitingForMusic_ &&
               !loadRendered()) {
        // Gone or damaged since: rendered again.
        renderAgain();
    }
}

bool SdlMMControl::loadRendered() {
    // Streamed as it plays; only a regular file is opened, so that a FIFO in
    // its place cannot stall the event loop.
    if (!QFileInfo(musicFile_).isFile())
        return false;
    music_ = mixer::openStream(musicFile_);
    // A file cut short or damaged is removed, to be rendered again.
    if (music_ != nullptr && mixer::streamSeconds(music_) * 1000 < musicLengthMs_ - 100) {
        mixer::freeStream(music_);
        music_ = nullptr;
    }
    if (music_ == nullptr) {
        QFile::remove(musicFile_);
        return false;
    }
    return true;
}

void SdlMMControl::musicRendered(quint64 request, bool rendered) {
    // A render for an Open that a later command has replaced.
    if (!waitingForMusic_ || request != musicRequest_)
        return;
    waitingForMusic_ = false;
    // Still waiting for the output: the music is loaded with it.
    if (rendered && waitingForOutput_)
        return;
    if (rendered && AudioOutput::isOpen() && loadRendered()) {
        if (pendingPlay_)
            startPlayback();
        return;
    }
    // Nothing to play: a Play given meanwhile ends without a report.
    musicFile_.clear();
    pendingPlay_ = false;
    reportFor_ = 0;
}

void SdlMMControl::close() {
    stop();
    waitingForOutput_ = false;
    waitingForMusic_ = false;
    freeMedia();
}

void SdlMMControl::releaseAudio() {
    close();
}

void SdlMMControl::freeMedia() {
    mixer::freeSound(sound_);
    mixer::freeStream(music_);
    sound_ = nullptr;
    music_ = nullptr;
    musicFile_.clear();
    musicMidi_.clear();
    musicLengthMs_ = -1;
}

void SdlMMControl::play() {
    const bool wantsReport = std::exchange(notify_, true);
    const int from = std::exchange(from_, 0);
    if (!isOpen())
        return;

    stop();
    const quint64 play = ++lastPlay;
    reportFor_ = wantsReport ? play : 0;
    pendingFrom_ = from;
    pendingPlay_ = true;
    // Still waiting for the output or the music: the sound starts once it is there.
    if (waitingForOutput_ || waitingForMusic_)
        return;
    startPlayback();
}

void SdlMMControl::startPlayback() {
    pendingPlay_ = false;
    const quint64 report = reportFor_;
    const int from = pendingFrom_;

    if (sound_ != nullptr) {
        channelReports[static_cast<std::size_t>(channel_)] = report;
        AudioOutput::wake();
        if (!mixer::play(channel_, sound_, outputBytes(qMax(from, 0)))) {
            channelReports[static_cast<std::size_t>(channel_)] = 0;
            reportFor_ = 0;
            AudioOutput::holdIfIdle();
        }
        return;
    }
    if (music_ == nullptr) {
        reportFor_ = 0;
        AudioOutput::holdIfIdle();
        return;
    }

    // The mixer has one music stream: whoever played it before is cut off.
    if (musicOwner != nullptr && musicOwner != this)
        musicOwner->stop();
    musicOwner = this;
    musicEndBytes = 0;
    musicBytesMixed = 0;
    musicReport = report;
    AudioOutput::wake();
    if (!mixer::playStream(music_)) {
        musicReport = 0;
        reportFor_ = 0;
        musicOwner = nullptr;
        AudioOutput::holdIfIdle();
        return;
    }
    // Armed after the start: counting begins at the latest one buffer late,
    // never early.
    if (musicLengthMs_ > 0)
        musicEndBytes = outputBytes(musicLengthMs_);
}

void SdlMMControl::stop() {
    reportFor_ = 0;
    pendingPlay_ = false;
    if (!AudioOutput::isOpen())
        return;
    if (channel_ >= 0) {
        channelReports[static_cast<std::size_t>(channel_)] = 0;
        mixer::halt(channel_);
    }
    if (musicOwner == this) {
        musicReport = 0;
        musicEndBytes = 0;
        mixer::haltStream();
        musicOwner = nullptr;
    }
    AudioOutput::holdIfIdle();
}

void SdlMMControl::onChannelFinished(int channel) {
    // Audio thread: read the published play and pass it on.
    if (channel < 0 || channel >= AudioOutput::MaxChannels)
        return;
    postReport(channelReports[static_cast<std::size_t>(channel)].load());
}

void SdlMMControl::onMusicFinished() {
    postReport(musicReport.load());
}

void SdlMMControl::onMusicMixed(int bytes) {
    // Audio thread, after each mixed buffer: has the music reached its end?
    const qint64 end = musicEndBytes.load();
    if (end == 0)
        return;
    const qint64 before = musicBytesMixed.fetch_add(bytes);
    if (before < end && before + bytes >= end)
        postReport(musicReport.load());
}

void SdlMMControl::postReport(quint64 play) {
    // Also without a report: a sound has ended, so the output may now be idle.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [play] { deliverReport(play); }, Qt::QueuedConnection);
}

void SdlMMControl::deliverReport(quint64 play) {
    for (SdlMMControl* player : std::as_const(livePlayers)) {
        if (play == 0 || player->reportFor_ != play)
            continue;
        player->reportFor_ = 0;
        // The handler may issue commands or delete the player: touch nothing after.
        emit player->Done(1);
        break;
    }
    // After the report, whose handler may play again: is the output idle now?
    AudioOutput::holdIfIdle();
}

} // namespace pelgor
