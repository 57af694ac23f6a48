#pragma once

#include "sound/audiooutput.h"
#include "sound/mmcontrol.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace pelgor {

class MusicStream;
namespace mixer {
class Sound;
} // namespace mixer

// A player on the program's mixer (mixer.h). "WaveAudio" players load a WAV file and play it on a
// mixer channel of their own, so effects and the splash sound can overlap;
// a "Sequencer" player plays a MIDI file as the mixer's music: the tune as
// pelgor-music rendered it with the General MIDI soundfont, streamed from the
// user's cache (musiccache.h). The first Open of a tune with a soundfont starts
// that render and returns; the player waits for it as for the output. The
// mixer has only one music stream: a Sequencer Play ends the music of any
// other Sequencer player, silently.
//
// A Play that runs to its natural end and asked for a report raises Done(1)
// through the event loop. Stop, Close, Open and a new Play end the current
// playback without a report. A file that cannot be opened leaves the player
// with nothing open: Play then does nothing. Destroying a player closes it.
//
// The rendered music holds the last voices dying away, up to seconds of near
// silence after the last note. The music counts as finished once the output
// has mixed the tune's length, which the renderer wrote into the file; the
// tail rings on until the next command.
//
// Notify and From hold for the next Play only: after each Play the player asks
// for a report again and starts at the beginning. From is in milliseconds; the
// music always starts at the beginning.
//
// A cue's file is read and decoded once for the output (its cache of cues,
// audiooutput.h): an Open of a file decoded before touches no file.
//
// Players live on the GUI thread. An Open while the output is not yet open
// starts its opening in the background and returns; the file is loaded, and a
// Play given meanwhile starts, once the output is there. Until then the player
// counts as open but nothing plays.
class SdlMMControl final : public MMControl, private AudioOutput::User {
    Q_OBJECT
  public:
    explicit SdlMMControl(AudioOutput& output, QObject* parent = nullptr);
    ~SdlMMControl() override;

    void setDeviceType(const QString& deviceType) override;
    void setFileName(const QString& fileName) override;
    void setNotify(bool notify) override;
    void setFrom(int position) override;
    void setCommand(const QString& command) override;

    QString fileName() const { return fileName_; }
    // Whether the next Play asks for a report.
    bool notify() const { return notify_; }
    // Where the next Play starts, in milliseconds.
    int from() const { return from_; }
    // Whether a file is loaded.
    bool isOpen() const;
    // Whether this player's sound is being mixed right now.
    bool isPlaying() const;

  private:
    void open();
    void load();
    void close();
    void play();
    void startPlayback();
    void stop();
    void freeMedia();
    void prepareMusic();
    void renderAgain();
    bool loadRendered();
    void musicRendered(quint64 request, bool rendered);
    void releaseAudio() override;
    void audioOpened() override;
    void playEnded(quint64 play) override;

    AudioOutput& output_;
    QString deviceType_;
    QString fileName_;
    bool notify_ = true;
    int from_ = 0;

    std::shared_ptr<const mixer::Sound> sound_;
    std::unique_ptr<MusicStream> music_;
    QString musicFile_;    // the rendered tune music_ streams from
    QByteArray musicMidi_; // the tune it is rendered from
    int channel_ = -1;
    // This player's last play on the mixer, and the play whose natural end
    // raises Done(1) (0 when none does).
    quint64 play_ = 0;
    quint64 reportFor_ = 0;
    // An Open waits for the output to open, or for the music's render.
    bool waitingForOutput_ = false;
    bool waitingForMusic_ = false;
    quint64 musicRequest_ = 0;
    // A Play waits for what it plays, from this position (ms).
    bool pendingPlay_ = false;
    int pendingFrom_ = 0;
};

} // namespace pelgor
