#include "sound/sdlmmcontrol.h"

#include "base/safefile.h"
#include "sound/mixer.h"
#include "sound/musiccache.h"
#include "sound/musicstream.h"
#include "sound/renderer/musicformat.h"
#include "sound/soundcache.h"
#include "sound/soundfiles.h"

#include <QFile>
#include <QFileInfo>

#include <optional>
#include <utility>

namespace pelgor {

namespace {

// The cues and the music are mixed at the levels of their files: the cue
// files peak at -3 dBFS, and the renderer sets the music's loudness well
// below them, so that a cue over the music stands out clearly.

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

// How many frames of the mixer's format `ms` milliseconds of sound take.
qint64 outputFrames(qint64 ms) {
    return ms * mixer::Frequency / 1000;
}

} // namespace

SdlMMControl::SdlMMControl(AudioOutput& output, QObject* parent)
    : MMControl(parent), output_(output) {
    output_.attach(this);
}

SdlMMControl::~SdlMMControl() {
    close();
    output_.detach(this);
    output_.releaseChannel(channel_);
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
    if (!output_.isOpen())
        return false;
    if (sound_ != nullptr)
        return output_.mixer().playing(channel_);
    return music_ != nullptr && play_ != 0 && output_.mixer().musicPlay() == play_;
}

void SdlMMControl::open() {
    close();
    const bool outputOpen = output_.isOpen();
    // The music's render needs no output: it starts at once if it must, before
    // the output's opening, whose loading of libraries would hold up the
    // start of the render's thread.
    const bool music = isDevice(deviceFor(deviceType_, fileName_), sounds::Sequencer);
    if (music && (outputOpen || output_.canOpen()))
        prepareMusic();
    if (!outputOpen) {
        // The output opens on a thread of its own; the file is loaded once it
        // is open (audioOpened).
        output_.openInBackground();
        waitingForOutput_ = output_.opening();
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
    std::optional<QByteArray> bytes = readRegularFile(fileName_, music::MaxMidiBytes);
    if (!bytes || bytes->isEmpty())
        return;
    const QString name = musicCacheName(*bytes, musicSoundFont());
    if (name.isEmpty())
        return;
    musicMidi_ = std::move(*bytes);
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
    const QString device = deviceFor(deviceType_, fileName_);
    if (isDevice(device, sounds::WaveAudio)) {
        // Decoded whole into memory, once for the output, where the mixer
        // plays it from.
        if (channel_ < 0)
            channel_ = output_.acquireChannel(this);
        if (channel_ >= 0)
            sound_ = output_.cue(fileName_);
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
    music_ = MusicStream::open(musicFile_);
    // A file cut short or damaged is removed, to be rendered again.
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
    if (rendered && output_.isOpen() && loadRendered()) {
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
    // The mixer may read them until it has taken the requests that stop them.
    if (output_.isOpen()) {
        mixer::Mixer& mixer = output_.mixer();
        if (channel_ >= 0)
            mixer.halt(channel_);
        mixer.forget(music_.get());
        mixer.retire(std::move(sound_));
        mixer.retire(std::shared_ptr<const MusicStream>(std::move(music_)));
    }
    sound_.reset();
    music_.reset();
    musicFile_.clear();
    musicMidi_.clear();
}

void SdlMMControl::play() {
    const bool wantsReport = std::exchange(notify_, true);
    const int from = std::exchange(from_, 0);
    if (!isOpen())
        return;

    stop();
    play_ = output_.nextPlay();
    reportFor_ = wantsReport ? play_ : 0;
    pendingFrom_ = from;
    pendingPlay_ = true;
    // Still waiting for the output or the music: the sound starts once it is there.
    if (waitingForOutput_ || waitingForMusic_)
        return;
    startPlayback();
}

void SdlMMControl::startPlayback() {
    pendingPlay_ = false;
    mixer::Mixer& mixer = output_.mixer();
    if (sound_ != nullptr) {
        output_.use();
        mixer.play(channel_, sound_.get(), outputFrames(qMax(pendingFrom_, 0)), play_);
        return;
    }
    if (music_ == nullptr) {
        reportFor_ = 0;
        return;
    }
    // The mixer has one music stream: whoever played it before is cut off,
    // and its play never ends.
    output_.use();
    output_.claimMusic(this);
    mixer.playMusic(music_.get(), play_);
}

void SdlMMControl::stop() {
    reportFor_ = 0;
    pendingPlay_ = false;
    if (!output_.isOpen())
        return;
    mixer::Mixer& mixer = output_.mixer();
    if (channel_ >= 0)
        mixer.halt(channel_);
    if (play_ != 0 && mixer.musicPlay() == play_)
        mixer.haltMusic();
    output_.settle();
}

void SdlMMControl::playEnded(quint64 play) {
    // An earlier play's end, which came after it was replaced.
    if (play != play_)
        return;
    if (std::exchange(reportFor_, 0) == play)
        emit Done(1); // the handler may issue commands or delete the player: touch nothing after
}

} // namespace pelgor
