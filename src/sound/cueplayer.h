#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>

namespace pelgor {

class MMControl;
struct Program;

// The short sounds the program plays on an effects or splash player.
enum class Cue {
    Ready,      // a pad click starts a race
    Set,        // the READY cue has finished
    Goal,       // the 100th metre
    TooLate,    // the clock passed the time limit
    FalseStart, // the pointer left the start quadrant before GO
    Ranked,     // try again, the run entered the table
    Unranked,   // try again, it did not
    Splash,     // the splash has turned white
};

// Each cue's file name in the application folder, in the order of Cue.
inline constexpr std::array<QLatin1StringView, 8> CueFiles{
    QLatin1StringView{"Pelgor1.wav"}, QLatin1StringView{"Pelgor7.wav"},
    QLatin1StringView{"Pelgor2.wav"}, QLatin1StringView{"Pelgor5.wav"},
    QLatin1StringView{"Pelgor6.wav"}, QLatin1StringView{"Pelgor3.wav"},
    QLatin1StringView{"Pelgor4.wav"}, QLatin1StringView{"tamsel.wav"},
};

constexpr QLatin1StringView cueFile(Cue cue) {
    return CueFiles[static_cast<std::size_t>(cue)];
}

// Every cue's file in the application folder `appDir` (ending in a slash).
QStringList cueFilePaths(const QString& appDir);

// Plays cues on one player, each from its start, from the application folder.
// Commands are only issued with sound on, except where a name says otherwise.
class CuePlayer {
  public:
    CuePlayer(const Program& program, MMControl& player);

    // Close, FileName = AppDir + the cue's file, Open, Notify (only when
    // given), Play. Nothing with sound off.
    void play(Cue cue, std::optional<bool> notify = std::nullopt);

    // Close: ends the cue that plays. Nothing with sound off.
    void close();
    // Close whatever the switch says.
    void closeEvenIfSoundOff();

    // DeviceType = "WaveAudio" whatever the switch says.
    void selectWaveAudio();

    bool soundOn() const;

  private:
    const Program& program_;
    MMControl& player_;
};

} // namespace pelgor
