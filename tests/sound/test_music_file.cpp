// Checks the race music: the MIDI writer and the file it makes of the song.
// The file is read back with a reader written here, independent of the writer.

#include "midi_writer.h"
#include "song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using pelgor::music::Bytes;

namespace {

// ------------------------------------------------------------------ reader

struct Event {
    // Absolute time in ticks from the start of the track, summed by readTrack from the delta times
    // the file stores, so events can be compared without walking the track again.
    std::uint32_t tick = 0;
    std::uint8_t status = 0; // 0x80..0xEF channel message, 0xFF meta, 0xF0/0xF7 sysex
    std::uint8_t metaType = 0;
    Bytes data; // channel data bytes, or the meta/sysex payload
    int channel() const { return status & 0x0F; }
    int kind() const { return status & 0xF0; }
    // A note-on with velocity 0 counts as a release, so it is excluded here and accepted by
    // isNoteOff. Testing the kind first also keeps at(1) away from one-byte events, where it would
    // throw.
    bool isNoteOn() const { return kind() == 0x90 && data.at(1) > 0; }
    bool isNoteOff() const { return kind() == 0x80 || (kind() == 0x90 && data.at(1) == 0); }
    bool isMeta(std::uint8_t type) const { return status == 0xFF && metaType == type; }
};

struct Track {
    std::vector<Event> events;
};

struct Smf {
    int format = -1;
    // The count the header claims, kept apart from tracks.size(), which counts the MTrk chunks
    // really found, so that tests can compare the two.
    int declaredTracks = 0;
    int division = 0;
    std::vector<Track> tracks;
};

// A forward-only cursor over the bytes from begin up to, but not including, end. Each read checks
// that limit and throws, so a malformed length shows up as an exception and not as bytes taken
// from the next chunk.
class Reader {
  public:
    // The default end is cut down to the buffer's size, so Reader(bytes) covers the whole file.
    // Only end is clamped: begin has to lie within the buffer.
    explicit Reader(const Bytes& bytes, std::size_t begin = 0, std::size_t end = SIZE_MAX)
        : bytes_(bytes), pos_(begin), end_(std::min(end, bytes.size())) {}

    bool atEnd() const { return pos_ >= end_; }
    std::size_t pos() const { return pos_; }

    std::uint8_t byte() {
        if (pos_ >= end_)
            throw std::runtime_error("read past the end of the chunk");
        return bytes_[pos_++];
    }
    std::uint8_t peek() const {
        if (pos_ >= end_)
            throw std::runtime_error("read past the end of the chunk");
        return bytes_[pos_];
    }
    // Most significant byte first, as MIDI files store their numbers: 0x01 0xE0 gives (1 << 8) |
    // 0xE0 = 480. A count of up to 4 fits the result.
    std::uint32_t big(int count) {
        std::uint32_t v = 0;
        for (int i = 0; i < count; ++i)
            v = (v << 8) | byte();
        return v;
    }
    // Each byte adds seven bits, highest group first, and a clear top bit marks the last one. For
    // 0x81 0x00, v becomes 1, then (1 << 7) | 0 = 128. Four bytes carry 28 bits, so v cannot
    // overflow.
    std::uint32_t varLen() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte();
            v = (v << 7) | (b & 0x7Fu);
            if ((b & 0x80u) == 0)
                return v;
        }
        throw std::runtime_error("variable-length value longer than four bytes");
    }
    std::string tag() {
        std::string t;
        for (int i = 0; i < 4; ++i)
            t.push_back(static_cast<char>(byte()));
        return t;
    }
    Bytes take(std::size_t n) {
        // Compares n with what is left instead of adding it to pos_, so a huge length read from
        // the file cannot wrap round and pass the check.
        if (n > end_ - pos_)
            throw std::runtime_error("payload runs past the end of the chunk");
        Bytes out(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                  bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return out;
    }

  private:
    // A reference, not a copy: the buffer must outlive the reader and must not change size while
    // it is in use.
    const Bytes& bytes_;
    std::size_t pos_;
    std::size_t end_;
};

