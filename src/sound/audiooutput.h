#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace pelgor {

namespace mixer {
class Mixer;
class Sound;
} // namespace mixer

// The audio output of the program, shared by every player: the mixer, the
// device it plays on, and the cues decoded for it. It owns all of the sound's
// state that is not a player's own. `Game` owns the game's one output; one
// output at a time is open in a process (SDL's audio is the process's).
//
// Opening loads SDL2 and libvorbisfile and opens the system's default device
// at 44100 Hz, 16-bit stereo. The program starts it early
// (`openInBackground()`, while the splash shows): the device is opened on a
// thread of its own, since a sound server or a driver may take far longer
// than a window may wait, and the cues named ahead (`decodeAhead`) are
// decoded there too; the players' commands that come before it is open wait
// for it, without holding up their caller. `open()` opens it at once, on the
// calling thread (tests, benchmarks). An SDL_AUDIODRIVER from the environment
// is honoured; otherwise SDL's real drivers are tried in SDL's order, never
// "disk" (which writes a file into the current folder), and SDL's silent
// "dummy" driver is the last resort: it plays in real time, so completions
// come as with a sound card. What the drivers' libraries say while they are
// tried is held back, through their own hooks (ALSA's error handler, SDL's
// log), and shown only when no output opened at all; without sound the
// program says so once, on the standard error, with what each driver
// answered. Sound mixers list the program and its stream as "Pelgor with
// Lumo!".
//
// The device is held only while something plays. A few seconds after the
// last sound has ended it is closed, so that the sound server can let its
// sink sleep, and the game's audio thread is gone; the next play opens it
// again in the background, from where the mixer left off. A device that stops
// playing (its sound server ended or restarted, its card gone) is noticed
// while it is open, closed, and opened again, with the drivers tried afresh;
// where that finds only the silent driver, the real ones are tried again every
// few seconds for a while, as a restarting server comes back.
//
// Everything here, except the device's opening, runs on the players' thread
// (the GUI thread), which hears of the ends of plays from its event loop (the
// mixer's eventfd) and hands each to the player whose play it was.
class AudioOutput {
  public:
    // A player: holds mixer resources (a cue, the music) and hears of the
    // ends of its plays.
    class User {
      public:
        // Let go of every mixer resource: the output closes.
        virtual void releaseAudio() = 0;
        // The output has opened after the user asked for it in vain (it was
        // still opening).
        virtual void audioOpened() = 0;
        // A play on this user's channel, or of the music this user started,
        // has ended.
        virtual void playEnded(quint64 play) = 0;

      protected:
        ~User() = default;
    };

    // How the output reaches a device; SDL's drivers in the program
    // (`sdlDevices()`), a device of their own in tests.
    class Devices {
      public:
        struct Opened {
            bool loaded = false;      // SDL2 and libvorbisfile are there
            quint32 device = 0;       // 0 when none opened
            QByteArray driver;        // the driver it opened on
            QByteArray silentBecause; // on the silent driver unasked: what each real one said
            QByteArray heldBack;      // what the drivers' libraries said while tried
        };
        virtual ~Devices() = default;
        // The opening thread: opens a device whose audio thread mixes
        // `mixer`, and starts it. With `again`, first on the driver used
        // before, unless that is the silent fallback.
        virtual Opened open(mixer::Mixer& mixer, bool again) = 0;
        // Whether the device still plays, as its driver says.
        virtual bool playing(quint32 device) = 0;
        // Closes the device: once this returns, `mixer` is not called.
        virtual void close(quint32 device) = 0;
        // Lets go of the driver, so that the next opening tries them afresh.
        virtual void reset() = 0;
    };
    static std::unique_ptr<Devices> sdlDevices();

    // The mixing buffer asked of the device: 512 frames, 11.6 ms. A cue started
    // while the device is open waits behind what the server already holds of
    // the last buffers; at this size it is heard within a frame of a new
    // stream's. Smaller buffers starve on a busy machine: 256 frames lost
    // parts of cues after a sound server's restart. The device closes when
    // idle, so the server mixes at this period only while the game plays.
    static constexpr int BufferFrames = 512;
    // SDL's silent and file drivers pace themselves by sleeping a buffer's
    // length in whole milliseconds: 441 frames is exactly 10 ms, so their
    // clock keeps time with the cues' lengths.
    static constexpr int PacedBufferFrames = 441;
    // The buffer asked of a device of SDL's driver `driver`.
    static int bufferFramesFor(const char* driver);
    // How long the output waits on its device. The program's output uses the
    // defaults; tests make theirs with shorter ones, to see the same care in
    // less time.
    struct Timings {
        // How long the device stays open after the last sound has ended.
        int idleCloseMs = 3000;
        // How often the device is checked while it is open, and how long it
        // may go without asking for a buffer before it counts as stopped. A
        // new stream of PulseAudio's may wait two seconds for its sink before
        // it asks for its second buffer.
        int checkMs = 500;
        int stallMs = 4000;
        // How often, and for how long after a device was lost, a device on
        // the silent fallback gives way to another try of the real drivers.
        int retryEveryMs = 2000;
        int retryAfterLossMs = 30000;

        friend constexpr bool operator==(const Timings&, const Timings&) = default;
    };

    // The output opens lazily; it is closed when it goes.
    explicit AudioOutput(std::unique_ptr<Devices> devices = sdlDevices());
    AudioOutput(std::unique_ptr<Devices> devices, Timings timings);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the output unless it is open already, on the calling thread (an
    // opening in the background is waited for). Returns whether it is open.
    // After a failure it does not try again until `close()`.
    bool open();
    // Starts opening the output on a thread of its own, unless it is open or
    // opening already. Once open, on this thread's event loop, every attached
    // user hears `audioOpened()`.
    void openInBackground();
    // Whether an opening in the background has not yet finished.
    bool opening() const;
    // Lets every attached user release its resources, then closes the device
    // and SDL's audio. A later `open()` starts afresh.
    void close();
    bool isOpen() const;
    // Whether the output is open or may yet open: false once an opening has
    // failed, until `close()`.
    bool canOpen() const;

    // The cue files to decode on the opening thread, ahead of their first
    // Open: given before the output opens.
    void decodeAhead(const QStringList& paths);
    // The cue at `path`, decoded at its first asking (on this thread, unless
    // it was decoded ahead) and held from then on: an asking again reads no
    // file. Null when it is no cue, or the output is not open.
    std::shared_ptr<const mixer::Sound> cue(const QString& path);

    // The mixer the players play on; valid while the output is open.
    mixer::Mixer& mixer();
    // A new play's number, never 0.
    quint64 nextPlay();
    // Something is about to play: the device is opened again if it was closed
    // for idleness, and stays open.
    void use();
    // Something has stopped: the device closes once nothing has played for a
    // while.
    void settle();

    // A mixer channel of `owner`'s own, or -1 when all are taken; the ends
    // of its plays go to `owner`. Channels stay reserved across close() and
    // open() until released.
    int acquireChannel(User* owner);
    void releaseChannel(int channel);
    // The ends of the music go to `owner` from now on.
    void claimMusic(User* owner);

    void attach(User* user);
    void detach(User* user);

    // How often a device has been opened (reopenings too), and the driver of
    // the last: for tests and benchmarks.
    int deviceOpenings() const;
    QByteArray driver() const;
    const Timings& timings() const;

  private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace pelgor
