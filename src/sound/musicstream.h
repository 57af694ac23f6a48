#pragma once

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace pelgor {

// The rendered music, an Ogg Vorbis file of two channels at the mixer's rate,
// decoded ahead of the mix on a thread of its own into a ring of blocks that
// the audio thread reads without a lock. The decoder works only while the
// music plays and the ring has room; otherwise it sleeps.
//
// `start` and `stop` come from the players' thread, `take` from the audio
// thread. Each start begins a new generation: blocks decoded for an earlier
// one are skipped by `take`, so a restart never plays what was decoded
// before it.
class MusicStream {
  public:
    // The file opened for decoding; null when it is anything else, cannot be
    // read, or is shorter than the tune it says it holds. Needs libvorbisfile
    // loaded (sdllibrary.h).
    static std::unique_ptr<MusicStream> open(const QString& path);
    ~MusicStream();
    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;

    // The file's length and the tune's (up to its last event, before the last
    // notes ring out), in frames.
    qint64 fileFrames() const { return fileFrames_; }
    qint64 tuneFrames() const { return tuneFrames_; }

    // Starts the music from its beginning, or stops it.
    void start();
    void stop();

    // The audio thread: up to `frames` frames of the music playing into `out`
    // (two interleaved 16-bit channels); fewer when the decoder is behind or
    // the file has ended, which sets `fileEnded`.
    int take(std::int16_t* out, int frames, bool& fileEnded);

  private:
    static constexpr int BlockFrames = 2048;
    static constexpr int Blocks = 8; // about 0.37 s decoded ahead
    struct Block {
        std::uint32_t generation = 0;
        int frames = 0;
        bool last = false;
        std::array<std::int16_t, 2 * BlockFrames> samples{};
    };
    struct File;

    explicit MusicStream(std::unique_ptr<File> file);
    void decode();
    void kick();

    std::unique_ptr<File> file_;
    qint64 fileFrames_ = 0;
    qint64 tuneFrames_ = 0;
    std::unique_ptr<std::array<Block, Blocks>> ring_;
    // The generation wanted: a count in the upper bits, whether it plays in
    // the lowest.
    std::atomic<std::uint32_t> wanted_{0};
    std::atomic<std::uint32_t> read_{0};  // blocks taken, by the audio thread
    std::atomic<std::uint32_t> write_{0}; // blocks decoded, by the decoder
    std::atomic<std::uint32_t> kicks_{0}; // the decoder waits for a change here
    std::atomic<bool> quit_{false};
    int offset_ = 0; // frames taken of the block at read_, audio thread only
    std::thread decoder_;
};

} // namespace pelgor
