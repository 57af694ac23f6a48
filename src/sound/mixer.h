#pragma once

#include "sound/renderer/musicformat.h"

#include <QtGlobal>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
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

// Where an end comes from: a channel's number, or the music.
inline constexpr int MusicSource = -1;

// The program's mixer: a fixed set of channels, each playing a cue from
// memory, and one music stream, read from its decoder's ring buffer.
//
// Everything but `mix` runs on the players' thread. `mix` runs on the audio
// output's thread and takes no lock: each channel, and the music, is handed
// over through a triple buffer of its own (the players' thread writes the
// newest request, the audio thread takes it at the start of a buffer with one
// atomic exchange), so a command never waits for the audio thread nor the
// audio thread for a command. The players' thread keeps its own view of what
// plays, which the ends of plays update. Every play carries a number; when a
// play reaches its end (a cue its last sample, the music its tune's end or
// its file's), `mix` leaves the number in an atomic slot and makes
// `wakeDescriptor()` readable (one eventfd write for however many ends wait);
// `takeEnds` hands the numbers over.
//
// What the mixer has been handed (a cue's samples, a music stream) may be
// read by the audio thread until it has taken the request that replaced it:
// whoever lets go of one hands it to `retire`, which frees it once that has
// happened, or at once while no audio thread runs (`setRunning`).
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
    // Stops every channel that plays `sound`.
    void forget(const Sound* sound);
    // Whether `channel` plays; -1: whether any channel does.
    bool playing(int channel) const;

    // Plays `music` from its beginning, replacing the music playing. Its end
    // comes when the tune has been mixed, or where its file ends before that.
    void playMusic(MusicStream* music, quint64 play);
    // Stops the music at once, without an end.
    void haltMusic();
    // Stops `music` if it plays.
    void forget(const MusicStream* music);
    // The play number of the music playing, 0 when none plays.
    quint64 musicPlay() const;

    // Whether nothing plays: no cue, and no music, not even a tune's last
    // notes ringing on after its end.
    bool idle() const;

    // Calls `ended` with each play that has ended since the last call and
    // where it played (a channel, or MusicSource).
    void takeEnds(const std::function<void(int source, quint64 play)>& ended);
    // Readable while ends wait to be taken.
    int wakeDescriptor() const { return wake_; }

    // Keeps `held` until the audio thread can no longer read it.
    void retire(std::shared_ptr<const void> held);
    // Whether an audio thread may call `mix` from now on: true before a
    // device is opened on it, false once the device is closed (no call of
    // `mix` runs any more). While none runs, `retire` frees at once.
    void setRunning(bool running);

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
    struct Music {
        MusicStream* stream = nullptr;
        quint64 play = 0;
    };
    // The newest of a series of values, handed from the players' thread to
    // the audio thread without a lock: three copies, one the writer's, one
    // the reader's, one between them that the two swap with theirs.
    template <typename T> class Handover {
      public:
        // The players' thread.
        void put(const T& value) {
            slots_[writing_] = value;
            writing_ = middle_.exchange(writing_ | Fresh, std::memory_order_acq_rel) & Index;
        }
        // The audio thread: the newest value put since the last take, if any.
        const T* take() {
            if ((middle_.load(std::memory_order_acquire) & Fresh) == 0)
                return nullptr;
            reading_ = middle_.exchange(reading_, std::memory_order_acq_rel) & Index;
            return &slots_[reading_];
        }

      private:
        static constexpr unsigned Fresh = 4, Index = 3;
        std::array<T, 3> slots_{};
        unsigned writing_ = 0; // the players' thread's
        unsigned reading_ = 1; // the audio thread's
        std::atomic<unsigned> middle_{2};
    };

    void ended(std::atomic<quint64>& slot, quint64 play);
    // Marks a request as handed over, for `retire`.
    void published();
    // Frees what the audio thread can no longer read.
    void collect();

    // What the players' thread has asked for, as it sees it.
    std::array<Voice, Channels> asked_{};
    Music askedMusic_;
    bool musicRinging_ = false; // the music's tail after its end
    // The requests on their way to the audio thread.
    std::array<Handover<Voice>, Channels> voiceRequests_{};
    Handover<Music> musicRequests_;
    std::atomic<quint64> requests_{0}; // requests put
    std::atomic<quint64> taken_{0};    // requests the audio thread had seen at a buffer's start
    struct Retired {
        quint64 after; // freed once the audio thread has seen this many requests
        std::shared_ptr<const void> held;
    };
    std::vector<Retired> retired_;
    bool running_ = false;

    // The audio thread's own.
    std::array<Voice, Channels> voices_{};
    Music music_;
    qint64 musicFrames_ = 0; // mixed since the music started
    bool musicEnded_ = false;
    std::vector<std::int32_t> sum_;
    std::vector<std::int16_t> piece_;

    std::array<std::atomic<quint64>, Channels> channelEnds_{};
    std::atomic<quint64> musicEnd_{0};
    std::atomic<quint64> musicGone_{0}; // a music whose file has been mixed to its end
    std::atomic<bool> signalled_{false};
    std::atomic<quint64> buffers_{0};
    int wake_ = -1;
};

} // namespace pelgor::mixer
