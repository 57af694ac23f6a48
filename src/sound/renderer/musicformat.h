#pragma once

// What pelgor-music takes and what the music file it writes holds, shared with
// the game that starts it and streams the file. Plain C++, no Qt.

#include <cstdint>

namespace pelgor::music {

// The largest MIDI file the renderer takes on its standard input, in bytes.
inline constexpr std::int64_t MaxMidiBytes = 4 * 1024 * 1024;

// The music file's sample rate, in frames a second, and its channels.
inline constexpr int SampleRate = 44100;
inline constexpr int Channels = 2;

// The longest tune the renderer takes, in seconds: it holds the music in
// memory (8 bytes a frame) until it is measured.
inline constexpr int MaxTuneSeconds = 5 * 60;

// The Vorbis comment holding the tune's length in frames: from the start to
// where the MIDI player reached the tune's last event, before the ringing of
// its last notes.
inline constexpr char TuneFramesTag[] = "PELGOR_TUNE_FRAMES";

} // namespace pelgor::music
