// Looks at a raw recording of a sound server's output (signed 16-bit
// little-endian, interleaved) for the tests that run the game against a real
// server. Prints, one fact a line:
//
//   seconds S        the recording's length
//   peak DB          its loudest sample, in dB below full scale
//   clipped N        samples at full scale (+32767 or -32768)
//   onset T          sound begins at T s, after at least 0.2 s of silence
//   last T           the last sound ends at T s ("last none" when all is silent)
//   rms T DB         with --rms: each 10 ms window's level from T s on
//   heard CUE T C G  the cue file CUE (a 16-bit PCM wave) is heard from T s on:
//                    its waveform and the recording's have a normalized
//                    correlation C of at least 0.6 there, followed across
//                    gaps in the stream that delay its end by G ms
//
// Levels are taken over 10 ms windows. A window is sound at -50 dB or louder,
// else silence; a server's null sink gives exact zeros when nothing plays.
//
// usage: sound_onsets [--rms] [--rate HZ] [--channels N] RECORDING [CUE.wav...]
//        sound_onsets --write-marker FILE.wav
//
// The second form writes a marker to play into the recording by a plain
// client: a rising sweep, 600 to 2400 Hz at half scale for MarkerSeconds, as
// 44100 Hz 16-bit stereo. Its waveform is like none of the game's, so the
// first form finds it as a cue.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr double WindowSeconds = 0.01;
constexpr double SoundLevel = -50.0; // dB: a window at least this loud is sound
constexpr double OnsetSilence = 0.2; // s of silence before an onset
// A cue played alone comes out at 1.0 (the mixer copies it sample for sample);
// music under it brings that down towards the square root of the cue's share
// of the energy: about 0.95 for the goal's cue over the game's music. A cue
// looked for where another one or the music plays comes to 0.45 at most.
constexpr double MatchCorrelation = 0.6;
constexpr double PieceSeconds = 0.1;  // a cue is followed in pieces this long
constexpr double ReachSeconds = 0.02; // the longest gap between two pieces

constexpr double MarkerSeconds = 0.2;

struct Samples {
    std::vector<int16_t> data; // interleaved
    int channels = 2;
    int rate = 44100;
};

std::vector<char> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "sound_onsets: cannot read %s\n", path);
        std::exit(2);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<int16_t> toSamples(const char* bytes, size_t count) {
    std::vector<int16_t> samples(count / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        const auto lo = static_cast<uint8_t>(bytes[2 * i]);
        const auto hi = static_cast<uint8_t>(bytes[2 * i + 1]);
        samples[i] = static_cast<int16_t>(static_cast<uint16_t>(lo | hi << 8));
    }
    return samples;
}

uint32_t le32(const char* p) {
    return static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8 |
           static_cast<uint8_t>(p[2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24;
}

// A RIFF wave file's 16-bit PCM data, walking its chunks.
Samples readWave(const char* path) {
    const std::vector<char> file = readFile(path);
    Samples wave;
    bool format = false;
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
        std::fprintf(stderr, "sound_onsets: %s is not a wave file\n", path);
        std::exit(2);
    }
    size_t at = 12;
    while (at + 8 <= file.size()) {
        const uint32_t size = le32(file.data() + at + 4);
        const char* body = file.data() + at + 8;
        const size_t available = std::min<size_t>(size, file.size() - at - 8);
        if (std::memcmp(file.data() + at, "fmt ", 4) == 0 && available >= 16) {
            const int tag = static_cast<uint8_t>(body[0]) | static_cast<uint8_t>(body[1]) << 8;
            wave.channels = static_cast<uint8_t>(body[2]);
            wave.rate = static_cast<int>(le32(body + 4));
            const int bits = static_cast<uint8_t>(body[14]);
            format = tag == 1 && bits == 16 && wave.channels > 0;
        } else if (std::memcmp(file.data() + at, "data", 4) == 0) {
            wave.data = toSamples(body, available);
        }
        at += 8 + size + (size & 1);
    }
    if (!format) {
        std::fprintf(stderr, "sound_onsets: %s is not 16-bit PCM\n", path);
        std::exit(2);
    }
    return wave;
}

// The root mean square of each 10 ms window over all channels, full scale 1.
std::vector<double> envelope(const Samples& s) {
    const size_t window = static_cast<size_t>(s.rate * WindowSeconds) * s.channels;
    std::vector<double> levels;
    for (size_t start = 0; start + window <= s.data.size(); start += window) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i)
            sum += double(s.data[i]) * s.data[i];
        levels.push_back(std::sqrt(sum / window) / 32768.0);
    }
    return levels;
}

double decibels(double level) {
    return level > 0 ? std::max(-120.0, 20 * std::log10(level)) : -120.0;
}

bool isSound(double level) {
    return decibels(level) >= SoundLevel;
}

