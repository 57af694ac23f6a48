/*
 * Plays one Ogg Vorbis file through two threads: a decoder thread fills the slots of a ring of
 * blocks, and the audio thread copies frames out of them. Each index has a single writer, the
 * decoder advancing `write_` and `take` advancing `read_`, so a slot belongs to one side at a
 * time. `wanted_` carries each start or stop to both sides, and every block is stamped with the
 * generation it was decoded for. Whatever may give the decoder work, or end it, is stored first
 * and followed by `kick`.
 */
#include "sound/musicstream.h"

#include "sound/mixer.h"
#include "sound/renderer/musicformat.h"
#include "sound/sdllibrary.h"

#include <QFile>

#include <algorithm>
#include <cstring>

#include <pthread.h>

namespace pelgor {

struct MusicStream::File {
    OggVorbis_File vorbis{};
    ~File() { sdl::ov_clear(&vorbis); }
};

namespace {

// The tune's length the renderer wrote into the file's comments; -1 when it
// wrote none.
qint64 tuneFramesOf(OggVorbis_File& vorbis) {
    const vorbis_comment* comment = sdl::ov_comment(&vorbis, -1);
    if (comment == nullptr)
        return -1;
    // The '=' is part of the match, so a tag that merely begins with this name is not taken for
    // it.
    const QByteArray tag = QByteArray(music::TuneFramesTag) + '=';
    for (int i = 0; i < comment->comments; ++i) {
        const QByteArray entry(comment->user_comments[i], comment->comment_lengths[i]);
        if (!entry.startsWith(tag))
            continue;
        bool ok = false;
        const qint64 frames = entry.mid(tag.size()).toLongLong(&ok);
        return ok && frames >= 0 ? frames : -1;
    }
    return -1;
}

} // namespace

std::unique_ptr<MusicStream> MusicStream::open(const QString& path) {
    auto file = std::make_unique<File>();
    // ov_fopen closes the file itself when it fails; ov_clear then has
    // nothing to free.
    if (sdl::ov_fopen(QFile::encodeName(path).constData(), &file->vorbis) != 0)
        return nullptr;
    const vorbis_info* info = sdl::ov_info(&file->vorbis, -1);
    const ogg_int64_t frames = sdl::ov_pcm_total(&file->vorbis, -1);
    if (info == nullptr || info->rate != mixer::Frequency || info->channels != 2 || frames <= 0)
        return nullptr;
    // A file that does not say the tune's length is not the renderer's, and
    // one shorter than the tune has been cut short.
    const qint64 tune = tuneFramesOf(file->vorbis);
    if (tune < 0 || tune > frames)
        return nullptr;
    std::unique_ptr<MusicStream> stream(new MusicStream(std::move(file)));
    stream->fileFrames_ = frames;
    stream->tuneFrames_ = tune;
    // Started last, once the lengths are set. The raw pointer stays good because the destructor
    // joins the thread before any member goes.
    stream->decoder_ = std::thread([s = stream.get()] { s->decode(); });
    return stream;
}

MusicStream::MusicStream(std::unique_ptr<File> file)
    : file_(std::move(file)), ring_(std::make_unique<std::array<Block, Blocks>>()) {}

MusicStream::~MusicStream() {
    if (decoder_.joinable()) {
        quit_ = true;
        kick();
        decoder_.join();
    }
}

// The wait compares values, so the count has to change; a notification alone would leave the
// decoder asleep.
void MusicStream::kick() {
    kicks_.fetch_add(1, std::memory_order_release);
    kicks_.notify_one();
}

// The count goes up even when the music already plays, which makes it a restart: from 0 the first
// start gives 3, a second 5, and a stop after that 6. Load and store are separate steps, so start
// and stop must come from one thread.
void MusicStream::start() {
    wanted_.store(((wanted_.load() >> 1) + 1) << 1 | 1, std::memory_order_release);
    kick();
}

void MusicStream::stop() {
    wanted_.store(((wanted_.load() >> 1) + 1) << 1, std::memory_order_release);
    kick();
}

void MusicStream::decode() {
    // Named so that a look at the program's threads tells it from the others.
    pthread_setname_np(pthread_self(), "music decoder");
    constexpr int BigEndian = Q_BYTE_ORDER == Q_BIG_ENDIAN ? 1 : 0;
    std::uint32_t generation = 0;
    bool atEnd = true;
    for (;;) {
        // Read before the state below: a kick that arrives after this load makes the wait return
        // at once, so no change is slept through.
        const std::uint32_t kicks = kicks_.load(std::memory_order_acquire);
        if (quit_)
            return;
        const std::uint32_t wanted = wanted_.load(std::memory_order_acquire);
        if (wanted != generation) {
            generation = wanted;
            atEnd = (wanted & 1) == 0 || sdl::ov_pcm_seek(&file_->vorbis, 0) != 0;
        }
        const std::uint32_t write = write_.load(std::memory_order_relaxed);
        // Unsigned subtraction keeps the fill level right when the counters wrap.
        const bool room = write - read_.load(std::memory_order_acquire) < Blocks;
        if (atEnd || !room) {
            kicks_.wait(kicks, std::memory_order_acquire);
            continue;
        }
        Block& block = (*ring_)[write % Blocks];
        auto* out = reinterpret_cast<char*>(block.samples.data());
        const int bytes = BlockFrames * mixer::FrameBytes;
        int filled = 0;
        int holes = 0;
        while (filled < bytes) {
            int section = 0;
            // One call may return less than asked for, hence the loop. The eighth hole in a block,
            // an error or the end of the file leaves the block short.
            const long got = sdl::ov_read(&file_->vorbis, out + filled, bytes - filled, BigEndian,
                                          2, 1, &section);
            if (got > 0)
                filled += int(got);
            else if (got == OV_HOLE && ++holes < 8)
                continue; // a gap in the data: decoding goes on after it
            else
                break;
        }
        block.generation = generation;
        block.frames = filled / mixer::FrameBytes;
        // A file of exactly 4096 frames gives two full blocks, then an empty one that carries the
        // end.
        block.last = filled < bytes;
        atEnd = block.last;
        write_.store(write + 1, std::memory_order_release);
    }
}

int MusicStream::take(std::int16_t* out, int frames, bool& fileEnded) {
    const std::uint32_t wanted = wanted_.load(std::memory_order_acquire);
    int got = 0;
    // After a stop no block matches, so the loop empties the ring and returns 0.
    while (got < frames || (wanted & 1) == 0) {
        const std::uint32_t read = read_.load(std::memory_order_relaxed);
        if (read == write_.load(std::memory_order_acquire))
            break;
        const Block& block = (*ring_)[read % Blocks];
        if (block.generation == wanted) {
            // With 1024 frames asked for and `offset_` at 1536, 512 come from this block and 512
            // from the next.
            const int n = std::min(frames - got, block.frames - offset_);
            std::memcpy(out + 2 * got, block.samples.data() + 2 * offset_,
                        std::size_t(n) * mixer::FrameBytes);
            got += n;
            offset_ += n;
            if (offset_ < block.frames)
                break;
            fileEnded = fileEnded || block.last;
        }
        // A block taken whole, or one of another generation: its room goes
        // back to the decoder.
        offset_ = 0;
        // Stored only after the copy, since the decoder may overwrite the slot from here on.
        read_.store(read + 1, std::memory_order_release);
        kick();
        if (fileEnded)
            break;
    }
    return got;
}

} // namespace pelgor
