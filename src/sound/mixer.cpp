/*
 * Decodes WAV files into 16-bit samples and adds the playing cues and one music stream up into
 * output buffers. SDL reads a WAV through callbacks over a descriptor, and the samples are
 * converted where their format differs. Commands change the players' thread's own view, put a
 * request in a handover and raise a counter; `mix` takes the requests, publishes the count it has
 * seen, sums the sources and leaves the numbers of ended plays in slots. `takeEnds` brings the
 * view back in step from those slots, and the two counters tell when a retired object may go.
 */
#include "sound/mixer.h"

#include "sound/musicstream.h"
#include "sound/sdllibrary.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <sys/eventfd.h>
#include <unistd.h>

namespace pelgor::mixer {

namespace {

// Reads up to `bytes` at offset `at` of the file open on `fd`, going on
// after an interrupted or short read; fewer at the file's end or on an error.
qint64 readAt(int fd, void* out, qint64 bytes, qint64 at) {
    qint64 done = 0;
    while (done < bytes) {
        const ssize_t got = ::pread(fd, static_cast<char*>(out) + done, std::size_t(bytes - done),
                                    off_t(at + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

// SDL's reading of a file through a descriptor its owner holds open: from the
// file's start, and never past `limit` bytes however much the file grows.
struct DescriptorReader {
    SDL_RWops ops{};
    int fd = -1;
    Sint64 size = 0;
    Sint64 limit = 0;
    Sint64 position = 0;
};

// `decodeWav` stores the reader's own address in `data1`, so the reader must stay where it is
// while SDL uses `ops`.
DescriptorReader& readerOf(SDL_RWops* ops) {
    return *static_cast<DescriptorReader*>(ops->hidden.unknown.data1);
}

Sint64 SDLCALL readerSize(SDL_RWops* ops) {
    return readerOf(ops).size;
}

Sint64 SDLCALL readerSeek(SDL_RWops* ops, Sint64 offset, int whence) {
    DescriptorReader& reader = readerOf(ops);
    const Sint64 base = whence == RW_SEEK_SET   ? 0
                        : whence == RW_SEEK_CUR ? reader.position
                        : whence == RW_SEEK_END ? reader.size
                                                : -1;
    // The base lies between 0 and the limit, so neither `-base` nor `limit - base` can overflow,
    // as `base + offset` might. With base 100 and limit 1000, offsets from -100 to 900 pass; a
    // refused seek leaves the position alone.
    if (base < 0 || offset < -base || offset > reader.limit - base)
        return -1;
    reader.position = base + offset;
    return reader.position;
}

size_t SDLCALL readerRead(SDL_RWops* ops, void* out, size_t size, size_t count) {
    DescriptorReader& reader = readerOf(ops);
    if (size == 0 || count == 0)
        return 0;
    const auto room = static_cast<std::size_t>(std::max<Sint64>(reader.limit - reader.position, 0));
    // Only whole items are asked for: with 10 bytes of room, 4-byte items and a count of 5, 8
    // bytes are read. Dividing first keeps `size * count` from overflowing.
    const std::size_t wanted = count > room / size ? room / size * size : size * count;
    const auto done =
        static_cast<std::size_t>(readAt(reader.fd, out, qint64(wanted), reader.position));
    reader.position += Sint64(done);
    return done / size;
}

size_t SDLCALL readerWrite(SDL_RWops*, const void*, size_t, size_t) {
    return 0;
}

// Nothing to close: the descriptor belongs to the caller of `decodeWav`, and the reader is on its
// stack.
int SDLCALL readerClose(SDL_RWops*) {
    return 0;
}

// SDL's buffers, freed by SDL.
struct SdlFree {
    void operator()(Uint8* data) const { sdl::SDL_free(data); }
};
using SdlBuffer = std::unique_ptr<Uint8, SdlFree>;

// The largest buffer `mix` fills in one piece; a larger one is filled in
// several.
constexpr int PieceFrames = 4096;

} // namespace

std::unique_ptr<Sound> decodeWav(int fd, qint64 size, qint64 maxBytes) {
    if (fd < 0 || size < 0 || maxBytes < 0)
        return nullptr;
    DescriptorReader reader;
    reader.ops.size = &readerSize;
    reader.ops.seek = &readerSeek;
    reader.ops.read = &readerRead;
    reader.ops.write = &readerWrite;
    reader.ops.close = &readerClose;
    reader.ops.type = SDL_RWOPS_UNKNOWN;
    reader.ops.hidden.unknown.data1 = &reader;
    reader.fd = fd;
    reader.limit = maxBytes;
    reader.size = std::min(size, maxBytes);

    SDL_AudioSpec wave{};
    Uint8* read = nullptr;
    Uint32 length = 0;
    // The 0 tells SDL not to close the source itself.
    if (sdl::SDL_LoadWAV_RW(&reader.ops, 0, &wave, &read, &length) == nullptr)
        return nullptr;
    SdlBuffer data(read);
    SDL_AudioCVT cvt{};
    // A mono cue stays mono: the mix plays it on both sides.
    const Uint8 channels = wave.channels == 1 ? 1 : 2;
    const int conversion = sdl::SDL_BuildAudioCVT(&cvt, wave.format, wave.channels, wave.freq,
                                                  AUDIO_S16SYS, channels, Frequency);
    if (conversion < 0)
        return nullptr;
    if (conversion > 0) {
        // Converted in place, in the buffer grown to the room it needs.
        auto* room =
            static_cast<Uint8*>(sdl::SDL_realloc(data.get(), std::size_t(length) * cvt.len_mult));
        if (room == nullptr)
            return nullptr;
        (void)data.release();
        data.reset(room);
        cvt.buf = room;
        cvt.len = static_cast<int>(length);
        if (sdl::SDL_ConvertAudio(&cvt) != 0)
            return nullptr;
        length = static_cast<Uint32>(cvt.len_cvt);
    }
    const auto* samples = reinterpret_cast<const std::int16_t*>(data.get());
    // Bytes to samples, dropping an incomplete last frame: 10 bytes of stereo give 10 / 4 * 2 = 4
    // samples.
    const std::size_t count = length / (2 * channels) * channels;
    return std::make_unique<Sound>(std::vector<std::int16_t>(samples, samples + count), channels);
}

// Both work buffers get their full size here, so `mix` need not allocate on the audio thread. The
// eventfd is non-blocking, so `takeEnds` may be called with no end waiting.
Mixer::Mixer()
    : sum_(std::size_t(2 * PieceFrames)), piece_(std::size_t(2 * PieceFrames)),
      wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Mixer::~Mixer() {
    if (wake_ >= 0)
        ::close(wake_);
}

bool Mixer::play(int channel, const Sound* sound, qint64 from, quint64 play) {
    if (channel < 0 || channel >= Channels || sound == nullptr)
        return false;
    // Clamped here: the audio thread reads the sound only to mix it.
    const Voice voice{sound, std::clamp<qint64>(from, 0, sound->frames()), play};
    // The position in this copy does not advance; the players' thread uses the copy only to know
    // which sound and play the channel holds.
    asked_[std::size_t(channel)] = voice;
    voiceRequests_[std::size_t(channel)].put(voice);
    published();
    return true;
}

void Mixer::halt(int channel) {
    for (int c = 0; c < Channels; ++c) {
        // A channel whose end has been taken already holds no sound here and gets no request.
        if ((channel == -1 || channel == c) && asked_[std::size_t(c)].sound != nullptr) {
            asked_[std::size_t(c)] = {};
            voiceRequests_[std::size_t(c)].put({});
        }
    }
    published();
}

void Mixer::forget(const Sound* sound) {
    for (int c = 0; c < Channels; ++c) {
        if (sound != nullptr && asked_[std::size_t(c)].sound == sound)
            halt(c);
    }
}

bool Mixer::playing(int channel) const {
    if (channel == -1)
        return std::any_of(asked_.begin(), asked_.end(),
                           [](const Voice& voice) { return voice.sound != nullptr; });
    return channel >= 0 && channel < Channels && asked_[std::size_t(channel)].sound != nullptr;
}

void Mixer::playMusic(MusicStream* music, quint64 play) {
    if (music != nullptr)
        music->start();
    // A different stream is told to stop; the same stream played again has just been started and
    // must not be.
    if (askedMusic_.stream != nullptr && askedMusic_.stream != music)
        askedMusic_.stream->stop();
    askedMusic_ = {music, music != nullptr ? play : 0};
    // Stays true from here to the file's end, through the tune's own end, so `idle` is false for
    // the whole time.
    musicRinging_ = music != nullptr;
    musicRequests_.put(askedMusic_);
    published();
}

void Mixer::haltMusic() {
    if (askedMusic_.stream != nullptr)
        askedMusic_.stream->stop();
    askedMusic_ = {};
    musicRinging_ = false;
    musicRequests_.put({});
    published();
}

void Mixer::forget(const MusicStream* music) {
    if (music != nullptr && askedMusic_.stream == music)
        haltMusic();
}

quint64 Mixer::musicPlay() const {
    return askedMusic_.play;
}

bool Mixer::idle() const {
    return !musicRinging_ && !playing(-1);
}

// Called after the `put`: an audio thread that sees the new count is then sure to find the request
// in its handover.
void Mixer::published() {
    requests_.fetch_add(1, std::memory_order_acq_rel);
    collect();
}

// Call it after the request that replaces `held`, since the stamp is the count so far: retired at
// count 7, it stays while `taken_` is 6 and goes at 7.
void Mixer::retire(std::shared_ptr<const void> held) {
    if (held == nullptr)
        return;
    retired_.push_back({requests_.load(std::memory_order_acquire), std::move(held)});
    collect();
}

void Mixer::setRunning(bool running) {
    running_ = running;
    collect();
}

void Mixer::collect() {
    if (retired_.empty())
        return;
    const quint64 seen = taken_.load(std::memory_order_acquire);
    std::erase_if(retired_, [&](const Retired& r) { return !running_ || r.after <= seen; });
}

// The number is stored before the wake-up, so the woken thread finds it. A slot holds one number:
// a later end from the same source overwrites one not yet taken.
void Mixer::ended(std::atomic<quint64>& slot, quint64 play) {
    slot.store(play, std::memory_order_release);
    // One wake-up for however many ends come before the players' thread
    // takes them.
    if (!signalled_.exchange(true, std::memory_order_acq_rel) && wake_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    }
}

void Mixer::takeEnds(const std::function<void(int, quint64)>& report) {
    std::uint64_t count = 0;
    if (wake_ >= 0) [[maybe_unused]]
        const ssize_t read = ::read(wake_, &count, sizeof count);
    // Cleared after the descriptor is drained. The other way round, an end in between could have
    // its write drained while the flag stayed set, and later ends would wake nobody.
    signalled_.store(false, std::memory_order_release);
    // What has ended no longer plays, unless it has been replaced since.
    for (int c = 0; c < Channels; ++c) {
        if (const quint64 play =
                channelEnds_[std::size_t(c)].exchange(0, std::memory_order_acq_rel)) {
            // If play 5 ended but play 6 has since been asked for on this channel, 5 is still
            // reported and the view keeps 6. The view is updated before `report` runs, so the
            // callback can start a new play.
            if (asked_[std::size_t(c)].play == play)
                asked_[std::size_t(c)] = {};
            report(c, play);
        }
    }
    // Handled before the tune's end is reported, so that music started from within `report` is not
    // wiped here.
    if (const quint64 gone = musicGone_.exchange(0, std::memory_order_acq_rel);
        gone != 0 && gone == askedMusic_.play) {
        askedMusic_ = {};
        musicRinging_ = false;
    }
    if (const quint64 play = musicEnd_.exchange(0, std::memory_order_acq_rel)) {
        // The tune's end; its last notes ring on until the file's.
        report(MusicSource, play);
    }
    collect();
}

void Mixer::mix(std::int16_t* out, int frames) {
    // The newest requests first; what they replace is not read again.
    const quint64 requests = requests_.load(std::memory_order_acquire);
    for (std::size_t c = 0; c < std::size_t(Channels); ++c) {
        if (const Voice* request = voiceRequests_[c].take())
            voices_[c] = *request;
    }
    if (const Music* request = musicRequests_.take()) {
        music_ = *request;
        musicFrames_ = 0;
        musicEnded_ = false;
    }
    // Published only once the replaced voices and music are out of `voices_` and `music_`, because
    // `collect` frees on the strength of it.
    taken_.store(requests, std::memory_order_release);

    for (int done = 0; done < frames;) {
        // A call for 10000 frames is filled as 4096, 4096 and 1808.
        const int count = std::min(frames - done, PieceFrames);
        const std::size_t samples = std::size_t(2 * count);
        // Zeros are what remains heard where no source plays. 32 channels and the music reach at
        // most 33 * 32768 in size, far within 32 bits.
        std::fill_n(sum_.begin(), samples, 0);

        for (int channel = 0; channel < Channels; ++channel) {
            Voice& voice = voices_[std::size_t(channel)];
            if (voice.sound == nullptr)
                continue;
            // With 100 frames left and 512 wanted, 100 are added and the cue ends in this piece; a
            // cue started at its very end adds none and ends at once.
            const qint64 n = std::min<qint64>(count, voice.sound->frames() - voice.position);
            const int channels = voice.sound->channels();
            const std::int16_t* from = voice.sound->samples() + channels * voice.position;
            if (channels == 2) {
                for (qint64 i = 0; i < 2 * n; ++i)
                    sum_[std::size_t(i)] += from[i];
            } else {
                for (qint64 i = 0; i < n; ++i) {
                    sum_[std::size_t(2 * i)] += from[i];
                    sum_[std::size_t(2 * i + 1)] += from[i];
                }
            }
            voice.position += n;
            if (voice.position >= voice.sound->frames()) {
                ended(channelEnds_[std::size_t(channel)], voice.play);
                voice = {};
            }
        }

        if (music_.stream != nullptr) {
            bool fileEnded = false;
            const int n = music_.stream->take(piece_.data(), count, fileEnded);
            for (std::size_t i = 0; i < std::size_t(2 * n); ++i)
                sum_[i] += piece_[i];
            // Counts frames actually delivered, so a short take delays the tune's end instead of
            // cutting it off. `musicEnded_` keeps the end from being reported again in each later
            // piece.
            musicFrames_ += n;
            if (!musicEnded_ && (musicFrames_ >= music_.stream->tuneFrames() || fileEnded)) {
                musicEnded_ = true;
                ended(musicEnd_, music_.play);
            }
            // The last notes ring on after the tune's end, up to the file's.
            if (fileEnded) {
                // A file that ends before its tune length fills both slots in this piece, the
                // tune's end first.
                ended(musicGone_, music_.play);
                music_ = {};
            }
        }

        constexpr std::int32_t Low = std::numeric_limits<std::int16_t>::min();
        constexpr std::int32_t High = std::numeric_limits<std::int16_t>::max();
        // Clamped only after all sources are added: 30000 + 10000 - 15000 gives 25000, while 40000
        // alone would be held at 32767.
        for (std::size_t i = 0; i < samples; ++i)
            out[std::size_t(2 * done) + i] = std::int16_t(std::clamp(sum_[i], Low, High));
        done += count;
    }
    // Once per call, however many pieces it took; relaxed order will do, as no other data is read
    // on the strength of this count.
    buffers_.fetch_add(1, std::memory_order_relaxed);
}

} // namespace pelgor::mixer
