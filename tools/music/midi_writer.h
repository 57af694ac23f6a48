// A small writer for Standard MIDI Files (format 1), enough for the game's music.
//
// Events are collected per track with absolute times in ticks and written in time
// order. At the same tick a note-off always goes before anything else and a note-on
// after everything else, so repeated notes and program changes behave as expected.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelgor::music {

using Bytes = std::vector<std::uint8_t>;

// Appends a variable-length quantity (7 bits per byte, most significant first).
inline void appendVarLen(Bytes& out, std::uint32_t value) {
    // Four groups of 7 bits hold 28 bits, so this limit also keeps the loop below inside
    // groups[4].
    if (value > 0x0FFFFFFFu)
        throw std::out_of_range("MIDI variable-length value too large");
    std::uint8_t groups[4];
    int count = 0;
    // Collects the groups lowest first. Running the body at least once makes 0 come out as the
    // single byte 0x00.
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7Fu);
        value >>= 7;
    } while (value != 0);
    // The high bit tells a reader that more bytes follow, so only the last byte goes without it.
    // 480 splits into 0x60 and 0x03 and is written as 0x83 0x60.
    while (count > 1)
        out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80u));
    out.push_back(groups[0]);
}

// Writes the low byteCount bytes of value (1 to 4) and silently drops higher bits, so callers must
// make sure the value fits.
inline void appendBigEndian(Bytes& out, std::uint32_t value, int byteCount) {
    for (int shift = 8 * (byteCount - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFFu));
}

// Keeps events in the order they were added; only chunk() sorts them and turns absolute ticks into
// delta times. Parts can therefore be added in any time order. Channels count from 0.
class MidiTrack {
  public:
    explicit MidiTrack(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }

    void noteOn(std::uint32_t tick, int channel, int key, int velocity) {
        checkChannel(channel);
        check7Bit(key, "key");
        // Velocity 0 is refused because MIDI reads such a note-on as a note-off, which would then
        // be sorted as if it started a note.
        if (velocity < 1 || velocity > 127)
            throw std::invalid_argument("note-on velocity must be 1..127");
        add(tick, Order::NoteOn,
            {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key),
             static_cast<std::uint8_t>(velocity)});
    }

    void noteOff(std::uint32_t tick, int channel, int key) {
        checkChannel(channel);
        check7Bit(key, "key");
        add(tick, Order::NoteOff,
            {static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key), 64});
    }

    // A whole note: on at `tick`, off `length` ticks later.
    void note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity) {
        // With length 0 both events would share a tick, the note-off would be sorted first and the
        // note would never stop.
        if (length == 0)
            throw std::invalid_argument("a note needs a length");
        noteOn(tick, channel, key, velocity);
        noteOff(tick + length, channel, key);
    }

    void programChange(std::uint32_t tick, int channel, int program) {
        checkChannel(channel);
        check7Bit(program, "program");
        add(tick, Order::Setup,
            {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(program)});
    }

    void controlChange(std::uint32_t tick, int channel, int controller, int value) {
        checkChannel(channel);
        check7Bit(controller, "controller");
        check7Bit(value, "controller value");
        add(tick, Order::Setup,
            {static_cast<std::uint8_t>(0xB0 | channel), static_cast<std::uint8_t>(controller),
             static_cast<std::uint8_t>(value)});
    }

    void tempo(std::uint32_t tick, double beatsPerMinute) {
        // Written as a negated range so that NaN fails too. The lower bound keeps the result
        // within three bytes: 4 bpm gives 15,000,000, below 16,777,216.
        if (!(beatsPerMinute >= 4.0 && beatsPerMinute <= 1000.0))
            throw std::invalid_argument("tempo out of range");
        // Microseconds per quarter note, rounded to nearest: 160 bpm gives 375,000, stored as 05
        // B8 D8.
        const auto micros = static_cast<std::uint32_t>(60'000'000.0 / beatsPerMinute + 0.5);
        Bytes data;
        appendBigEndian(data, micros, 3);
        meta(tick, 0x51, data);
    }

    // The denominator is an exponent, so 4 and 2 mean 4/4. The fixed bytes are 24 MIDI clocks per
    // metronome click and 8 thirty-second notes per quarter.
    void timeSignature(std::uint32_t tick, int numerator, int denominatorPowerOfTwo) {
        meta(tick, 0x58,
             {static_cast<std::uint8_t>(numerator),
              static_cast<std::uint8_t>(denominatorPowerOfTwo), 24, 8});
    }

    // sharps > 0, flats < 0.
    void keySignature(std::uint32_t tick, int sharps, bool minor) {
        if (sharps < -7 || sharps > 7)
            throw std::invalid_argument("key signature out of range");
        // Flats are stored in two's complement: -3 becomes 0xFD.
        meta(tick, 0x59,
             {static_cast<std::uint8_t>(static_cast<std::int8_t>(sharps)),
              static_cast<std::uint8_t>(minor ? 1 : 0)});
    }

    void marker(std::uint32_t tick, std::string_view text) { meta(tick, 0x06, textBytes(text)); }

    void meta(std::uint32_t tick, std::uint8_t type, const Bytes& data) {
        // chunk() writes the end-of-track event itself, once and last; one among the events could
        // cut the track short.
        if (type == 0x2F)
            throw std::invalid_argument("the end of a track is set with endAt()");
        Bytes event{0xFF, type};
        appendVarLen(event, static_cast<std::uint32_t>(data.size()));
        event.insert(event.end(), data.begin(), data.end());
        add(tick, Order::Setup, std::move(event));
    }

    // The track ends here, or at its last event if that is later.
    void endAt(std::uint32_t tick) { end_ = std::max(end_, tick); }

    std::uint32_t lastTick() const {
        std::uint32_t last = end_;
        for (const auto& e : events_)
            last = std::max(last, e.tick);
        return last;
    }

    std::size_t eventCount() const { return events_.size(); }

    // The complete "MTrk" chunk.
    Bytes chunk() const {
        std::vector<const Event*> ordered;
        ordered.reserve(events_.size());
        for (const auto& e : events_)
            ordered.push_back(&e);
        // Stability matters: events with equal tick and order keep the order in which they were
        // added.
        std::stable_sort(ordered.begin(), ordered.end(), [](const Event* a, const Event* b) {
            if (a->tick != b->tick)
                return a->tick < b->tick;
            return a->order < b->order;
        });

        Bytes body;
        std::uint32_t now = 0;
        // The name goes in ahead of the sorted events at delta 0, so it leaves `now` at 0.
        if (!name_.empty()) {
            appendVarLen(body, 0);
            body.push_back(0xFF);
            body.push_back(0x03);
            appendVarLen(body, static_cast<std::uint32_t>(name_.size()));
            body.insert(body.end(), name_.begin(), name_.end());
        }
        for (const Event* e : ordered) {
            // Sorting guarantees that this never goes below zero. Ticks 0, 480, 480 give deltas 0,
            // 480, 0.
            appendVarLen(body, e->tick - now);
            now = e->tick;
            body.insert(body.end(), e->data.begin(), e->data.end());
        }
        // lastTick() is at least the last event's tick, so silence up to endAt() becomes the delta
        // of the end event.
        appendVarLen(body, lastTick() - now);
        body.insert(body.end(), {0xFF, 0x2F, 0x00});

        Bytes out{'M', 'T', 'r', 'k'};
        // The length counts the body with its end event, but not the 8 bytes of chunk header.
        appendBigEndian(out, static_cast<std::uint32_t>(body.size()), 4);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

  private:
    // The numeric values are the sort key within one tick.
    enum class Order { NoteOff = 0, Setup = 1, NoteOn = 2 };

    // `data` starts at the status byte and has no delta time, which is known only after sorting.
    struct Event {
        std::uint32_t tick;
        Order order;
        Bytes data;
    };

    // The channel is OR-ed into the status byte, so a larger one could change the message: 0x90 |
    // 32 is 0xB0, a control change.
    static void checkChannel(int channel) {
        if (channel < 0 || channel > 15)
            throw std::invalid_argument("MIDI channel must be 0..15");
    }

    // A data byte with its high bit set would be read as a status byte.
    static void check7Bit(int value, const char* what) {
        if (value < 0 || value > 127)
            throw std::invalid_argument(std::string("MIDI ") + what + " must be 0..127");
    }

    static Bytes textBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

    void add(std::uint32_t tick, Order order, Bytes data) {
        events_.push_back(Event{tick, order, std::move(data)});
    }

    std::string name_;
    std::vector<Event> events_;
    std::uint32_t end_ = 0;
};

