#pragma once

#include <QLatin1StringView>

namespace pelgor::sounds {

// The music's file name in the application folder: from GO, restarted each
// time it ends. The cues' files are listed with the cues (cueplayer.h).
inline constexpr QLatin1StringView Music{"Pelgor.mid"};

// The players' device types: cues are wave audio, the music a sequence.

inline constexpr QLatin1StringView WaveAudio{"WaveAudio"};
inline constexpr QLatin1StringView Sequencer{"Sequencer"};

} // namespace pelgor::sounds
