// Checks pelgor-music, the music's renderer, as the game runs it: the game's
// tune and small tunes made here go in on the standard input, and the Ogg
// Vorbis file that comes out is decoded with libvorbisfile and measured: its
// level, its peak, and the tune's length written in its comments.

#include "sound/renderer/musicformat.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
namespace music = pelgor::music;

namespace {

// The level of the music as the game's default soundfont, TimGM6mb, gave it
// before the renderer set the level itself (the RMS over the tune, both
// channels, in dB of full scale): every soundfont is to give it now.
constexpr double TargetRmsDb = -27.35;
constexpr double RmsToleranceDb = 1.0;
// The highest peak the music may reach, in dB of full scale.
constexpr double PeakCeilingDb = -6.0;
// How long the last notes may ring on after the tune's end.
constexpr std::int64_t MaxTailFrames = 3 * music::SampleRate;
// How closely the recorded length must match a tune whose length is known.
constexpr std::int64_t LengthToleranceFrames = music::SampleRate * 5 / 1000;

const fs::path TimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";

double toDb(double level) {
    return 20.0 * std::log10(level);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Runs the renderer with `input` as its standard input; its exit status, or -1
// when it did not exit normally.
int runRenderer(const fs::path& soundFont, const fs::path& output, const fs::path& input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    const std::string program = PELGOR_MUSIC_RENDERER;
    const std::string font = soundFont.string();
    const std::string out = output.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(font.c_str()),
                    const_cast<char*>(out.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a music file holds, as decoded.
struct Decoded {
    bool opened = false;
    int channels = 0;
    long rate = 0;
    bool hasTuneFrames = false;
    std::int64_t tuneFrames = 0;
    std::int64_t frames = 0;
    double tuneRms = 0; // over the tune's frames, every channel
    double peak = 0;    // over every frame
};

Decoded decode(const fs::path& path) {
    Decoded d;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0)
        return d;
    d.opened = true;
    const vorbis_info* info = ov_info(&file, -1);
    d.channels = info->channels;
    d.rate = info->rate;
    // A comment is NAME=value, its name compared without case.
    const vorbis_comment* comment = ov_comment(&file, -1);
    const std::string prefix = std::string(music::TuneFramesTag) + '=';
    for (int i = 0; i < comment->comments; ++i) {
        const char* text = comment->user_comments[i];
        if (strncasecmp(text, prefix.c_str(), prefix.size()) != 0)
            continue;
        const char* value = text + prefix.size();
        char* end = nullptr;
        errno = 0;
        const long long frames = std::strtoll(value, &end, 10);
        d.hasTuneFrames = *value != '\0' && *end == '\0' && errno == 0 && frames >= 0;
        d.tuneFrames = frames;
    }
    // The level is measured over the tune as recorded, or over every frame
    // when the file records no length.
    const std::int64_t window = d.hasTuneFrames ? d.tuneFrames : INT64_MAX;
    double sum = 0;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        const long n = ov_read_float(&file, &pcm, 4096, &section);
        if (n <= 0)
            break;
        for (long i = 0; i < n; ++i, ++d.frames) {
            for (int c = 0; c < d.channels; ++c) {
                const double v = pcm[c][i];
                d.peak = std::max(d.peak, std::fabs(v));
                if (d.frames < window)
                    sum += v * v;
            }
        }
    }
    ov_clear(&file);
    const std::int64_t measured = std::min(d.frames, window);
    if (measured > 0 && d.channels > 0)
        d.tuneRms = std::sqrt(sum / double(measured * d.channels));
    return d;
}

// A fresh folder for the renderer's output, removed afterwards.
class RendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pelgor-renderer-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        input_ = dir_ / "input";
        outputDir_ = dir_ / "out";
        fs::create_directory(outputDir_);
        output_ = outputDir_ / "music.ogg";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Renders `midi` with `soundFont`; the exit status.
    int render(const std::string& midi, const fs::path& soundFont) {
        writeFile(input_, midi);
        return runRenderer(soundFont, output_, input_);
    }

    std::vector<std::string> outputFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(outputDir_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path dir_, input_, outputDir_, output_;
};

// Whether a tune's last notes ring on after its end.
enum class Tail { Rings, None };

// Checks the file's format and that its recorded length fits the decoded
// samples: the tune, then the ringing tail, if any.
void expectWellFormed(const Decoded& d, Tail tail) {
    ASSERT_TRUE(d.opened);
    EXPECT_EQ(d.channels, music::Channels);
    EXPECT_EQ(d.rate, music::SampleRate);
    EXPECT_TRUE(d.hasTuneFrames) << "no " << music::TuneFramesTag << " comment";
    if (!d.hasTuneFrames)
        return;
    if (tail == Tail::Rings) {
        EXPECT_LT(d.tuneFrames, d.frames);
        EXPECT_LE(d.frames - d.tuneFrames, MaxTailFrames);
    } else {
        EXPECT_LE(d.tuneFrames, d.frames);
        EXPECT_LE(d.frames - d.tuneFrames, LengthToleranceFrames);
    }
}

// ------------------------------------------------------ the game's tune

struct SoundFontCase {
    const char* name;
    const char* path;
};

const SoundFontCase soundFonts[] = {
    {"TimGM6mb", "/usr/share/sounds/sf2/TimGM6mb.sf2"},
    {"FluidR3_GM", "/usr/share/sounds/sf2/FluidR3_GM.sf2"},
    {"MuseScore_General_Lite", "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3"},
};

void PrintTo(const SoundFontCase& c, std::ostream* os) {
    *os << c.name;
}

class GameTuneTest : public RendererTest, public ::testing::WithParamInterface<SoundFontCase> {};

TEST_P(GameTuneTest, ComesOutAtTheTargetLevelWithItsLength) {
    const SoundFontCase& c = GetParam();
    if (!fs::exists(c.path))
        GTEST_SKIP() << c.path << " is not installed";
    const std::string tune = readFile(PELGOR_TUNE_FILE);
    ASSERT_FALSE(tune.empty()) << PELGOR_TUNE_FILE;

    ASSERT_EQ(render(tune, c.path), 0);
    EXPECT_EQ(outputFolder(), std::vector<std::string>{"music.ogg"});
    const Decoded d = decode(output_);
    ASSERT_NO_FATAL_FAILURE(expectWellFormed(d, Tail::Rings));
    EXPECT_NEAR(toDb(d.tuneRms), TargetRmsDb, RmsToleranceDb);
    EXPECT_LE(toDb(d.peak), PeakCeilingDb);
}

INSTANTIATE_TEST_SUITE_P(SoundFonts, GameTuneTest, ::testing::ValuesIn(soundFonts),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------- tunes made here

// A one-track Standard MIDI File at 480 ticks a beat; the events are written
// with their delta times before them.
class Smf {
  public:
    Smf& event(std::uint32_t delta, std::initializer_list<int> bytes) {
        std::uint8_t groups[5];
        int count = 0;
        do {
            groups[count++] = std::uint8_t(delta & 0x7f);
            delta >>= 7;
        } while (delta != 0);
        while (count > 0) {
            --count;
            track_.push_back(char(groups[count] | (count > 0 ? 0x80 : 0)));
        }
        for (const int b : bytes)
            track_.push_back(char(b));
        return *this;
    }
    Smf& tempo(std::uint32_t delta, std::uint32_t microsPerBeat) {
        return event(delta, {0xff, 0x51, 3, int(microsPerBeat >> 16),
                             int(microsPerBeat >> 8 & 0xff), int(microsPerBeat & 0xff)});
    }
    std::string end(std::uint32_t delta) {
        event(delta, {0xff, 0x2f, 0});
        std::string file("MThd\0\0\0\6\0\0\0\1\1\xe0", 14);
        const std::size_t length = track_.size();
        file += "MTrk";
        for (const int shift : {24, 16, 8, 0})
            file.push_back(char(length >> shift & 0xff));
        return file + track_;
    }

  private:
    std::string track_;
};

// What sets a tune's level: the target, the peak ceiling (the tune raised to
// the target would peak beyond it), or nothing (the tune is silent).
enum class Level { Target, Ceiling, Silent };

struct MadeTuneCase {
    const char* name;
    std::string midi;
    double seconds; // the tune's length, to its last event
    Level level;
};

// A silent tune of 1.5 s (at 120 beats a minute, the default) followed by
// zero bytes up to `size`.
std::string silence(std::size_t size) {
    std::string midi = Smf().end(1440);
    midi.resize(std::max(size, midi.size()), '\0');
    return midi;
}

const MadeTuneCase madeTunes[] = {
    // An organ chord held for four beats at 120 a minute, then two at 80: 2 s
    // and 1.5 s. Its level is steady, and raised to the target.
    {"HeldChordAcrossATempoChange",
     Smf()
         .tempo(0, 500000)
         .event(0, {0xc0, 19})
         .event(0, {0x90, 60, 90})
         .event(0, {0x90, 64, 90})
         .event(0, {0x90, 67, 90})
         .tempo(1920, 750000)
         .event(960, {0x80, 60, 0})
         .event(0, {0x80, 64, 0})
         .event(0, {0x80, 67, 0})
         .end(0),
     3.5, Level::Target},
    // One snare stroke, then 20 s of rest: raised to the target level, its
    // peak would go far beyond full scale, so the ceiling sets its level.
    {"OneStrokeThenALongRest",
     Smf().event(0, {0x99, 38, 127}).event(60, {0x89, 38, 0}).end(20 * 960 - 60), 20.0,
     Level::Ceiling},
    // No notes at all: silence of the tune's length, with no tail.
    {"Silence", silence(0), 1.5, Level::Silent},
    // The same in a file of the largest size taken.
    {"SilenceAtTheSizeLimit", silence(std::size_t(music::MaxMidiBytes)), 1.5, Level::Silent},
};

void PrintTo(const MadeTuneCase& c, std::ostream* os) {
    *os << c.name;
}

class MadeTuneTest : public RendererTest, public ::testing::WithParamInterface<MadeTuneCase> {};

TEST_P(MadeTuneTest, RecordsItsLengthAndSetsItsLevel) {
    const MadeTuneCase& c = GetParam();
    if (!fs::exists(TimGM6mb))
        GTEST_SKIP() << TimGM6mb << " is not installed";
    ASSERT_EQ(render(c.midi, TimGM6mb), 0);
    const Decoded d = decode(output_);
    ASSERT_NO_FATAL_FAILURE(
        expectWellFormed(d, c.level == Level::Silent ? Tail::None : Tail::Rings));
    if (d.hasTuneFrames) {
        EXPECT_NEAR(double(d.tuneFrames), c.seconds * music::SampleRate, LengthToleranceFrames);
    }
    switch (c.level) {
    case Level::Target:
        EXPECT_NEAR(toDb(d.tuneRms), TargetRmsDb, RmsToleranceDb);
        EXPECT_LE(toDb(d.peak), PeakCeilingDb);
        break;
    case Level::Ceiling:
        // The encoder may overshoot the peak it was given a little.
        EXPECT_NEAR(toDb(d.peak), PeakCeilingDb, 0.5);
        EXPECT_LT(toDb(d.tuneRms), TargetRmsDb - RmsToleranceDb);
        break;
    case Level::Silent:
        // Below one step of the game's 16-bit output.
        EXPECT_LT(d.peak, 1.0 / 32768);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Tunes, MadeTuneTest, ::testing::ValuesIn(madeTunes),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ failures

struct FailureCase {
    const char* name;
    std::string input;
    const char* soundFont;
    bool outputFolderExists;
};

std::string gameTuneHalf() {
    const std::string tune = readFile(PELGOR_TUNE_FILE);
    return tune.substr(0, tune.size() / 2);
}

const FailureCase failures[] = {
    {"NothingOnTheInput", "", TimGM6mb.c_str(), true},
    {"TextOnTheInput", "This is not a MIDI file.\n", TimGM6mb.c_str(), true},
    {"HalfTheGameTune", gameTuneHalf(), TimGM6mb.c_str(), true},
    {"OneByteOverTheSizeLimit", silence(std::size_t(music::MaxMidiBytes) + 1), TimGM6mb.c_str(),
     true},
    {"LongerThanTheLongestTune", Smf().end((music::MaxTuneSeconds + 1) * 960), TimGM6mb.c_str(),
     true},
    {"NoSuchSoundFont", Smf().event(0, {0x90, 60, 100}).end(480), "/nonexistent/font.sf2", true},
    {"NoOutputFolder", Smf().event(0, {0x90, 60, 100}).end(480), TimGM6mb.c_str(), false},
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class FailureTest : public RendererTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, ExitsWithOneAndLeavesNoFile) {
    const FailureCase& c = GetParam();
    if (c.soundFont == TimGM6mb && !fs::exists(TimGM6mb))
        GTEST_SKIP() << TimGM6mb << " is not installed";
    if (!c.outputFolderExists)
        fs::remove(outputDir_);
    EXPECT_EQ(render(c.input, c.soundFont), 1);
    if (c.outputFolderExists) {
        EXPECT_EQ(outputFolder(), std::vector<std::string>{});
    }
    EXPECT_FALSE(fs::exists(output_));
}

INSTANTIATE_TEST_SUITE_P(Inputs, FailureTest, ::testing::ValuesIn(failures),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