class MidiFile {
  public:
    explicit MidiFile(int ticksPerQuarter) : ticksPerQuarter_(ticksPerQuarter) {
        // The top bit of this 16-bit header field must stay clear; set, it would mean SMPTE time
        // instead of ticks per quarter note.
        if (ticksPerQuarter < 1 || ticksPerQuarter > 0x7FFF)
            throw std::invalid_argument("ticks per quarter note must be 1..32767");
    }

    int ticksPerQuarter() const { return ticksPerQuarter_; }

    MidiTrack& addTrack(std::string name) {
        tracks_.emplace_back(std::move(name));
        return tracks_.back();
    }

    // A deque, so the reference addTrack() hands out stays valid.
    std::deque<MidiTrack>& tracks() { return tracks_; }
    const std::deque<MidiTrack>& tracks() const { return tracks_; }

    // The whole file: "MThd" header, then one "MTrk" chunk per track.
    Bytes bytes() const {
        if (tracks_.empty())
            throw std::logic_error("a MIDI file needs at least one track");
        // The 6 is the header's data length: three 16-bit fields follow.
        Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
        // A single track is written as format 0, several as format 1.
        appendBigEndian(out, tracks_.size() == 1 ? 0u : 1u, 2);
        appendBigEndian(out, static_cast<std::uint32_t>(tracks_.size()), 2);
        appendBigEndian(out, static_cast<std::uint32_t>(ticksPerQuarter_), 2);
        for (const auto& track : tracks_) {
            const Bytes chunk = track.chunk();
            out.insert(out.end(), chunk.begin(), chunk.end());
        }
        return out;
    }

    // Writes the file; false when it cannot be written completely.
    bool save(const std::string& path) const {
        // Built before the file is opened, so an exception here leaves an existing file untouched.
        const Bytes data = bytes();
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file)
            return false;
        file.write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(data.size()));
        // Closing flushes the buffer, so a late write error, such as a full disk, shows in the
        // stream state tested next.
        file.close();
        return static_cast<bool>(file);
    }

  private:
    int ticksPerQuarter_;
    std::deque<MidiTrack> tracks_;
};

} // namespace pelgor::music
