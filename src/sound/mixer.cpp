#include "sound/mixer.h"

#include <QFile>

#include "sound/sdllibrary.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace pelgor::mixer {

// A sound is held in memory, converted, or, when its file already holds
// 16-bit samples at the mixer's rate, read from the file as it plays.
struct Sound {
    Uint8* data = nullptr; // SDL's allocation, for a sound held in memory
    qint64 bytes = 0;      // the length in the mixer's format
    int fd = -1;           // the sound's own descriptor of its file
    qint64 offset = 0;     // where in the file the samples start
    int fileChannels = 0;  // one or two
};

struct Stream {
    OggVorbis_File file{};
};

namespace {

struct Voice {
    const Sound* sound = nullptr;
    qint64 position = 0;
};

struct MixerState {
    SDL_AudioDeviceID device = 0;
    std::array<Voice, Channels> voices{};
    Stream* stream = nullptr;   // the stream playing
    std::vector<Uint8> scratch; // samples read or decoded for one buffer's mix
    void (*channelFinished)(int) = nullptr;
    void (*streamFinished)() = nullptr;
    void (*streamMixed)(int) = nullptr;
    void (*postMix)(const std::uint8_t*, int) = nullptr;
};

MixerState& state() {
    static MixerState s;
    return s;
}

// Holds the mixing still while what plays is changed. SDL's device lock may be
// taken again by the thread that holds it.
class DeviceLock {
  public:
    DeviceLock() : device_(state().device) {
        if (device_ != 0)
            sdl::SDL_LockAudioDevice(device_);
    }
    ~DeviceLock() {
        if (device_ != 0)
            sdl::SDL_UnlockAudioDevice(device_);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

  private:
    SDL_AudioDeviceID device_;
};

// Decodes up to `bytes` of the stream into `out`; fewer at the end of the file
// (or where it cannot be read on).
int decode(Stream* stream, Uint8* out, int bytes) {
    constexpr int BigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;
    int filled = 0;
    int holes = 0;
    while (filled < bytes) {
        int section = 0;
        const long got = sdl::ov_read(&stream->file, reinterpret_cast<char*>(out + filled),
                                      bytes - filled, BigEndian, 2, 1, &section);
        if (got > 0)
            filled += static_cast<int>(got);
        else if (got == OV_HOLE && ++holes < 8)
            continue; // a gap in the data: decoding goes on after it
        else
            break;
    }
    return filled;
}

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

// Up to `bytes` of a sound in the mixer's format from byte `position` on,
// into `out`; fewer at its end, or where its file has been cut short since.
qint64 readSamples(const Sound& sound, qint64 position, Uint8* out, qint64 bytes) {
    bytes = std::max<qint64>(std::min(bytes, sound.bytes - position), 0);
    bytes -= bytes % FrameBytes;
    if (sound.fd < 0) {
        if (bytes > 0)
            std::memcpy(out, sound.data + position, std::size_t(bytes));
        return bytes;
    }
    const qint64 frameBytes = 2 * sound.fileChannels;
    const qint64 wanted = bytes / FrameBytes * frameBytes;
    const qint64 start = sound.offset + position / FrameBytes * frameBytes;
    const qint64 frames = readAt(sound.fd, out, wanted, start) / frameBytes;
    if (sound.fileChannels == 1) {
        // Each sample to both sides, from the last on, so that none is
        // overwritten before it is copied.
        for (qint64 i = frames - 1; i >= 0; --i) {
            std::memmove(out + 4 * i, out + 2 * i, 2);
            std::memcpy(out + 4 * i + 2, out + 4 * i, 2);
        }
    }
    return frames * FrameBytes;
}

// SDL's audio thread, with the device locked: one buffer of the mix.
void SDLCALL mix(void*, Uint8* out, int bytes) {
    auto& s = state();
    std::memset(out, 0, static_cast<std::size_t>(bytes));

    std::array<int, Channels> ended{};
    int endedCount = 0;
    for (int channel = 0; channel < Channels; ++channel) {
        Voice& voice = s.voices[static_cast<std::size_t>(channel)];
        if (voice.sound == nullptr)
            continue;
        const qint64 wanted = std::clamp<qint64>(voice.sound->bytes - voice.position, 0, bytes);
        qint64 now = 0;
        while (now < wanted) {
            const qint64 piece = std::min<qint64>(wanted - now, qint64(s.scratch.size()));
            const qint64 got =
                readSamples(*voice.sound, voice.position + now, s.scratch.data(), piece);
            if (got > 0)
                sdl::SDL_MixAudioFormat(out + now, s.scratch.data(), AUDIO_S16SYS, Uint32(got),
                                        SDL_MIX_MAXVOLUME);
            now += got;
            if (got == 0 || got < piece)
                break;
        }
        voice.position += now;
        // A file cut short while it plays ends its sound where it now ends.
        if (voice.position >= voice.sound->bytes || now < wanted) {
            voice.sound = nullptr;
            ended[static_cast<std::size_t>(endedCount++)] = channel;
        }
    }

    const bool streamed = s.stream != nullptr;
    bool streamEnded = false;
    for (int done = 0; s.stream != nullptr && done < bytes;) {
        const int piece = std::min(bytes - done, static_cast<int>(s.scratch.size()));
        const int got = decode(s.stream, s.scratch.data(), piece);
        if (got > 0)
            sdl::SDL_MixAudioFormat(out + done, s.scratch.data(), AUDIO_S16SYS,
                                    static_cast<Uint32>(got), SDL_MIX_MAXVOLUME);
        done += got;
        if (got < piece) {
            s.stream = nullptr;
            streamEnded = true;
        }
    }

    if (streamed && s.streamMixed)
        s.streamMixed(bytes);
    if (s.channelFinished) {
        for (int i = 0; i < endedCount; ++i)
            s.channelFinished(ended[static_cast<std::size_t>(i)]);
    }
    if (streamEnded && s.streamFinished)
        s.streamFinished();
    if (s.postMix)
        s.postMix(out, bytes);
}

bool validChannel(int channel) {
    return channel >= 0 && channel < Channels;
}

} // namespace

std::uint32_t openDevice(int bufferFrames) {
    auto& s = state();
    SDL_AudioSpec want{};
    want.freq = Frequency;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(bufferFrames);
    want.callback = &mix;
    SDL_AudioSpec have{};
    // No format changes allowed: SDL converts to whatever the device wants.
    const SDL_AudioDeviceID device = sdl::SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0)
        return 0;
    s.scratch.resize(have.size > 0 ? have.size : std::size_t(bufferFrames) * FrameBytes);
    s.voices = {};
    s.stream = nullptr;
    s.device = device;
    sdl::SDL_PauseAudioDevice(device, 0);
    return device;
}

