// The notes of the race music.
//
// Form (bars, 4/4, 160 bpm, D major), 32 bars = 48 seconds, then it loops:
//   1- 8  A   the theme on the saw lead over strings, bass and a rock beat
//   9-16  A2  the theme again, doubled by synth brass, with brass off-beat hits
//  17-24  B   bridge: a syncopated 3+3+2 tune, four-on-the-floor, pizzicato arpeggios
//  25-32  C   the theme with everything, ride cymbal, ending on the dominant with
//             a walking bass and a drum fill that lead straight back into bar 1.
// Harmony: D A Bm G (twice) | D A Bm G (twice) | Bm G D A Bm G Em A | D A Bm G D A G A.
// Bars 8 and 16 split into G and A, so the phrase ends on the dominant.

#include "song.h"

#include <array>
#include <stdexcept>
#include <vector>

namespace pelgor::music {

int keyOf(std::string_view name) {
    if (name.size() < 2)
        throw std::invalid_argument("note name too short");
    static constexpr std::array<int, 7> kSteps{9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name[0] < 'A' || name[0] > 'G')
        throw std::invalid_argument("note name must start with A..G");
    int pitch = kSteps[static_cast<std::size_t>(name[0] - 'A')];
    std::size_t i = 1;
    if (name[i] == '#') {
        ++pitch;
        ++i;
    } else if (name[i] == 'b') {
        --pitch;
        ++i;
    }
    bool negative = false;
    if (i < name.size() && name[i] == '-') {
        negative = true;
        ++i;
    }
    if (i >= name.size())
        throw std::invalid_argument("note name needs an octave");
    int octave = 0;
    for (; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            throw std::invalid_argument("bad octave in note name");
        octave = octave * 10 + (name[i] - '0');
        if (octave > 10)
            throw std::invalid_argument("octave out of range");
    }
    const int key = (negative ? -octave + 1 : octave + 1) * 12 + pitch;
    if (key < 0 || key > 127)
        throw std::invalid_argument("note outside the MIDI range");
    return key;
}

namespace {

constexpr std::uint32_t kEighth = kTicksPerQuarter / 2;
constexpr std::uint32_t kSixteenth = kTicksPerQuarter / 4;

// ------------------------------------------------------------------ harmony

struct Chord {
    std::string_view name;
    int bass;               // root in the bass register
    std::array<int, 3> pad; // sustained strings, close voicing around D4
    std::array<int, 3> hit; // brass hits, a step higher
    std::array<int, 4> arp; // broken chord for the pizzicato
};

// Voicings move as little as possible from one chord to the next.
const std::array<Chord, 5> kChords{{
    {"D", 38, {62, 66, 69}, {66, 69, 74}, {62, 66, 69, 74}},
    {"A", 45, {61, 64, 69}, {64, 69, 73}, {57, 61, 64, 69}},
    {"Bm", 47, {62, 66, 71}, {66, 71, 74}, {59, 62, 66, 71}},
    {"G", 43, {62, 67, 71}, {67, 71, 74}, {55, 59, 62, 67}},
    {"Em", 40, {64, 67, 71}, {67, 71, 76}, {64, 67, 71, 76}},
}};

const Chord& chord(std::string_view name) {
    for (const Chord& c : kChords)
        if (c.name == name)
            return c;
    throw std::invalid_argument("unknown chord");
}

// ------------------------------------------------------------------ melody

// Position and length in eighth notes within the bar.
struct Note {
    int at;
    int len;
    std::string_view key;
};
using Phrase = std::vector<Note>;

// A: the theme.
const Phrase kTheme1{{0, 1, "D5"},  {1, 1, "F#5"}, {2, 2, "A5"},
                     {4, 1, "F#5"}, {5, 1, "A5"},  {6, 2, "D6"}};
const Phrase kTheme2{{0, 3, "C#6"}, {3, 1, "B5"}, {4, 1, "A5"}, {5, 1, "E5"}, {6, 2, "A5"}};
const Phrase kTheme3{{0, 1, "D6"},  {1, 1, "C#6"}, {2, 2, "B5"},
                     {4, 1, "F#5"}, {5, 1, "B5"},  {6, 2, "D6"}};
const Phrase kTheme4{{0, 2, "B5"}, {2, 1, "G5"}, {3, 1, "A5"}, {4, 3, "B5"}};
const Phrase kTheme6{{0, 3, "C#6"}, {3, 1, "B5"}, {4, 1, "A5"}, {5, 1, "B5"}, {6, 2, "C#6"}};
const Phrase kTheme7{{0, 1, "D6"}, {1, 1, "E6"}, {2, 2, "F#6"},
                     {4, 1, "E6"}, {5, 1, "D6"}, {6, 2, "B5"}};
// Over G then A, ending on the leading note.
const Phrase kTheme8{{0, 2, "G5"}, {2, 2, "B5"}, {4, 2, "E6"}, {6, 2, "C#6"}};

// A2: the second half climbs higher.
const Phrase kLift5{{0, 2, "D6"},  {2, 1, "A5"}, {3, 1, "D6"},
                    {4, 2, "F#6"}, {6, 1, "E6"}, {7, 1, "D6"}};
const Phrase kLift6{{0, 2, "C#6"}, {2, 2, "E6"}, {4, 2, "A5"}, {6, 2, "C#6"}};
const Phrase kLift7{{0, 1, "B5"}, {1, 1, "C#6"}, {2, 2, "D6"}, {4, 3, "F#6"}, {7, 1, "E6"}};
const Phrase kLift8{{0, 2, "B5"}, {2, 2, "G5"}, {4, 2, "A5"}, {6, 2, "C#6"}};

// B: three-three-two against the four-on-the-floor.
const Phrase kBridge1{{0, 3, "D6"}, {3, 3, "C#6"}, {6, 2, "B5"}};
const Phrase kBridge2{{0, 3, "B5"}, {3, 3, "A5"}, {6, 2, "G5"}};
const Phrase kBridge3{{0, 3, "A5"}, {3, 3, "B5"}, {6, 2, "A5"}};
const Phrase kBridge4{{0, 2, "E5"}, {2, 2, "A5"}, {4, 4, "C#6"}};
const Phrase kBridge6{{0, 3, "D6"}, {3, 3, "B5"}, {6, 2, "G5"}};
const Phrase kBridge7{{0, 2, "E5"}, {2, 2, "G5"}, {4, 2, "B5"}, {6, 2, "E6"}};
const Phrase kBridge8{{0, 2, "A5"}, {2, 2, "C#6"}, {4, 4, "E6"}};

// C: the way home; the last E5 steps down to the D5 that opens bar 1.
const Phrase kHome7{{0, 2, "B5"}, {2, 2, "D6"}, {4, 1, "B5"}, {5, 1, "G5"}, {6, 2, "B5"}};
const Phrase kHome8{{0, 3, "C#6"}, {3, 1, "B5"}, {4, 2, "A5"}, {6, 2, "E5"}};

// ------------------------------------------------------------------ drums

constexpr int kKick = 36;
constexpr int kSnare = 38;
constexpr int kClap = 39;
constexpr int kFloorTom = 41;
constexpr int kClosedHat = 42;
constexpr int kLowTom = 45;
constexpr int kOpenHat = 46;
constexpr int kMidTom = 47;
constexpr int kCrash = 49;
constexpr int kHighTom = 50;
constexpr int kRide = 51;

// One character per sixteenth: 'X' accent, 'x' normal, 'o' soft, '.' rest.
struct DrumLine {
    int key;
    std::string_view hits;
};
using DrumBar = std::vector<DrumLine>;

const DrumBar kRockBeat{
    {kKick, "x.....x.x......."}, {kSnare, "....x.......x..."}, {kClosedHat, "X.x.X.x.X.x.X.x."}};
const DrumBar kDriveBeat{{kKick, "x.....x.x.....x."},
                         {kSnare, "....X.......X..."},
                         {kClosedHat, "X.x.X.x.X.x.X..."},
                         {kOpenHat, "..............o."}};
const DrumBar kFloorBeat{{kKick, "x...x...x...x..."},
                         {kSnare, "....x.......x..."},
                         {kClap, "....x.......x..."},
                         {kClosedHat, "o...o...o...o..."},
                         {kOpenHat, "..x...x...x...x."}};
const DrumBar kRideBeat{
    {kKick, "x.....x.x.....x."}, {kSnare, "....X.......X..."}, {kRide, "X.x.X.x.X.x.X.x."}};
const DrumBar kRollFill{
    {kKick, "x.....x.x......."}, {kSnare, "....x.......oxxX"}, {kClosedHat, "X.x.X.x.X.x....."}};
const DrumBar kBuildFill{
    {kKick, "x.....x.x......."}, {kSnare, "....x...x.x.oxxX"}, {kClosedHat, "X.x.X.x........."}};
const DrumBar kTomFill{{kKick, "x...x...x......."},      {kSnare, "....x..........."},
                       {kClosedHat, "o...o..........."}, {kHighTom, "........xx......"},
                       {kMidTom, "..........xx...."},    {kLowTom, "............xx.."},
                       {kFloorTom, "..............xX"}};
const DrumBar kTurnFill{{kKick, "x.....x.x......."},
                        {kSnare, "....X...oxox...."},
                        {kHighTom, "............xx.."},
                        {kLowTom, "..............xX"}};

int drumVelocity(char c) {
    switch (c) {
    case 'X':
        return 120;
    case 'x':
        return 98;
    case 'o':
        return 70;
    default:
        return 0;
    }
}

// ------------------------------------------------------------------ the plan

enum class Section { A, A2, B, C };
enum class BassStyle { Pulse, Fifths, WalkDown };

struct Bar {
    Section section;
    std::vector<std::string_view> chords; // one for the bar, or one per half bar
    const Phrase* melody;
    const DrumBar* drums;
    BassStyle bass;
};

std::vector<Bar> plan() {
    using S = Section;
    using B = BassStyle;
    return {
        {S::A, {"D"}, &kTheme1, &kRockBeat, B::Pulse},
        {S::A, {"A"}, &kTheme2, &kRockBeat, B::Pulse},
        {S::A, {"Bm"}, &kTheme3, &kRockBeat, B::Pulse},
        {S::A, {"G"}, &kTheme4, &kRockBeat, B::Pulse},
        {S::A, {"D"}, &kTheme1, &kRockBeat, B::Pulse},
        {S::A, {"A"}, &kTheme6, &kRockBeat, B::Pulse},
        {S::A, {"Bm"}, &kTheme7, &kRockBeat, B::Pulse},
        {S::A, {"G", "A"}, &kTheme8, &kRollFill, B::Pulse},

        {S::A2, {"D"}, &kTheme1, &kDriveBeat, B::Pulse},
        {S::A2, {"A"}, &kTheme2, &kDriveBeat, B::Pulse},
        {S::A2, {"Bm"}, &kTheme3, &kDriveBeat, B::Pulse},
        {S::A2, {"G"}, &kTheme4, &kDriveBeat, B::Pulse},
        {S::A2, {"D"}, &kLift5, &kDriveBeat, B::Pulse},
        {S::A2, {"A"}, &kLift6, &kDriveBeat, B::Pulse},
        {S::A2, {"Bm"}, &kLift7, &kDriveBeat, B::Pulse},
        {S::A2, {"G", "A"}, &kLift8, &kBuildFill, B::Pulse},

        {S::B, {"Bm"}, &kBridge1, &kFloorBeat, B::Fifths},
        {S::B, {"G"}, &kBridge2, &kFloorBeat, B::Fifths},
        {S::B, {"D"}, &kBridge3, &kFloorBeat, B::Fifths},
        {S::B, {"A"}, &kBridge4, &kFloorBeat, B::Fifths},
        {S::B, {"Bm"}, &kBridge1, &kFloorBeat, B::Fifths},
        {S::B, {"G"}, &kBridge6, &kFloorBeat, B::Fifths},
        {S::B, {"Em"}, &kBridge7, &kFloorBeat, B::Fifths},
        {S::B, {"A"}, &kBridge8, &kTomFill, B::WalkDown},

        {S::C, {"D"}, &kTheme1, &kRideBeat, B::Pulse},
        {S::C, {"A"}, &kTheme2, &kRideBeat, B::Pulse},
        {S::C, {"Bm"}, &kTheme3, &kRideBeat, B::Pulse},
        {S::C, {"G"}, &kTheme4, &kRideBeat, B::Pulse},
        {S::C, {"D"}, &kLift5, &kRideBeat, B::Pulse},
        {S::C, {"A"}, &kLift6, &kRideBeat, B::Pulse},
        {S::C, {"G"}, &kHome7, &kRideBeat, B::Pulse},
        {S::C, {"A"}, &kHome8, &kTurnFill, B::WalkDown},
    };
}

const Chord& chordAt(const Bar& bar, int eighth) {
    const std::size_t half = bar.chords.size() == 1 ? 0 : static_cast<std::size_t>(eighth / 4);
    return chord(bar.chords.at(half));
}

bool opensSection(const std::vector<Bar>& bars, std::size_t index) {
    return index == 0 || bars[index - 1].section != bars[index].section;
}

void setUp(MidiTrack& track, int channel, int program, int volume, int pan, int reverb,
           int chorus) {
    track.programChange(0, channel, program);
    track.controlChange(0, channel, 7, volume);
    track.controlChange(0, channel, 10, pan);
    track.controlChange(0, channel, 91, reverb);
    track.controlChange(0, channel, 93, chorus);
}

} // namespace

MidiFile composeSong() {
    const std::vector<Bar> bars = plan();
    if (bars.size() != static_cast<std::size_t>(kBars))
        throw std::logic_error("the plan does not fill the song");

    MidiFile file(kTicksPerQuarter);
    MidiTrack& conductor = file.addTrack("Pelgor");
    conductor.tempo(0, kTempoBpm);
    conductor.timeSignature(0, kBeatsPerBar, 2);
    conductor.keySignature(0, 2, false);

    MidiTrack& lead = file.addTrack("Lead");
    MidiTrack& twin = file.addTrack("Lead double");
    MidiTrack& bass = file.addTrack("Bass");
    MidiTrack& hits = file.addTrack("Brass hits");
    MidiTrack& pad = file.addTrack("Strings");
    MidiTrack& arp = file.addTrack("Pizzicato");
    MidiTrack& drums = file.addTrack("Drums");

    // GM programs (from 0): 81 saw lead, 62 synth brass, 38 synth bass,
    // 61 brass section, 48 string ensemble, 45 pizzicato strings, 0 standard kit.
    setUp(lead, kLeadChannel, 81, 96, 64, 45, 20);
    setUp(twin, kDoubleChannel, 62, 88, 50, 40, 30);
    setUp(bass, kBassChannel, 38, 120, 64, 20, 0);
    setUp(hits, kStabChannel, 61, 110, 82, 40, 10);
    setUp(pad, kPadChannel, 48, 62, 40, 80, 40);
    setUp(arp, kArpChannel, 45, 84, 92, 50, 0);
    setUp(drums, kDrumChannel, 0, 122, 64, 35, 0);

    static constexpr std::array<int, 8> kPulse{0, 0, 12, 0, 0, 0, 12, 0};
    static constexpr std::array<int, 8> kFifths{0, 0, 12, 0, 7, 0, 12, 7};
    static constexpr std::array<int, 8> kWalkDown{0, 0, 12, 0, 0, -2, -3, -5};
    static constexpr std::array<int, 8> kArpOrder{0, 1, 2, 3, 2, 1, 2, 3};

    for (std::size_t b = 0; b < bars.size(); ++b) {
        const Bar& bar = bars[b];
        const std::uint32_t start = static_cast<std::uint32_t>(b) * kTicksPerBar;
        auto at = [start](int eighth) {
            return start + static_cast<std::uint32_t>(eighth) * kEighth;
        };
        const bool full = bar.section == Section::A2 || bar.section == Section::C;

        if (opensSection(bars, b)) {
            static constexpr std::array<std::string_view, 4> kNames{"A", "A2", "B", "C"};
            conductor.marker(start, kNames[static_cast<std::size_t>(bar.section)]);
            drums.note(start, kSixteenth, kDrumChannel, kCrash, 118);
        }

        // Lead, and in the fuller sections the same line an octave down on brass.
        for (const Note& n : *bar.melody) {
            const int key = keyOf(n.key);
            const int velocity = n.at % 4 == 0 ? 108 : 96;
            const std::uint32_t length = static_cast<std::uint32_t>(n.len) * kEighth - 24;
            lead.note(at(n.at), length, kLeadChannel, key, velocity);
            if (full)
                twin.note(at(n.at), length, kDoubleChannel, key - 12, velocity - 16);
        }

        // Bass: driving eighths.
        const auto& shape = bar.bass == BassStyle::Pulse    ? kPulse
                            : bar.bass == BassStyle::Fifths ? kFifths
                                                            : kWalkDown;
        for (int e = 0; e < 8; ++e) {
            const int key = chordAt(bar, e).bass + shape[static_cast<std::size_t>(e)];
            bass.note(at(e), kEighth - 40, kBassChannel, key, e % 2 == 0 ? 104 : 88);
        }

        // Strings hold each chord.
        const int padVelocity = bar.section == Section::A   ? 58
                                : bar.section == Section::B ? 74
                                                            : 66;
        const int span = 8 / static_cast<int>(bar.chords.size());
        for (int e = 0; e < 8; e += span) {
            for (int key : chordAt(bar, e).pad)
                pad.note(at(e), static_cast<std::uint32_t>(span) * kEighth - 12, kPadChannel, key,
                         padVelocity);
        }

        // Brass hits on the off-beats.
        if (full) {
            for (int e = 1; e < 8; e += 2) {
                for (int key : chordAt(bar, e).hit)
                    hits.note(at(e), kSixteenth, kStabChannel, key, e % 4 == 3 ? 86 : 76);
            }
        }

        // Pizzicato arpeggios in the bridge and the finale.
        if (bar.section == Section::B || bar.section == Section::C) {
            const int base = bar.section == Section::B ? 78 : 62;
            for (int e = 0; e < 8; ++e) {
                const int key =
                    chordAt(bar, e)
                        .arp[static_cast<std::size_t>(kArpOrder[static_cast<std::size_t>(e)])];
                arp.note(at(e), kEighth - 30, kArpChannel, key, e % 2 == 0 ? base + 8 : base);
            }
        }

        for (const DrumLine& line : *bar.drums) {
            for (std::size_t s = 0; s < line.hits.size(); ++s) {
                const int velocity = drumVelocity(line.hits[s]);
                if (velocity > 0)
                    drums.note(start + static_cast<std::uint32_t>(s) * kSixteenth, kSixteenth / 2,
                               kDrumChannel, line.key, velocity);
            }
        }
    }

    for (MidiTrack& track : file.tracks())
        track.endAt(kSongTicks);
    return file;
}

bool writeSong(const std::string& path) {
    return composeSong().save(path);
}

} // namespace pelgor::music
