#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cmath>
#include <numbers>

namespace pelgor::fakes {

// A 16-bit PCM WAV file holding a sine tone; `phase` in radians (pi / 2
// starts at full swing, so the very first frame is audible). In stereo the
// right side is the left one upside down.
inline QByteArray toneWave(int milliseconds, double hertz, double amplitude, int rate = 44100,
                           double phase = 0, int channels = 1) {
    auto put16 = [](QByteArray& out, quint16 v) {
        out.append(char(v & 0xff)).append(char(v >> 8));
    };
    auto put32 = [&](QByteArray& out, quint32 v) {
        put16(out, quint16(v & 0xffff));
        put16(out, quint16(v >> 16));
    };
    QByteArray data;
    const int frames = rate * milliseconds / 1000;
    for (int i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2 * std::numbers::pi * hertz * i / rate + phase);
        put16(data, quint16(qint16(std::lround(v * 32767))));
        if (channels == 2)
            put16(data, quint16(qint16(-std::lround(v * 32767))));
    }
    QByteArray wav("RIFF");
    put32(wav, quint32(36 + data.size()));
    wav.append("WAVEfmt ");
    put32(wav, 16);
    put16(wav, 1); // PCM
    put16(wav, quint16(channels));
    put32(wav, quint32(rate));                // frames per second
    put32(wav, quint32(rate * 2 * channels)); // bytes per second
    put16(wav, quint16(2 * channels));        // bytes per frame
    put16(wav, 16);                           // bits per sample
    wav.append("data");
    put32(wav, quint32(data.size()));
    return wav + data;
}

} // namespace pelgor::fakes