void closeDevice() {
    auto& s = state();
    if (s.device != 0)
        sdl::SDL_CloseAudioDevice(s.device);
    s.device = 0;
    s.voices = {};
    s.stream = nullptr;
    s.channelFinished = nullptr;
    s.streamFinished = nullptr;
    s.streamMixed = nullptr;
    s.postMix = nullptr;
}

std::uint32_t device() {
    return state().device;
}

namespace {

// SDL's reading of a file through a descriptor its owner holds open: from the
// file's start, and never past `limit` bytes however much the file grows.
struct DescriptorReader {
    SDL_RWops ops{};
    int fd = -1;
    Sint64 size = 0;
    Sint64 limit = 0;
    Sint64 position = 0;
};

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
    const std::size_t wanted = count > room / size ? room / size * size : size * count;
    const auto done =
        static_cast<std::size_t>(readAt(reader.fd, out, qint64(wanted), reader.position));
    reader.position += Sint64(done);
    return done / size;
}

size_t SDLCALL readerWrite(SDL_RWops*, const void*, size_t, size_t) {
    return 0;
}

int SDLCALL readerClose(SDL_RWops*) {
    return 0;
}

// Reads a WAV file from `source` and converts it to the mixer's format, in
// the buffer SDL read it into (grown for the conversion, then cut to size).
Sound* loadWavFrom(SDL_RWops* source, bool freeSource) {
    SDL_AudioSpec wave{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (sdl::SDL_LoadWAV_RW(source, freeSource ? 1 : 0, &wave, &data, &length) == nullptr)
        return nullptr;
    SDL_AudioCVT cvt{};
    const int conversion = sdl::SDL_BuildAudioCVT(&cvt, wave.format, wave.channels, wave.freq,
                                                  AUDIO_S16SYS, 2, Frequency);
    if (conversion < 0) {
        sdl::SDL_free(data);
        return nullptr;
    }
    if (conversion > 0) {
        auto* room =
            static_cast<Uint8*>(sdl::SDL_realloc(data, std::size_t(length) * cvt.len_mult));
        if (room == nullptr) {
            sdl::SDL_free(data);
            return nullptr;
        }
        cvt.buf = room;
        cvt.len = static_cast<int>(length);
        if (sdl::SDL_ConvertAudio(&cvt) != 0) {
            sdl::SDL_free(cvt.buf);
            return nullptr;
        }
        length = static_cast<Uint32>(cvt.len_cvt);
        // Room the conversion did not use goes back (a shrink keeps the data).
        auto* fitted = static_cast<Uint8*>(sdl::SDL_realloc(cvt.buf, std::max<Uint32>(length, 1)));
        data = fitted != nullptr ? fitted : cvt.buf;
    }
    return new Sound{data, qint64(length) / FrameBytes * FrameBytes};
}

// Where a WAV file's samples lie and how many channels they have, when the
// file holds exactly 16-bit PCM at the mixer's rate, one or two channels,
// and all of its samples lie within its first `size` bytes. Anything else
// (another format, a file cut short, chunks out of order) is none.
struct PlainWave {
    qint64 offset = 0;
    qint64 bytes = 0;
    int channels = 0;
};

std::optional<PlainWave> plainWave(int fd, qint64 size) {
    if constexpr (SDL_BYTEORDER != SDL_LIL_ENDIAN)
        return std::nullopt; // the file's samples are little-endian
    auto readWhole = [fd](qint64 at, Uint8* out, qint64 bytes) {
        return readAt(fd, out, bytes, at) == bytes;
    };
    auto u16 = [](const Uint8* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; };
    auto u32 = [&](const Uint8* p) { return qint64(u16(p)) | qint64(u16(p + 2)) << 16; };

    Uint8 header[12];
    if (size < 12 || !readWhole(0, header, 12) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return std::nullopt;
    int channels = 0;
    qint64 at = 12;
    for (int chunk = 0; chunk < 64 && at + 8 <= size; ++chunk) {
        Uint8 head[8];
        if (!readWhole(at, head, 8))
            return std::nullopt;
        const qint64 length = u32(head + 4);
        const qint64 body = at + 8;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            Uint8 fmt[16];
            if (length < 16 || body + 16 > size || !readWhole(body, fmt, 16))
                return std::nullopt;
            channels = int(u16(fmt + 2));
            const bool pcm16 = u16(fmt) == 1 && u16(fmt + 14) == 16;
            if (!pcm16 || (channels != 1 && channels != 2) || u32(fmt + 4) != Frequency ||
                u16(fmt + 12) != unsigned(2 * channels))
                return std::nullopt;
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (channels == 0 || length == 0 || length % (2 * channels) != 0 ||
                body + length > size)
                return std::nullopt;
            return PlainWave{body, length, channels};
        }
        at = body + length + (length & 1); // chunks are padded to an even length
    }
    return std::nullopt;
}

} // namespace

