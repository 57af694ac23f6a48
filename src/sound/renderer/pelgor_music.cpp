// pelgor-music: renders a Standard MIDI File with a General MIDI soundfont into
// an Ogg Vorbis file, for the game to stream instead of running a synthesiser
// itself.
//
//   pelgor-music SOUNDFONT OUTPUT.ogg < tune.mid
//
// The MIDI file comes on the standard input (at most 4 MiB). The output is
// written beside OUTPUT under a temporary name, synced and then renamed, so
// that OUTPUT is either absent or complete. Exit status 0 on success.
//
// Only the samples the tune plays are loaded from the soundfont (FluidSynth's
// dynamic sample loading), so a large soundfont costs little memory; an sf3
// soundfont's samples are decoded as they are loaded.

#include <fluidsynth.h>
#include <vorbis/vorbisenc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int Rate = 44100;
constexpr int BlockFrames = 1024;
constexpr std::size_t MaxMidiBytes = 4 * 1024 * 1024;
// The synthesiser's gain: the level the game's music had when the mixer ran
// FluidSynth at 24 of 128 (its full level being a gain of 1.0).
constexpr float Gain = 24.0f / 128.0f;
// Vorbis quality, -0.1 to 1.0: 0.3 is about 96 kbit/s for stereo.
constexpr float Quality = 0.3f;
// How long the last notes may ring on after the tune's last event.
constexpr int MaxTailFrames = 3 * Rate;

bool readAll(int fd, std::vector<char>& out) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        out.insert(out.end(), buffer, buffer + n);
        if (out.size() > MaxMidiBytes)
            return false;
    }
}

// Writes the Ogg pages the encoder has ready; with `flush`, also the last,
// incomplete one.
bool writePages(ogg_stream_state& stream, std::FILE* file, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        if (std::fwrite(page.header, 1, std::size_t(page.header_len), file) !=
                std::size_t(page.header_len) ||
            std::fwrite(page.body, 1, std::size_t(page.body_len), file) !=
                std::size_t(page.body_len))
            return false;
    }
    return true;
}

class Encoder {
  public:
    explicit Encoder(std::FILE* file) : file_(file) {
        vorbis_info_init(&info_);
        ok_ = vorbis_encode_init_vbr(&info_, 2, Rate, Quality) == 0;
        if (!ok_)
            return;
        vorbis_comment_init(&comment_);
        vorbis_comment_add_tag(&comment_, "TITLE", "Pelgor with Lumo!");
        vorbis_analysis_init(&dsp_, &info_);
        vorbis_block_init(&dsp_, &block_);
        ogg_stream_init(&stream_, 0x50656c67);
        ogg_packet header, headerComment, headerCode;
        vorbis_analysis_headerout(&dsp_, &comment_, &header, &headerComment, &headerCode);
        ogg_stream_packetin(&stream_, &header);
        ogg_stream_packetin(&stream_, &headerComment);
        ogg_stream_packetin(&stream_, &headerCode);
        ok_ = writePages(stream_, file_, true);
        started_ = true;
    }
    ~Encoder() {
        if (started_) {
            ogg_stream_clear(&stream_);
            vorbis_block_clear(&block_);
            vorbis_dsp_clear(&dsp_);
            vorbis_comment_clear(&comment_);
        }
        vorbis_info_clear(&info_);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    bool ok() const { return ok_; }

    // Encodes `frames` frames of the two channels; 0 frames ends the stream.
    void write(const float* left, const float* right, int frames) {
        if (!ok_)
            return;
        if (frames > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp_, frames);
            std::memcpy(buffer[0], left, sizeof(float) * std::size_t(frames));
            std::memcpy(buffer[1], right, sizeof(float) * std::size_t(frames));
        }
        vorbis_analysis_wrote(&dsp_, frames);
        while (ok_ && vorbis_analysis_blockout(&dsp_, &block_) == 1) {
            vorbis_analysis(&block_, nullptr);
            vorbis_bitrate_addblock(&block_);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp_, &packet)) {
                ogg_stream_packetin(&stream_, &packet);
                ok_ = writePages(stream_, file_, false);
            }
        }
        if (frames == 0)
            ok_ = ok_ && writePages(stream_, file_, true);
    }

  private:
    std::FILE* file_;
    bool ok_ = false;
    bool started_ = false;
    vorbis_info info_;
    vorbis_comment comment_;
    vorbis_dsp_state dsp_;
    vorbis_block block_;
    ogg_stream_state stream_;
};