// Decodes one MTrk payload, given as offsets into the whole file. It returns only tracks whose
// last event is an end-of-track with no payload; everything else throws, so callers may rely on
// events.back() being that event.
Track readTrack(const Bytes& bytes, std::size_t begin, std::size_t end) {
    Reader r(bytes, begin, end);
    Track track;
    std::uint32_t tick = 0;
    std::uint8_t running = 0;
    bool ended = false;
    while (!r.atEnd()) {
        // The loop comes round again only while bytes remain, so reaching this point after the
        // end-of-track event means the chunk holds something behind it.
        if (ended)
            throw std::runtime_error("data after the end-of-track event");
        tick += r.varLen();
        Event e;
        e.tick = tick;
        // Only peeked at, because a byte below 0x80 is no status: it is already the first data
        // byte of an event under running status and must stay unread for the data loop below.
        std::uint8_t status = r.peek();
        if (status & 0x80u) {
            r.byte();
        } else {
            // Zero can stand for "none yet" because every real status byte has its top bit set.
            if (running == 0)
                throw std::runtime_error("running status without a previous status");
            status = running;
        }
        e.status = status;
        if (status == 0xFF) {
            e.metaType = r.byte();
            // The argument is evaluated before take runs, so the length bytes are consumed first
            // and the payload is copied from just behind them.
            e.data = r.take(r.varLen());
            if (e.metaType == 0x2F) {
                if (!e.data.empty())
                    throw std::runtime_error("end-of-track with a payload");
                ended = true;
            }
            // Meta and sysex events cancel running status, so the next channel message has to
            // bring its own status byte. A writer that left it out would be caught by the check
            // above.
            running = 0;
        } else if (status == 0xF0 || status == 0xF7) {
            e.data = r.take(r.varLen());
            running = 0;
        } else if (status >= 0xF0) {
            // What gets here is 0xF1 to 0xF6 and 0xF8 to 0xFE, since 0xF0, 0xF7 and 0xFF were
            // handled above.
            throw std::runtime_error("system message inside a track");
        } else {
            const int kind = status & 0xF0;
            // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other
            // channel messages two. A wrong length here would shift the reading of all that
            // follows in the track.
            const int length = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            for (int i = 0; i < length; ++i) {
                const std::uint8_t b = r.byte();
                // A set top bit marks a status byte, so finding one here means the message was cut
                // short.
                if (b & 0x80u)
                    throw std::runtime_error("data byte with the top bit set");
                e.data.push_back(b);
            }
            running = status;
        }
        track.events.push_back(std::move(e));
    }
    // Also catches an empty chunk, for which the loop never runs.
    if (!ended)
        throw std::runtime_error("track without an end-of-track event");
    return track;
}

// Reads the header, then walks the chunks to the end of the file. It does not compare the declared
// track count with the tracks found; that is left to the tests.
Smf readSmf(const Bytes& bytes) {
    Reader r(bytes);
    if (r.tag() != "MThd")
        throw std::runtime_error("missing MThd");
    if (r.big(4) != 6)
        throw std::runtime_error("header chunk length is not 6");
    Smf smf;
    smf.format = static_cast<int>(r.big(2));
    smf.declaredTracks = static_cast<int>(r.big(2));
    smf.division = static_cast<int>(r.big(2));
    while (!r.atEnd()) {
        const std::string tag = r.tag();
        const std::uint32_t length = r.big(4);
        const std::size_t begin = r.pos();
        // Checked before readTrack is called, because Reader would quietly clamp an end beyond the
        // buffer and the wrong length would go unnoticed.
        if (length > bytes.size() - begin)
            throw std::runtime_error("chunk length runs past the end of the file");
        if (tag == "MTrk")
            smf.tracks.push_back(readTrack(bytes, begin, begin + length));
        // readTrack works with a reader of its own, so r still stands at the start of the payload
        // and has to be moved past it. Chunks of other types are skipped by the same step.
        r.take(length);
    }
    return smf;
}

// ------------------------------------------------------------------ helpers

struct Sounding {
    // A note that has been struck and not yet released; pairNotes keeps it under its channel and
    // key.
    std::uint32_t start;
    int velocity;
};

struct PlayedNote {
    int channel;
    int key;
    std::uint32_t start;
    std::uint32_t end;
};