Sound* loadWav(const QByteArray& bytes) {
    return loadWavFrom(sdl::SDL_RWFromConstMem(bytes.constData(), int(bytes.size())), true);
}

Sound* loadWavFile(int fd, qint64 size, qint64 maxBytes) {
    if (fd < 0 || size < 0 || maxBytes < 0)
        return nullptr;
    // Samples the mixer can take as they are stay in the file: the sound keeps
    // a descriptor of its own, and the mixing reads each buffer's share.
    if (const std::optional<PlainWave> wave = plainWave(fd, std::min(size, maxBytes))) {
        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (own >= 0) {
            ::posix_fadvise(own, wave->offset, wave->bytes, POSIX_FADV_WILLNEED);
            return new Sound{nullptr, wave->bytes / (2 * wave->channels) * FrameBytes, own,
                             wave->offset, wave->channels};
        }
    }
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
    return loadWavFrom(&reader.ops, false);
}

void freeSound(Sound* sound) {
    if (sound == nullptr)
        return;
    {
        DeviceLock lock;
        for (Voice& voice : state().voices) {
            if (voice.sound == sound)
                voice.sound = nullptr;
        }
    }
    sdl::SDL_free(sound->data);
    if (sound->fd >= 0)
        ::close(sound->fd);
    delete sound;
}