struct Synth {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    ~Synth() {
        if (player)
            delete_fluid_player(player);
        if (synth)
            delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    }
};

// Renders the tune into `file`; false when anything failed.
bool render(const char* soundFont, const std::vector<char>& midi, std::FILE* file) {
    Synth s;
    if (!s.settings)
        return false;
    fluid_settings_setnum(s.settings, "synth.sample-rate", Rate);
    fluid_settings_setint(s.settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(s.settings, "synth.lock-memory", 0);
    fluid_settings_setstr(s.settings, "player.timing-source", "sample");
    fluid_settings_setnum(s.settings, "synth.gain", Gain);
    s.synth = new_fluid_synth(s.settings);
    if (!s.synth || fluid_synth_sfload(s.synth, soundFont, 1) == FLUID_FAILED)
        return false;
    s.player = new_fluid_player(s.synth);
    if (!s.player || fluid_player_add_mem(s.player, midi.data(), midi.size()) != FLUID_OK ||
        fluid_player_play(s.player) != FLUID_OK)
        return false;

    Encoder encoder(file);
    std::vector<float> left(BlockFrames), right(BlockFrames);
    int tail = 0;
    while (encoder.ok() && tail < MaxTailFrames) {
        if (fluid_player_get_status(s.player) != FLUID_PLAYER_PLAYING) {
            if (fluid_synth_get_active_voice_count(s.synth) == 0)
                break;
            tail += BlockFrames;
        }
        if (fluid_synth_write_float(s.synth, BlockFrames, left.data(), 0, 1, right.data(), 0, 1) !=
            FLUID_OK)
            return false;
        encoder.write(left.data(), right.data(), BlockFrames);
    }
    encoder.write(nullptr, nullptr, 0);
    return encoder.ok();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pelgor-music SOUNDFONT OUTPUT.ogg < tune.mid\n");
        return 2;
    }
    const char* soundFont = argv[1];
    const std::string output = argv[2];
    // Background work: the game's window, whose start-up this render
    // overlaps, comes first on a busy processor. The game starts it at nice
    // 10 already; started otherwise, it goes there itself.
    errno = 0;
    const int niceness = getpriority(PRIO_PROCESS, 0);
    if (errno == 0 && niceness < 10 && setpriority(PRIO_PROCESS, 0, 10) != 0)
        std::perror("pelgor-music: setpriority");

    std::vector<char> midi;
    if (!readAll(STDIN_FILENO, midi) || midi.empty()) {
        std::fprintf(stderr, "pelgor-music: no MIDI file on the standard input\n");
        return 1;
    }
    // FluidSynth's messages are of no use to the game's players.
    for (const int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, nullptr, nullptr);

    std::string temporary = output + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        std::fprintf(stderr, "pelgor-music: cannot create %s: %s\n", temporary.c_str(),
                     std::strerror(errno));
        return 1;
    }
    std::FILE* file = fdopen(fd, "wb");
    bool ok = file != nullptr && render(soundFont, midi, file);
    ok = ok && std::fflush(file) == 0 && fsync(fd) == 0;
    if (file)
        ok = std::fclose(file) == 0 && ok;
    else
        close(fd);
    ok = ok && rename(temporary.c_str(), output.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        std::fprintf(stderr, "pelgor-music: could not render the music with %s\n", soundFont);
        return 1;
    }
    return 0;
}