// Pairs note-ons with note-offs over the whole file; records failures.
std::vector<PlayedNote> pairNotes(const Smf& smf) {
    std::vector<PlayedNote> notes;
    for (std::size_t t = 0; t < smf.tracks.size(); ++t) {
        // Notes are matched within one track, by channel and key. A release in another track does
        // not close a note, and the map starts empty for each track.
        std::map<std::pair<int, int>, Sounding> open;
        for (const Event& e : smf.tracks[t].events) {
            if (e.isNoteOn()) {
                const auto key = std::make_pair(e.channel(), static_cast<int>(e.data[0]));
                EXPECT_FALSE(open.count(key))
                    << "track " << t << " key " << key.second << " struck again at tick " << e.tick
                    << " while still sounding";
                open[key] = {e.tick, e.data[1]};
            } else if (e.isNoteOff()) {
                const auto key = std::make_pair(e.channel(), static_cast<int>(e.data[0]));
                auto it = open.find(key);
                EXPECT_NE(it, open.end()) << "track " << t << " note-off without note-on, key "
                                          << key.second << " tick " << e.tick;
                // EXPECT_NE records a failure but lets the function run on, so this check is what
                // keeps the end iterator from being dereferenced.
                if (it == open.end())
                    continue;
                EXPECT_GT(e.tick, it->second.start) << "zero-length note";
                notes.push_back({key.first, key.second, it->second.start, e.tick});
                // Freeing the key lets it be struck again at this same tick, provided the release
                // comes first in the file.
                open.erase(it);
            }
        }
        // Notes still open here are reported but not returned, so the result holds completed notes
        // only, in the order of their releases within each track.
        EXPECT_TRUE(open.empty()) << "track " << t << " leaves " << open.size()
                                  << " notes sounding";
    }
    return notes;
}

// Seconds from the start to `tick`, following every tempo change of the file.
double secondsAt(const Smf& smf, std::uint32_t tick) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tempos; // tick, microseconds per quarter
    for (const Track& track : smf.tracks)
        for (const Event& e : track.events)
            if (e.isMeta(0x51) && e.data.size() == 3)
                tempos.emplace_back(e.tick, (e.data[0] << 16) | (e.data[1] << 8) | e.data[2]);
    // Tempo events are gathered from all tracks, and the sum below needs them in time order: when
    // - at is unsigned and would wrap if a tempo came before the previous one.
    std::sort(tempos.begin(), tempos.end());
    double seconds = 0;
    std::uint32_t at = 0;
    std::uint32_t micros = 500000; // the default of 120 bpm until the first tempo event
    for (const auto& [when, value] : tempos) {
        if (when >= tick)
            break;
        // Adds the stretch played at the old tempo before switching to the new one. With 96 ticks
        // per quarter and 400000 microseconds set at tick 0, tick 96 lies at 96 * 400000 / 1e6 /
        // 96 = 0.4 seconds.
        seconds += double(when - at) * micros / 1e6 / smf.division;
        at = when;
        micros = value;
    }
    return seconds + double(tick - at) * micros / 1e6 / smf.division;
}

std::uint32_t endOfTrack(const Track& track) {
    return track.events.back().tick;
}

// Composes and parses the song once for the whole suite. The tests share the result, so they must
// only read it.
class SongFile : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        bytes_ = pelgor::music::composeSong().bytes();
        smf_ = readSmf(bytes_);
    }
    static Bytes bytes_;
    static Smf smf_;
};
Bytes SongFile::bytes_;
Smf SongFile::smf_;

// ------------------------------------------------------------------ writer