qint64 soundBytes(const Sound* sound) {
    return sound != nullptr ? sound->bytes : 0;
}

qint64 readSound(const Sound* sound, qint64 from, std::uint8_t* out, qint64 bytes) {
    if (sound == nullptr || from < 0 || bytes <= 0)
        return 0;
    return readSamples(*sound, from / FrameBytes * FrameBytes, out, bytes);
}

bool play(int channel, const Sound* sound, qint64 from) {
    auto& s = state();
    if (!validChannel(channel) || sound == nullptr || s.device == 0)
        return false;
    DeviceLock lock;
    s.voices[static_cast<std::size_t>(channel)] = {
        sound, std::clamp<qint64>(from / FrameBytes * FrameBytes, 0, sound->bytes)};
    return true;
}

void halt(int channel) {
    auto& s = state();
    DeviceLock lock;
    if (channel == -1)
        s.voices = {};
    else if (validChannel(channel))
        s.voices[static_cast<std::size_t>(channel)] = {};
}

bool playing(int channel) {
    auto& s = state();
    DeviceLock lock;
    if (channel == -1)
        return std::any_of(s.voices.begin(), s.voices.end(),
                           [](const Voice& voice) { return voice.sound != nullptr; });
    return validChannel(channel) && s.voices[static_cast<std::size_t>(channel)].sound != nullptr;
}

Stream* openStream(const QString& path) {
    auto* stream = new Stream;
    // ov_fopen closes the file itself when it fails.
    if (sdl::ov_fopen(QFile::encodeName(path).constData(), &stream->file) != 0) {
        delete stream;
        return nullptr;
    }
    const vorbis_info* info = sdl::ov_info(&stream->file, -1);
    if (info == nullptr || info->rate != Frequency || info->channels != 2) {
        sdl::ov_clear(&stream->file);
        delete stream;
        return nullptr;
    }
    return stream;
}

void freeStream(Stream* stream) {
    if (stream == nullptr)
        return;
    {
        DeviceLock lock;
        if (state().stream == stream)
            state().stream = nullptr;
    }
    sdl::ov_clear(&stream->file);
    delete stream;
}

double streamSeconds(const Stream* stream) {
    if (stream == nullptr)
        return 0;
    const double seconds = sdl::ov_time_total(const_cast<OggVorbis_File*>(&stream->file), -1);
    return seconds > 0 ? seconds : 0;
}

bool playStream(Stream* stream) {
    auto& s = state();
    if (stream == nullptr || s.device == 0)
        return false;
    DeviceLock lock;
    if (sdl::ov_pcm_seek(&stream->file, 0) != 0) {
        s.stream = nullptr;
        return false;
    }
    s.stream = stream;
    return true;
}

void haltStream() {
    DeviceLock lock;
    state().stream = nullptr;
}

bool streamPlaying() {
    DeviceLock lock;
    return state().stream != nullptr;
}

void setChannelFinished(void (*callback)(int)) {
    DeviceLock lock;
    state().channelFinished = callback;
}

void setStreamFinished(void (*callback)()) {
    DeviceLock lock;
    state().streamFinished = callback;
}

void setStreamMixed(void (*callback)(int)) {
    DeviceLock lock;
    state().streamMixed = callback;
}

void setPostMix(void (*callback)(const std::uint8_t*, int)) {
    DeviceLock lock;
    state().postMix = callback;
}

} // namespace pelgor::mixer
