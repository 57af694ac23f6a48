// The background music of the race, "Pelgor.mid": a 32-bar loop in D major at
// 160 beats per minute for General MIDI instruments.
#pragma once

#include "midi_writer.h"

#include <string>
#include <string_view>

namespace pelgor::music {

inline constexpr int kTicksPerQuarter = 480;
inline constexpr double kTempoBpm = 160.0;
inline constexpr int kBeatsPerBar = 4;
inline constexpr int kBars = 32;
inline constexpr std::uint32_t kTicksPerBar = kTicksPerQuarter * kBeatsPerBar;
inline constexpr std::uint32_t kSongTicks = kTicksPerBar * kBars;

// General MIDI channels (counted from 0; 9 is the drum channel).
inline constexpr int kLeadChannel = 0;
inline constexpr int kDoubleChannel = 1;
inline constexpr int kBassChannel = 2;
inline constexpr int kStabChannel = 3;
inline constexpr int kPadChannel = 4;
inline constexpr int kArpChannel = 5;
inline constexpr int kDrumChannel = 9;

// MIDI key number of a note name such as "C4" (= 60), "F#5" or "Bb3".
// Throws std::invalid_argument for anything else.
int keyOf(std::string_view name);

// The whole arrangement, ready to be written.
MidiFile composeSong();

// Writes the song to `path`; false if the file cannot be written.
bool writeSong(const std::string& path);

} // namespace pelgor::music
