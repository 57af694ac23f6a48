// pelgor-music: renders a Standard MIDI File with a General MIDI soundfont into
// an Ogg Vorbis file, for the game to stream instead of running a synthesiser
// itself.
//
//   pelgor-music SOUNDFONT OUTPUT.ogg < tune.mid
//
// The MIDI file comes on the standard input (at most 4 MiB, musicformat.h).
// The output is written beside OUTPUT under a temporary name, synced and then
// renamed, so that OUTPUT is either absent or complete. Exit status 0 on
// success; 1 when the input is no MIDI file the player can play, or too long,
// or anything else failed; 2 on wrong arguments.
//
// Soundfonts differ widely in loudness, so the music is rendered into memory
// first, measured and scaled to one level before it is encoded: the game's
// cues stand out over it alike whichever soundfont the system has. The file
// records how long the tune is, to its last event, before its last notes ring
// out (the comment PELGOR_TUNE_FRAMES).
//
// Only the samples the tune plays are loaded from the soundfont (FluidSynth's
// dynamic sample loading), so a large soundfont costs little memory; an sf3
// soundfont's samples are decoded as they are loaded.

#include "musicformat.h"

#include <fluidsynth.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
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

namespace music = pelgor::music;

constexpr int Rate = music::SampleRate;
// FluidSynth renders in blocks of 64 frames and runs the MIDI player at the
// start of each; rendered one at a time, they show where the tune ends to
// within 1.5 ms.
constexpr int BlockFrames = 64;
// The frames given to the encoder at a time.
constexpr int EncodeFrames = 1024;
// The synthesiser's gain, before the music is scaled to its level: that of
// the game's music when the mixer ran FluidSynth at 24 of 128.
constexpr float SynthGain = 24.0f / 128.0f;
// The music's level: its RMS over the tune, both channels, in full-scale
// units. It is what the default soundfont, TimGM6mb, gave the game's tune at
// the gain above (-27.32 dBFS; -27.35 once encoded), so that its players hear
// no change.
constexpr double TargetRms = 0.04307;
// The highest peak the scaling may raise the music to: -6 dBFS, 3 dB under
// the cues' peaks. At the level above, the General MIDI soundfonts peak at
// -11 to -13 dBFS on the game's tune; only a tune or soundfont of far sharper
// peaks meets this, and is then left quieter than the level above.
constexpr double PeakCeiling = 0.5012;
// The most the scaling raises the music: 20 dB. The General MIDI soundfonts
// lie within 9 dB of one another on the game's tune; a tune further below its
// level is all but silent, and its synthesiser noise is left unheard.
constexpr double MaxGain = 10.0;
// Vorbis quality, -0.1 to 1.0: 0.3 is about 96 kbit/s for stereo.
constexpr float Quality = 0.3f;
// The longest tune taken, held in memory until it is measured.
constexpr std::int64_t MaxTuneFrames = std::int64_t(music::MaxTuneSeconds) * Rate;
// How long the last notes may ring on after the tune's last event, and the
// fade that ends them when they ring longer.
constexpr std::int64_t MaxTailFrames = 3 * Rate;
constexpr std::int64_t FadeFrames = Rate / 2;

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
        if (out.size() > std::size_t(music::MaxMidiBytes))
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
    Encoder(std::FILE* file, std::int64_t tuneFrames) : file_(file) {
        vorbis_info_init(&info_);
        ok_ = vorbis_encode_init_vbr(&info_, 2, Rate, Quality) == 0;
        if (!ok_)
            return;
        vorbis_comment_init(&comment_);
        vorbis_comment_add_tag(&comment_, "TITLE", "Pelgor with Lumo!");
        vorbis_comment_add_tag(&comment_, music::TuneFramesTag, std::to_string(tuneFrames).c_str());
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

    // Encodes `frames` frames of the two channels scaled by `gain`; 0 frames
    // ends the stream.
    void write(const float* left, const float* right, int frames, float gain) {
        if (!ok_)
            return;
        if (frames > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp_, frames);
            for (int i = 0; i < frames; ++i) {
                buffer[0][i] = left[i] * gain;
                buffer[1][i] = right[i] * gain;
            }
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

// The music as synthesised, before it is scaled.
struct Rendering {
    std::vector<float> left, right;
    // The frames up to where the player reached the tune's last event.
    std::int64_t tuneFrames = -1;
};

// Synthesises the tune into `out`; false when the soundfont or the tune could
// not be read, or the tune is too long.
bool synthesize(const char* soundFont, const std::vector<char>& midi, Rendering& out) {
    Synth s;
    if (!s.settings)
        return false;
    fluid_settings_setnum(s.settings, "synth.sample-rate", Rate);
    fluid_settings_setint(s.settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(s.settings, "synth.lock-memory", 0);
    fluid_settings_setstr(s.settings, "player.timing-source", "sample");
    fluid_settings_setnum(s.settings, "synth.gain", SynthGain);
    s.synth = new_fluid_synth(s.settings);
    if (!s.synth || fluid_synth_sfload(s.synth, soundFont, 1) == FLUID_FAILED)
        return false;
    s.player = new_fluid_player(s.synth);
    if (!s.player || fluid_player_add_mem(s.player, midi.data(), midi.size()) != FLUID_OK ||
        fluid_player_play(s.player) != FLUID_OK)
        return false;

    float left[BlockFrames], right[BlockFrames];
    std::int64_t frames = 0;
    bool ringing = true;
    while (out.tuneFrames < 0 || frames - out.tuneFrames < MaxTailFrames) {
        if (fluid_synth_write_float(s.synth, BlockFrames, left, 0, 1, right, 0, 1) != FLUID_OK)
            return false;
        if (out.tuneFrames < 0) {
            // The player reads the file as the first block starts and stops at
            // once when it cannot; otherwise it plays on past the tune's end
            // while notes ring, its ticks counting on.
            if (fluid_player_get_status(s.player) != FLUID_PLAYER_PLAYING)
                return false;
            if (fluid_player_get_current_tick(s.player) >= fluid_player_get_total_ticks(s.player))
                out.tuneFrames = frames;
            else if (frames >= MaxTuneFrames)
                return false;
        }
        out.left.insert(out.left.end(), left, left + BlockFrames);
        out.right.insert(out.right.end(), right, right + BlockFrames);
        frames += BlockFrames;
        ringing = fluid_synth_get_active_voice_count(s.synth) > 0;
        if (out.tuneFrames >= 0 && !ringing)
            break;
    }
    // The tail is cut at its longest; notes still ringing there fade out over
    // its last part.
    const std::size_t end = std::size_t(out.tuneFrames + MaxTailFrames);
    if (out.left.size() > end) {
        out.left.resize(end);
        out.right.resize(end);
    }
    if (ringing) {
        const std::size_t fade = std::size_t(std::min(FadeFrames, MaxTailFrames));
        for (std::size_t i = 1; i <= fade; ++i) {
            const float gain = float(i - 1) / float(fade);
            out.left[end - i] *= gain;
            out.right[end - i] *= gain;
        }
    }
    return true;
}

// The gain that brings the tune to the target level, at most MaxGain, and
// lowered when the music's peak would rise above the ceiling.
float levelGain(const Rendering& r) {
    double sum = 0;
    for (std::size_t i = 0; i < std::size_t(r.tuneFrames); ++i)
        sum += double(r.left[i]) * r.left[i] + double(r.right[i]) * r.right[i];
    float peak = 0;
    for (std::size_t i = 0; i < r.left.size(); ++i)
        peak = std::max({peak, std::fabs(r.left[i]), std::fabs(r.right[i])});
    const double rms = r.tuneFrames > 0 ? std::sqrt(sum / double(2 * r.tuneFrames)) : 0.0;
    double gain = rms > TargetRms / MaxGain ? TargetRms / rms : MaxGain;
    if (peak > 0)
        gain = std::min(gain, PeakCeiling / peak);
    return float(gain);
}

// Renders the tune into `file`; false when anything failed.
bool render(const char* soundFont, const std::vector<char>& midi, std::FILE* file) {
    Rendering rendering;
    if (!synthesize(soundFont, midi, rendering))
        return false;
    const float gain = levelGain(rendering);
    Encoder encoder(file, rendering.tuneFrames);
    const std::size_t frames = rendering.left.size();
    for (std::size_t at = 0; at < frames && encoder.ok(); at += EncodeFrames) {
        const int count = int(std::min<std::size_t>(EncodeFrames, frames - at));
        encoder.write(rendering.left.data() + at, rendering.right.data() + at, count, gain);
    }
    encoder.write(nullptr, nullptr, 0, gain);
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