// The mono mix of interleaved samples, full scale 1.
std::vector<double> mono(const Samples& s) {
    std::vector<double> out(s.data.size() / s.channels);
    for (size_t i = 0; i < out.size(); ++i) {
        double sum = 0;
        for (int c = 0; c < s.channels; ++c)
            sum += s.data[i * s.channels + c];
        out[i] = sum / s.channels / 32768.0;
    }
    return out;
}

// An in-place fast Fourier transform; the size is a power of two.
void fft(std::vector<std::complex<double>>& a, bool inverse) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2 * std::numbers::pi / double(len) * (inverse ? 1 : -1);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (size_t k = 0; k < len / 2; ++k, w *= step) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
    if (inverse)
        for (auto& x : a)
            x /= double(n);
}

// The normalized correlation of a piece of a cue with the signal from `at` on;
// 0 where either is silent or the piece does not fit.
double correlationAt(const double* piece, size_t n, const std::vector<double>& signal, long at) {
    if (at < 0 || static_cast<size_t>(at) + n > signal.size())
        return 0;
    double cc = 0, ss = 0, cs = 0;
    for (size_t i = 0; i < n; ++i) {
        const double c = piece[i], s = signal[static_cast<size_t>(at) + i];
        cc += c * c, ss += s * s, cs += c * s;
    }
    return cc * ss > 1e-12 ? cs / std::sqrt(cc * ss) : 0;
}

// The correlation of the piece with the signal from every position t, all at
// once through the Fourier transform.
std::vector<double> correlations(const double* piece, size_t n, const std::vector<double>& signal) {
    if (signal.size() < n)
        return {};
    size_t size = 1;
    while (size < signal.size() + n)
        size <<= 1;
    std::vector<std::complex<double>> a(size), b(size);
    std::copy(signal.begin(), signal.end(), a.begin());
    std::copy(piece, piece + n, b.begin());
    fft(a, false);
    fft(b, false);
    for (size_t i = 0; i < size; ++i)
        a[i] *= std::conj(b[i]);
    fft(a, true); // a[t]: the sum of piece[i] * signal[t + i]

    double pieceEnergy = 0;
    for (size_t i = 0; i < n; ++i)
        pieceEnergy += piece[i] * piece[i];
    std::vector<double> energy(signal.size() + 1); // energy[t]: signal[0..t)'s
    for (size_t i = 0; i < signal.size(); ++i)
        energy[i + 1] = energy[i] + signal[i] * signal[i];
    std::vector<double> out(signal.size() - n + 1);
    for (size_t t = 0; t < out.size(); ++t) {
        const double e = (energy[t + n] - energy[t]) * pieceEnergy;
        out[t] = e > 1e-12 ? a[t].real() / std::sqrt(e) : 0;
    }
    return out;
}

struct Followed {
    double correlation; // the pieces', weighted by their energy
    long shift;         // samples the cue's end came later than its start implies
};

// Follows the cue through the signal from `start`, a piece at a time. A stream
// that runs dry for a moment plays the rest of the cue that much later, so each
// piece is looked for within ReachSeconds of where the one before it leads.
// Gives up as soon as the correlation can no longer reach MatchCorrelation.
Followed follow(const std::vector<double>& cue, const std::vector<double>& signal, long start,
                int rate) {
    const auto n = static_cast<size_t>(rate * PieceSeconds);
    const auto reach = static_cast<long>(rate * ReachSeconds);
    std::vector<double> weights;
    for (size_t from = 0; from < cue.size(); from += n) {
        double e = 0;
        for (size_t i = from; i < std::min(cue.size(), from + n); ++i)
            e += cue[i] * cue[i];
        weights.push_back(e);
    }
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    const double quiet = 0.01 * *std::max_element(weights.begin(), weights.end());
    double sum = 0, lost = 0;
    long shift = 0;
    for (size_t k = 0; k < weights.size(); ++k) {
        if (weights[k] < quiet)
            continue; // nothing to follow the cue by
        const size_t from = k * n, length = std::min(n, cue.size() - from);
        double best = -1;
        long bestLag = 0;
        for (long lag = -reach; lag <= reach; ++lag) {
            const double c = correlationAt(cue.data() + from, length, signal,
                                           start + static_cast<long>(from) + shift + lag);
            if (c > best)
                best = c, bestLag = lag;
        }
        shift += bestLag;
        sum += weights[k] * best;
        lost += weights[k] * (1 - best);
        if (lost > (1 - MatchCorrelation) * total)
            return {sum / total, shift};
    }
    return {sum / total, shift};
}

