#pragma once

#include <QLatin1StringView>

namespace pelgor::sounds {

// Every sound the program plays, by its file name in the application folder.
inline constexpr QLatin1StringView Ready{"Pelgor1.wav"};   // a pad click starts a race
inline constexpr QLatin1StringView Set{"Pelgor7.wav"};     // the READY cue has finished
inline constexpr QLatin1StringView Goal{"Pelgor2.wav"};    // the 100th metre
inline constexpr QLatin1StringView TooLate{"Pelgor5.wav"}; // the clock passed the time limit
inline constexpr QLatin1StringView FalseStart{"Pelgor6.wav"};
inline constexpr QLatin1StringView Ranked{"Pelgor3.wav"};   // try again, the run entered the table
inline constexpr QLatin1StringView Unranked{"Pelgor4.wav"}; // try again, it did not
inline constexpr QLatin1StringView Music{"Pelgor.mid"};     // from GO, restarted each time it ends
inline constexpr QLatin1StringView Splash{"tamsel.wav"};    // the splash has turned white

inline constexpr QLatin1StringView WaveAudio{"WaveAudio"};
inline constexpr QLatin1StringView Sequencer{"Sequencer"};

} // namespace pelgor::sounds
