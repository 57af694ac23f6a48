#pragma once

#include <QString>

#include <array>
#include <functional>

namespace pelgor {

// The General MIDI soundfonts the music may be rendered with, best first: the
// system's switchable default (which a player can point at a richer soundfont),
// in its compressed sf3 form where present, then TimGM6mb, which the game's
// package brings along.
inline constexpr std::array<const char*, 3> GeneralMidiSoundFonts{
    "/usr/share/sounds/sf3/default-GM.sf3",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

// The first of GeneralMidiSoundFonts that `exists`; empty when none does.
QString generalMidiSoundFont(const std::function<bool(const QString&)>& exists);
// The same for the files of this system.
QString generalMidiSoundFont();

// The one audio output of the program, shared by every player.
//
// The program starts opening it early (`openInBackground()`, while the splash
// shows): the device is opened on a thread of its own, since a sound server or
// a driver may take far longer than a window may wait; the players' commands
// that come before it is open wait for it, without holding up their caller.
// A player whose Open finds the output closed starts that opening itself.
// `open()` opens it at once, on the calling thread (tests, benchmarks).
// It stays open until `close()`, which the program's `AudioOutput` guard in
// main() calls on the way out. The output is the system's default device at
// 44100 Hz, 16-bit stereo with a short mixing buffer so that a cue starts right
// after its Play. Where no device can be opened the output falls back to SDL's
// silent "dummy" driver, which still plays in real time, so completion reports
// arrive as with a sound card. SDL's "disk" driver is only used when the
// environment variable SDL_AUDIODRIVER names it. What the system's sound
// libraries print while the drivers are tried (no device) is shown only when no
// output opens at all. Sound mixers list the program and its stream as
// "Pelgor with Lumo!".
//
// While nothing plays, the output's mixing thread is held still (it waits for
// the mixer, which the players' thread keeps), so an idle game does not wake
// up every few milliseconds to mix silence; the next Play lets it go on.
//
// Everything here, except the device's opening, runs on the thread that owns
// the players (the GUI thread).
class AudioOutput {
  public:
    // Something that holds mixer resources (a loaded chunk or music) and must
    // let go of them before the output closes.
    class User {
      public:
        virtual void releaseAudio() = 0;
        // The output has opened after the user asked for it in vain (it was
        // still opening).
        virtual void audioOpened() = 0;

      protected:
        ~User() = default;
    };

    static constexpr int Frequency = 44100;
    static constexpr int ChunkFrames = 512;
    // Upper bound for the mixer channels handed out by `acquireChannel`.
    static constexpr int MaxChannels = 32;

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
    // Lets every attached user release its resources, then closes the mixer
    // and SDL's audio. A later `open()` starts afresh.
    static void close();
    static bool isOpen();
    // Whether the output is open or may yet open: false once an opening has
    // failed, until `close()`.
    static bool canOpen();

    // The SDL audio driver in use ("pulseaudio", "alsa", "dummy", ...), empty
    // while the output is closed.
    static QString driverName();
    // Whether MIDI files can be played: there is a soundfont, and the music's
    // renderer (musiccache.h).
    static bool midiAvailable();

    // A mixer channel of the caller's own, or -1 when all are taken. Channels
    // stay reserved across close() and open() until released.
    static int acquireChannel();
    static void releaseChannel(int channel);

    // Lets the mixing thread run: call before anything starts playing.
    static void wake();
    // Holds the mixing thread still when nothing plays. Players call it after
    // stopping, and it runs after each natural end of a sound.
    static void holdIfIdle();
    // Whether the mixing thread is held still.
    static bool held();

    static void attach(User* user);
    static void detach(User* user);
};

} // namespace pelgor
