#pragma once

#include "sound/renderer/musicformat.h"

#include <QtGlobal>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pelgor {
class MusicStream;
}

namespace pelgor::mixer {

// The mixer's format: 44100 Hz, signed 16-bit, two interleaved channels. The
// audio output converts it to whatever the device wants.
inline constexpr int Frequency = music::SampleRate;
inline constexpr int FrameBytes = 4;
inline constexpr int Channels = 32;

// A cue's samples at the mixer's rate, decoded whole when the cue is opened:
// one channel, played on both sides, or two interleaved.
class Sound {
  public:
    explicit Sound(std::vector<std::int16_t> samples, int channels = 2)
        : samples_(std::move(samples)), channels_(channels == 1 ? 1 : 2) {}
    int channels() const { return channels_; }
    qint64 frames() const { return qint64(samples_.size()) / channels_; }
    const std::int16_t* samples() const { return samples_.data(); }

  private:
    std::vector<std::int16_t> samples_;
    int channels_;
};

// Reads the WAV file open on `fd` (from its start, `size` bytes long when
// opened, never past `maxBytes` however much it grows meanwhile) and converts
// it to 16-bit samples at the mixer's rate, keeping one channel or two; null
// when it is no WAV file SDL reads. The
// descriptor stays the caller's. Needs SDL loaded (sdllibrary.h).
std::unique_ptr<Sound> decodeWav(int fd, qint64 size, qint64 maxBytes);

// The program's mixer: a fixed set of channels, each playing a cue from
// memory, and one music stream, read from its decoder's ring buffer.
//
// Everything but `mix` runs on the players' thread. `mix` runs on the audio
// output's thread and touches only memory: the channels, under a lock that the
// players' thread holds only to copy a channel's state, and the music's ring,
// which needs none. Every play carries a number; when a play reaches its end
// (a cue its last sample, the music its tune's end or its file's), `mix`
// leaves the number for the players' thread and makes `wakeDescriptor()`
// readable; `takeEnds` hands the numbers over.
class Mixer {
  public:
    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Plays `sound` on `channel` from frame `from` on (clamped to its length),
    // replacing what the channel played. False when the channel or the sound
    // is not valid.
    bool play(int channel, const Sound* sound, qint64 from, quint64 play);
    // Stops `channel` at once, without an end; -1 stops every channel.
    void halt(int channel);
    // Stops every channel that plays `sound`, before it is freed.
    void forget(const Sound* sound);
    // Whether `channel` plays; -1: whether any channel does.
    bool playing(int channel) const;

    // Plays `music` from its beginning, replacing the music playing. Its end
    // comes when the tune has been mixed, or where its file ends before that.
    void playMusic(MusicStream* music, quint64 play);
    // Stops the music at once, without an end.
    void haltMusic();
    // Stops `music` if it plays, before it is freed.
    void forget(const MusicStream* music);
    // The play number of the music playing, 0 when none plays.
    quint64 musicPlay() const;

    // Whether nothing plays.
    bool idle() const;

    // Calls `ended` with each play that has ended since the last call.
    void takeEnds(const std::function<void(quint64 play)>& ended);
    // Readable while ends wait to be taken.
    int wakeDescriptor() const { return wake_; }

    // How many buffers `mix` has filled: a device that stops asking for them
    // has stopped playing.
    quint64 buffersMixed() const { return buffers_.load(std::memory_order_relaxed); }

    // The audio thread: fills `out` with `frames` frames of the mix. Samples
    // add up; a sum past full scale is held at full scale.
    void mix(std::int16_t* out, int frames);

  private:
    struct Voice {
        const Sound* sound = nullptr;
        qint64 position = 0;
        quint64 play = 0;
    };
    void ended(std::atomic<quint64>& slot, quint64 play);

    mutable std::mutex lock_;
    std::array<Voice, Channels> voices_{};
    MusicStream* music_ = nullptr;
    quint64 musicPlay_ = 0;
    qint64 musicFrames_ = 0; // mixed since the music started
    bool musicEnded_ = false;
    std::vector<std::int32_t> sum_;
    std::vector<std::int16_t> piece_;

    std::array<std::atomic<quint64>, Channels> channelEnds_{};
    std::atomic<quint64> musicEnd_{0};
    std::atomic<bool> signalled_{false};
    std::atomic<quint64> buffers_{0};
    int wake_ = -1;
};

} // namespace pelgor::mixer