TEST(MidiWriter, VariableLengthQuantitiesMatchTheStandardTable) {
    // The entries sit at the edges where the encoding grows by a byte: 0x7F still fits seven bits,
    // while 0x80 needs a second byte. Each value is also read back through Reader.
    const std::vector<std::pair<std::uint32_t, Bytes>> table{
        {0x00, {0x00}},
        {0x40, {0x40}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x2000, {0xC0, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x100000, {0xC0, 0x80, 0x00}},
        {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
        {0x200000, {0x81, 0x80, 0x80, 0x00}},
        {0x8000000, {0xC0, 0x80, 0x80, 0x00}},
        {0xFFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& [value, expected] : table) {
        Bytes out;
        pelgor::music::appendVarLen(out, value);
        EXPECT_EQ(out, expected) << "value " << value;
        Reader r(out);
        EXPECT_EQ(r.varLen(), value);
    }
    Bytes out;
    // The first value that needs a 29th bit, one more than four groups of seven can hold.
    EXPECT_THROW(pelgor::music::appendVarLen(out, 0x10000000), std::out_of_range);
}

TEST(MidiWriter, RejectsValuesMidiCannotCarry) {
    pelgor::music::MidiTrack track("t");
    EXPECT_THROW(track.note(0, 10, 0, 128, 100), std::invalid_argument);
    EXPECT_THROW(track.note(0, 10, 16, 60, 100), std::invalid_argument);
    // A note-on with velocity 0 means a release, so such a note would never sound.
    EXPECT_THROW(track.note(0, 10, 0, 60, 0), std::invalid_argument);
    EXPECT_THROW(track.note(0, 0, 0, 60, 100), std::invalid_argument);
    EXPECT_THROW(track.programChange(0, 0, 128), std::invalid_argument);
    EXPECT_THROW(track.controlChange(0, 0, 7, 200), std::invalid_argument);
    // 0x2F is the end-of-track event. Placed by hand it could end the track before its other
    // events.
    EXPECT_THROW(track.meta(0, 0x2F, {}), std::invalid_argument);
    // The refused calls must leave nothing behind in the track, not even half a note.
    EXPECT_EQ(track.eventCount(), 0u);
    EXPECT_THROW(pelgor::music::MidiFile(0), std::invalid_argument);
    EXPECT_THROW(pelgor::music::MidiFile(96).bytes(), std::logic_error);
}

TEST(MidiWriter, WritesEventsInTimeOrderWithNoteOffsFirst) {
    pelgor::music::MidiFile file(96);
    auto& track = file.addTrack("order");
    // Added out of order on purpose; the same key is struck twice back to back.
    track.note(96, 96, 3, 64, 90);
    track.note(0, 96, 3, 64, 80);
    track.programChange(0, 3, 10);
    track.tempo(0, 150.0);
    track.endAt(400);

    const Smf smf = readSmf(file.bytes());
    ASSERT_EQ(smf.tracks.size(), 1u);
    EXPECT_EQ(smf.format, 0);
    EXPECT_EQ(smf.declaredTracks, 1);
    EXPECT_EQ(smf.division, 96);
    const auto& ev = smf.tracks[0].events;

    std::vector<std::uint32_t> ticks;
    for (const Event& e : ev)
        ticks.push_back(e.tick);
    EXPECT_TRUE(std::is_sorted(ticks.begin(), ticks.end()));

    // At tick 0 the program change comes before the first note-on.
    const auto program =
        std::find_if(ev.begin(), ev.end(), [](const Event& e) { return e.kind() == 0xC0; });
    const auto firstOn =
        std::find_if(ev.begin(), ev.end(), [](const Event& e) { return e.isNoteOn(); });
    ASSERT_NE(program, ev.end());
    ASSERT_NE(firstOn, ev.end());
    EXPECT_LT(program - ev.begin(), firstOn - ev.begin());
    // Velocity 80 belongs to the note at tick 0, which was added second, so this shows that time
    // decides the order and not the order of the calls.
    EXPECT_EQ(firstOn->data[1], 80);

    // At tick 96 the first note stops before the second starts.
    int offAt96 = -1, onAt96 = -1;
    for (int i = 0; i < static_cast<int>(ev.size()); ++i) {
        if (ev[i].tick != 96)
            continue;
        if (ev[i].isNoteOff())
            offAt96 = i;
        if (ev[i].isNoteOn())
            onAt96 = i;
    }
    // Still -1 if no such event was found at tick 96, in which case comparing the positions would
    // mean nothing.
    ASSERT_GE(offAt96, 0);
    ASSERT_GE(onAt96, 0);
    EXPECT_LT(offAt96, onAt96);

    EXPECT_TRUE(ev.back().isMeta(0x2F));
    EXPECT_EQ(ev.back().tick, 400u);
    const std::vector<PlayedNote> notes = pairNotes(smf);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NEAR(secondsAt(smf, 96), 60.0 / 150.0, 1e-6);
}

TEST(MidiWriter, TrackEndsNoEarlierThanItsLastEvent) {
    pelgor::music::MidiFile file(480);
    auto& track = file.addTrack("");
    track.note(1000, 500, 0, 60, 100);
    track.endAt(200);
    const Smf smf = readSmf(file.bytes());
    ASSERT_EQ(smf.tracks.size(), 1u);
    // The note's release at 1000 + 500 = 1500 outranks the requested end at 200.
    EXPECT_EQ(endOfTrack(smf.tracks[0]), 1500u);
}

TEST(NoteNames, GiveTheirMidiKeys) {
    using pelgor::music::keyOf;
    // Keys count semitones from C-1 = 0, twelve to an octave: C4 is (4 + 1) * 12 = 60, and Bb3 is
    // 48 + 11 - 1 = 58. G#9 would be 128, one past the highest key.
    EXPECT_EQ(keyOf("C4"), 60);
    EXPECT_EQ(keyOf("A4"), 69);
    EXPECT_EQ(keyOf("C-1"), 0);
    EXPECT_EQ(keyOf("G9"), 127);
    EXPECT_EQ(keyOf("F#5"), 78);
    EXPECT_EQ(keyOf("Bb3"), 58);
    EXPECT_EQ(keyOf("C#6") - keyOf("D5"), 11);
    EXPECT_THROW(keyOf("H4"), std::invalid_argument);
    EXPECT_THROW(keyOf("C"), std::invalid_argument);
    EXPECT_THROW(keyOf("G#9"), std::invalid_argument);
    EXPECT_THROW(keyOf("D5x"), std::invalid_argument);
}

// ------------------------------------------------------------------ the song

TEST_F(SongFile, IsAFormatOneFileWhoseChunksAddUp) {
    EXPECT_EQ(smf_.format, 1);
    EXPECT_EQ(smf_.division, pelgor::music::kTicksPerQuarter);
    EXPECT_GE(smf_.tracks.size(), 4u);
    EXPECT_EQ(static_cast<std::size_t>(smf_.declaredTracks), smf_.tracks.size());

    // Walk the chunks by their lengths: they must end exactly at the end of the file.
    std::size_t pos = 14;
    int chunks = 0;
    while (pos + 8 <= bytes_.size()) {
        const std::uint32_t length = (bytes_[pos + 4] << 24) | (bytes_[pos + 5] << 16) |
                                     (bytes_[pos + 6] << 8) | bytes_[pos + 7];
        pos += 8 + length;
        ++chunks;
    }
    EXPECT_EQ(pos, bytes_.size());
    EXPECT_EQ(chunks, smf_.declaredTracks);
}

TEST_F(SongFile, EveryTrackEndsOnceAndAllEndTogether) {
    for (const Track& track : smf_.tracks) {
        ASSERT_FALSE(track.events.empty());
        EXPECT_TRUE(track.events.back().isMeta(0x2F));
        const auto ends = std::count_if(track.events.begin(), track.events.end(),
                                        [](const Event& e) { return e.isMeta(0x2F); });
        EXPECT_EQ(ends, 1);
        // The loop restarts cleanly only if no track runs on past the others.
        EXPECT_EQ(endOfTrack(track), endOfTrack(smf_.tracks.front()));
    }
    // The song is a whole number of bars.
    const std::uint32_t bar = static_cast<std::uint32_t>(smf_.division) * 4;
    EXPECT_EQ(endOfTrack(smf_.tracks.front()) % bar, 0u);
}

TEST_F(SongFile, SetsItsTempoAndMeterAtTheStart) {
    const Track& conductor = smf_.tracks.front();
    const auto tempo = std::find_if(conductor.events.begin(), conductor.events.end(),
                                    [](const Event& e) { return e.isMeta(0x51); });
    ASSERT_NE(tempo, conductor.events.end());
    EXPECT_EQ(tempo->tick, 0u);
    ASSERT_EQ(tempo->data.size(), 3u);
    const double micros = (tempo->data[0] << 16) | (tempo->data[1] << 8) | tempo->data[2];
    const double bpm = 60e6 / micros;
    EXPECT_GE(bpm, 140.0);
    EXPECT_LE(bpm, 180.0);

    const auto meter = std::find_if(conductor.events.begin(), conductor.events.end(),
                                    [](const Event& e) { return e.isMeta(0x58); });
    ASSERT_NE(meter, conductor.events.end());
    EXPECT_EQ(meter->data.at(0), 4);
    // The meter's lower number is stored as a power of two, so 2 means quarter notes and the meter
    // is 4/4.
    EXPECT_EQ(meter->data.at(1), 2);
}

TEST_F(SongFile, LastsBetweenHalfAMinuteAndAMinute) {
    std::uint32_t lastTick = 0;
    for (const Track& track : smf_.tracks)
        lastTick = std::max(lastTick, endOfTrack(track));
    const double seconds = secondsAt(smf_, lastTick);
    EXPECT_GE(seconds, 30.0);
    EXPECT_LE(seconds, 60.0);

    // Music plays through the whole loop: no silent stretch of a bar or more.
    std::vector<PlayedNote> notes = pairNotes(smf_);
    ASSERT_FALSE(notes.empty());
    // pairNotes returns notes track by track, but the sweep below needs them by start time across
    // all tracks.
    std::sort(notes.begin(), notes.end(),
              [](const PlayedNote& a, const PlayedNote& b) { return a.start < b.start; });
    const std::uint32_t bar = static_cast<std::uint32_t>(smf_.division) * 4;
    EXPECT_LT(notes.front().start, bar / 4);
    // The latest release seen so far. A note that starts a bar or more after it follows a silence;
    // taking the maximum keeps a short note from hiding a longer one that still sounds.
    std::uint32_t covered = 0;
    for (const PlayedNote& n : notes) {
        EXPECT_LT(n.start, covered + bar) << "silence before tick " << n.start;
        covered = std::max(covered, n.end);
    }
    EXPECT_GT(covered + bar / 4, lastTick);
    EXPECT_LE(covered, lastTick);
}

TEST_F(SongFile, EveryNoteIsReleased) {
    const std::vector<PlayedNote> notes = pairNotes(smf_);
    std::size_t ons = 0;
    for (const Track& track : smf_.tracks)
        ons += static_cast<std::size_t>(std::count_if(track.events.begin(), track.events.end(),
                                                      [](const Event& e) { return e.isNoteOn(); }));
    // pairNotes leaves out notes that are never released, so equal counts mean that each note-on
    // found its note-off.
    EXPECT_EQ(notes.size(), ons);
    EXPECT_GT(ons, 500u);
}

TEST_F(SongFile, ChoosesAnInstrumentBeforeEachChannelPlays) {
    std::map<int, std::uint32_t> firstNote;
    std::map<int, std::uint32_t> programAt;
    for (const Track& track : smf_.tracks) {
        for (const Event& e : track.events) {
            if (e.isNoteOn() && !firstNote.count(e.channel()))
                firstNote[e.channel()] = e.tick;
            if (e.kind() == 0xC0 && !programAt.count(e.channel())) {
                programAt[e.channel()] = e.tick;
                // Checks the order in the file, which matters when both events share a tick; the
                // loop below compares the ticks as well.
                EXPECT_FALSE(firstNote.count(e.channel()))
                    << "channel " << e.channel() << " played before its program change";
            }
        }
    }
    EXPECT_GE(firstNote.size(), 4u);
    for (const auto& [channel, tick] : firstNote) {
        ASSERT_TRUE(programAt.count(channel)) << "channel " << channel << " has no program";
        EXPECT_LE(programAt[channel], tick);
    }
}

TEST_F(SongFile, HasDrumsOnThePercussionChannel) {
    std::set<int> drumKeys;
    for (const PlayedNote& n : pairNotes(smf_))
        if (n.channel == pelgor::music::kDrumChannel)
            drumKeys.insert(n.key);
    EXPECT_TRUE(drumKeys.count(36)) << "no bass drum";
    EXPECT_TRUE(drumKeys.count(38)) << "no snare";
    for (int key : drumKeys) {
        EXPECT_GE(key, 35) << "not a General MIDI percussion key";
        EXPECT_LE(key, 81) << "not a General MIDI percussion key";
    }
}

TEST_F(SongFile, PitchedNotesStayInTheKeyOfTheKeySignature) {
    const Track& conductor = smf_.tracks.front();
    const auto key = std::find_if(conductor.events.begin(), conductor.events.end(),
                                  [](const Event& e) { return e.isMeta(0x59); });
    ASSERT_NE(key, conductor.events.end());
    ASSERT_EQ(key->data.size(), 2u);
    ASSERT_EQ(key->data[1], 0) << "a major key is expected";
    // The count is a signed byte in which flats are negative: 0xFF is -1, one flat.
    const int sharps = static_cast<std::int8_t>(key->data[0]);
    // Each sharp moves the tonic up seven semitones: two sharps give 14 % 12 = 2, which is D. One
    // flat gives -7, and adding 12 brings it to 5, which is F; without that the remainder would
    // stay negative.
    const int tonic = ((sharps * 7) % 12 + 12) % 12; // round the circle of fifths from C
    std::set<int> scale;
    for (int step : {0, 2, 4, 5, 7, 9, 11})
        scale.insert((tonic + step) % 12);

    int pitched = 0;
    for (const PlayedNote& n : pairNotes(smf_)) {
        if (n.channel == pelgor::music::kDrumChannel)
            continue;
        ++pitched;
        EXPECT_TRUE(scale.count(n.key % 12)) << "key " << n.key << " on channel " << n.channel
                                             << " at tick " << n.start << " is outside the key";
    }
    // Without this, a song of drums alone would pass, since the loop would have checked nothing.
    EXPECT_GT(pitched, 0);
}

TEST_F(SongFile, PartsKeepToTheirRegisters) {
    using namespace pelgor::music;
    std::map<int, std::pair<int, int>> range; // channel -> lowest, highest
    for (const PlayedNote& n : pairNotes(smf_)) {
        // Inserts only when the channel is new, starting both ends at this key; otherwise the
        // range found so far is left for the next two lines to widen.
        auto [it, fresh] = range.try_emplace(n.channel, n.key, n.key);
        it->second.first = std::min(it->second.first, n.key);
        it->second.second = std::max(it->second.second, n.key);
    }
    // These must stop the test, because operator[] below would insert a range of 0 to 0 for a
    // missing channel and report misleading limits.
    ASSERT_TRUE(range.count(kBassChannel));
    ASSERT_TRUE(range.count(kLeadChannel));
    ASSERT_TRUE(range.count(kPadChannel));
    EXPECT_GE(range[kBassChannel].first, 28);
    EXPECT_LT(range[kBassChannel].second, 60);
    EXPECT_GE(range[kLeadChannel].first, 60);
    EXPECT_LE(range[kLeadChannel].second, 96);
    EXPECT_GT(range[kLeadChannel].first, range[kBassChannel].second);
    EXPECT_GE(range[kPadChannel].first, 48);
    EXPECT_LE(range[kPadChannel].second, 84);
}

TEST_F(SongFile, IsWrittenToDiskAsComposed) {
    const auto path =
        std::filesystem::temp_directory_path() /
        ("pelgor_music_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
         std::to_string(reinterpret_cast<std::uintptr_t>(&bytes_)) + ".mid");
    ASSERT_TRUE(pelgor::music::writeSong(path.string()));
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. Stream buffer
    // iterators read raw bytes, where formatted input would skip those that look like white space.
    const Bytes onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the removal, because some platforms refuse to delete a file that is still
    // open.
    in.close();
    std::filesystem::remove(path);
    EXPECT_EQ(onDisk, bytes_);

    // The parent folders do not exist, so the write has to fail, and it must say so by returning
    // false, not by throwing.
    EXPECT_FALSE(pelgor::music::writeSong(
        (std::filesystem::temp_directory_path() / "pelgor_no_such_folder_x" / "a" / "Pelgor.mid")
            .string()));
}

} // namespace
