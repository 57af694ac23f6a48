#pragma once

#include <QtGlobal>

namespace pelgor {

namespace mixer {
class Mixer;
}

// The one audio output of the program, shared by every player: the mixer, and
// the SDL audio device it plays on. It owns all of the sound's state that is
// not a player's own.
//
// Opening loads SDL2 and libvorbisfile and opens the system's default device
// at 44100 Hz, 16-bit stereo. The program starts it early
// (`openInBackground()`, while the splash shows): the device is opened on a
// thread of its own, since a sound server or a driver may take far longer
// than a window may wait; the players' commands that come before it is open
// wait for it, without holding up their caller. `open()` opens it at once, on
// the calling thread (tests, benchmarks). An SDL_AUDIODRIVER from the
// environment is honoured; otherwise SDL's real drivers are tried in SDL's
// order, never "disk" (which writes a file into the current folder), and
// SDL's silent "dummy" driver is the last resort: it plays in real time, so
// completions come as with a sound card. Without sound the program says so
// once, on the standard error, with what each driver answered. Sound mixers
// list the program and its stream as "Pelgor with Lumo!".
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
// (the GUI thread), which hears of the ends of plays from its event loop.
class AudioOutput {
  public:
    // A player: holds mixer resources (a cue, the music) and hears of the
    // ends of plays.
    class User {
      public:
        // Let go of every mixer resource: the output closes.
        virtual void releaseAudio() = 0;
        // The output has opened after the user asked for it in vain (it was
        // still opening).
        virtual void audioOpened() = 0;
        // A play has ended. True when it was this user's.
        virtual bool playEnded(quint64 play) = 0;

      protected:
        ~User() = default;
    };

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
    // How long the device stays open after the last sound has ended.
    static constexpr int IdleCloseMs = 3000;
    // How often the device is checked while it is open, and how long it may
    // go without asking for a buffer before it counts as stopped. A new stream
    // of PulseAudio's may wait two seconds for its sink before it asks for its
    // second buffer.
    static constexpr int CheckMs = 500;
    static constexpr int StallMs = 4000;
    // For how long after a device was lost, and how often, a device on the
    // silent fallback gives way to another try of the real drivers.
    static constexpr int RetryAfterLossMs = 30000;
    static constexpr int RetryEveryMs = 2000;

    // A guard for main(): closes the output when it goes out of scope. The
    // output itself still opens lazily.
    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the output unless it is open already, on the calling thread (an
    // opening in the background is waited for). Returns whether it is open.
    // After a failure it does not try again until `close()`.
    static bool open();
    // Starts opening the output on a thread of its own, unless it is open or
    // opening already. Once open, on this thread's event loop, every attached
    // user hears `audioOpened()`.
    static void openInBackground();
    // Whether an opening in the background has not yet finished.
    static bool opening();
    // Lets every attached user release its resources, then closes the device
    // and SDL's audio. A later `open()` starts afresh.
    static void close();
    static bool isOpen();
    // Whether the output is open or may yet open: false once an opening has
    // failed, until `close()`.
    static bool canOpen();

    // The mixer the players play on; valid while the output is open.
    static mixer::Mixer& mixer();
    // A new play's number, never 0.
    static quint64 nextPlay();
    // Something is about to play: the device is opened again if it was closed
    // for idleness, and stays open.
    static void use();
    // Something has stopped: the device closes once nothing has played for a
    // while.
    static void settle();

    // A mixer channel of the caller's own, or -1 when all are taken. Channels
    // stay reserved across close() and open() until released.
    static int acquireChannel();
    static void releaseChannel(int channel);

    static void attach(User* user);
    static void detach(User* user);
};

} // namespace pelgor
