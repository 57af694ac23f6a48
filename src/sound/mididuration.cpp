/*
 * Works out how long a MIDI file lasts without playing it. midiDurationMs reads the header, then
 * gives the body of each track chunk to readTrack, which returns the track's last tick and adds
 * its tempo changes to one shared list. Ticks become time only after that, since a tempo set in
 * one track holds for the others too. SmfReader returns zeros after an overrun, so its values mean
 * nothing until ok() has been checked.
 */
#include "sound/mididuration.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace pelgor {

namespace {

// Reads a MIDI file front to back; any overrun sets `ok` to false.
class SmfReader {
  public:
    SmfReader(const uchar* begin, const uchar* end) : p_(begin), end_(end) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return p_ >= end_; }
    const uchar* position() const { return p_; }

    quint32 byte() {
        if (!need(1))
            return 0;
        return *p_++;
    }
    quint32 peek() const { return p_ < end_ ? *p_ : 0; }
    quint32 bigEndian(int bytes) {
        quint32 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | byte();
        return value;
    }
    // Seven bits a byte, highest first, with the top bit set on all but the last: 0x81 0x48 gives
    // 1 * 128 + 72 = 200.
    quint32 varLen() {
        quint32 value = 0;
        for (int i = 0; i < 4; ++i) {
            const quint32 b = byte();
            value = value << 7 | (b & 0x7f);
            if ((b & 0x80) == 0)
                return value;
        }
        ok_ = false; // longer than the format allows
        return 0;
    }
    void skip(quint32 count) {
        if (need(count))
            p_ += count;
    }

  private:
    bool need(quint32 count) {
        if (ok_ && quint64(end_ - p_) >= count)
            return true;
        // Moving to the end as well makes atEnd() true, so that a loop over the data stops after a
        // failure.
        ok_ = false;
        p_ = end_;
        return false;
    }

    const uchar* p_;
    const uchar* end_;
    bool ok_ = true;
};

struct TempoChange {
    quint64 tick;
    quint32 microsPerBeat;
};

// Walks one track's events; returns the tick of its last event, or -1.
qint64 readTrack(SmfReader track, std::vector<TempoChange>& tempi) {
    quint64 tick = 0;
    quint32 running = 0; // the last channel message's status
    while (!track.atEnd()) {
        tick += track.varLen();
        quint32 status = running;
        // A byte below 0x80 is already data for the repeated status. It is only peeked at, so that
        // the skip further down still counts it.
        if (track.peek() & 0x80)
            status = track.byte();
        else if (running == 0)
            return -1; // data without a status to continue
        // Meta and sysex events leave the status to repeat as it was.
        if (status < 0xf0)
            running = status;
        if (status == 0xff) {
            const quint32 type = track.byte();
            const quint32 length = track.varLen();
            if (type == 0x51 && length >= 3) {
                const quint32 tempo = track.bigEndian(3);
                tempi.push_back({tick, tempo});
                track.skip(length - 3);
            } else {
                track.skip(length);
            }
            if (type == 0x2f)
                break;
        } else if (status == 0xf0 || status == 0xf7) {
            track.skip(track.varLen());
        } else if (status >= 0xf0) {
            return -1; // no other system messages in a file
        } else {
            const quint32 kind = status & 0xf0;
            track.skip(kind == 0xc0 || kind == 0xd0 ? 1 : 2);
        }
        if (!track.ok())
            return -1;
    }
    return track.ok() ? qint64(tick) : -1;
}

} // namespace

int midiDurationMs(const QByteArray& smf) {
    const auto* begin = reinterpret_cast<const uchar*>(smf.constData());
    SmfReader file(begin, begin + smf.size());
    if (!smf.startsWith("MThd"))
        return -1;
    file.skip(4);
    const quint32 headerLength = file.bigEndian(4);
    file.bigEndian(2); // format: every track runs from the start, whichever it is
    const quint32 trackCount = file.bigEndian(2);
    const quint32 division = file.bigEndian(2);
    file.skip(headerLength >= 6 ? headerLength - 6 : 0);
    if (!file.ok() || headerLength < 6 || trackCount == 0 || (division & 0x7fff) == 0)
        return -1;

    std::vector<TempoChange> tempi;
    qint64 lastTick = 0;
    quint32 tracksRead = 0;
    while (tracksRead < trackCount && !file.atEnd()) {
        const QByteArray id(reinterpret_cast<const char*>(file.position()),
                            qMin<qsizetype>(4, smf.size() - (file.position() - begin)));
        file.skip(4);
        const quint32 length = file.bigEndian(4);
        const uchar* body = file.position();
        file.skip(length);
        if (!file.ok())
            return -1;
        if (id != "MTrk")
            continue; // chunks of unknown kinds are skipped
        // This reader covers one chunk alone, so a damaged track cannot run on into the next.
        const qint64 end = readTrack(SmfReader(body, body + length), tempi);
        if (end < 0)
            return -1;
        lastTick = std::max(lastTick, end);
        ++tracksRead;
    }
    if (tracksRead == 0)
        return -1;

    double micros = 0;
    if (division & 0x8000) {
        // SMPTE time: frames a second (29 stands for 29.97) times ticks a frame.
        const int fps = -qint8(division >> 8);
        // For a division of 0xE728 the high byte, -25, gives 25 frames and the low byte 40 ticks:
        // 1000 ticks a second.
        const double framesPerSecond = fps == 29 ? 29.97 : fps;
        const double ticksPerSecond = framesPerSecond * (division & 0xff);
        if (ticksPerSecond <= 0)
            return -1;
        micros = lastTick * 1e6 / ticksPerSecond;
    } else {
        // The tracks were read one after another, so the list is not yet in time order. Of several
        // changes at one tick the last one read wins, as the others last zero ticks.
        std::stable_sort(
            tempi.begin(), tempi.end(),
            [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
        quint64 tick = 0;
        double microsPerBeat = 500000; // 120 beats a minute until told otherwise
        // With 480 ticks a beat, a last tick of 960 and a change to 250000 at tick 480, the loop
        // adds 500000 and the stretch after it 250000: 750 ms.
        for (const TempoChange& change : tempi) {
            if (change.tick >= quint64(lastTick))
                break;
            micros += double(change.tick - tick) * microsPerBeat / division;
            tick = change.tick;
            microsPerBeat = change.microsPerBeat;
        }
        micros += double(quint64(lastTick) - tick) * microsPerBeat / division;
    }
    // The cap comes before the cast, because converting a double beyond int's range is undefined.
    return int(std::min(micros / 1000 + 0.5, double(std::numeric_limits<int>::max())));
}

} // namespace pelgor