// Where the cue is heard: where its first 0.1 s is found (the best within
// 0.1 s of where its correlation first reaches MatchCorrelation) and the whole
// cue then follows. The next is looked for after that one's end.
void printHeard(const char* path, const Samples& rec) {
    const Samples wave = readWave(path);
    const char* name = std::strrchr(path, '/') ? std::strrchr(path, '/') + 1 : path;
    if (wave.rate != rec.rate) {
        std::fprintf(stderr, "sound_onsets: %s is at %d Hz, the recording at %d\n", path, wave.rate,
                     rec.rate);
        std::exit(2);
    }
    const std::vector<double> cue = mono(wave), signal = mono(rec);
    const size_t piece = std::min(cue.size(), static_cast<size_t>(rec.rate * PieceSeconds));
    if (piece == 0 || signal.size() < cue.size())
        return;
    const std::vector<double> first = correlations(cue.data(), piece, signal);
    for (size_t t = 0; t < first.size(); ++t) {
        if (first[t] < MatchCorrelation)
            continue;
        size_t best = t;
        for (size_t u = t; u < std::min(first.size(), t + piece); ++u)
            if (first[u] > first[best])
                best = u;
        const Followed whole = follow(cue, signal, static_cast<long>(best), rec.rate);
        if (whole.correlation < MatchCorrelation) {
            t = best;
            continue;
        }
        std::printf("heard %s %.3f %.3f %.1f\n", name, double(best) / rec.rate, whole.correlation,
                    1000.0 * double(whole.shift) / rec.rate);
        t = best + cue.size();
    }
}

void putLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(value >> (8 * i) & 0xff));
}

int writeMarker(const char* path) {
    constexpr int Rate = 44100, Channels = 2;
    constexpr double Low = 600, High = 2400;
    const auto frames = static_cast<uint32_t>(MarkerSeconds * Rate);
    std::string data;
    double phase = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        const double f = Low + (High - Low) * i / frames;
        phase += 2 * std::numbers::pi * f / Rate;
        const auto sample = static_cast<int16_t>(std::lround(16384 * std::sin(phase)));
        for (int c = 0; c < Channels; ++c)
            putLe(data, static_cast<uint16_t>(sample), 2);
    }
    std::string file = "RIFF";
    putLe(file, uint32_t(36 + data.size()), 4);
    file += "WAVEfmt ";
    putLe(file, 16, 4);
    putLe(file, 1, 2); // PCM
    putLe(file, Channels, 2);
    putLe(file, Rate, 4);
    putLe(file, Rate * Channels * 2, 4);
    putLe(file, Channels * 2, 2);
    putLe(file, 16, 2);
    file += "data";
    putLe(file, uint32_t(data.size()), 4);
    file += data;
    std::ofstream out(path, std::ios::binary);
    out.write(file.data(), std::streamsize(file.size()));
    if (!out) {
        std::fprintf(stderr, "sound_onsets: cannot write %s\n", path);
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--write-marker")
        return writeMarker(argv[2]);
    Samples rec;
    bool printRms = false;
    const char* recording = nullptr;
    std::vector<const char*> cues;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rms") {
            printRms = true;
        } else if ((arg == "--rate" || arg == "--channels") && i + 1 < argc) {
            (arg == "--rate" ? rec.rate : rec.channels) = std::atoi(argv[++i]);
        } else if (!recording) {
            recording = argv[i];
        } else {
            cues.push_back(argv[i]);
        }
    }
    if (!recording || rec.rate <= 0 || rec.channels <= 0) {
        std::fprintf(
            stderr,
            "usage: sound_onsets [--rms] [--rate HZ] [--channels N] RECORDING [CUE.wav...]\n");
        return 2;
    }
    const std::vector<char> bytes = readFile(recording);
    rec.data = toSamples(bytes.data(), bytes.size());

    int peak = 0;
    long clipped = 0;
    for (const int16_t s : rec.data) {
        peak = std::max(peak, std::abs(int(s)));
        clipped += s == 32767 || s == -32768;
    }
    std::printf("seconds %.3f\n", double(rec.data.size()) / rec.channels / rec.rate);
    std::printf("peak %.1f\n", decibels(peak / 32768.0));
    std::printf("clipped %ld\n", clipped);

    const std::vector<double> levels = envelope(rec);
    const auto quietNeeded = static_cast<size_t>(OnsetSilence / WindowSeconds);
    size_t quiet = 0;
    long last = -1;
    for (size_t w = 0; w < levels.size(); ++w) {
        if (printRms)
            std::printf("rms %.2f %.1f\n", w * WindowSeconds, decibels(levels[w]));
        if (!isSound(levels[w])) {
            ++quiet;
            continue;
        }
        if (quiet >= quietNeeded)
            std::printf("onset %.3f\n", w * WindowSeconds);
        quiet = 0;
        last = static_cast<long>(w);
    }
    if (last < 0)
        std::printf("last none\n");
    else
        std::printf("last %.3f\n", (last + 1) * WindowSeconds);

    for (const char* cue : cues)
        printHeard(cue, rec);
    return 0;
}
