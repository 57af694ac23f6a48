#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace pelgor::mixer {

// The program's mixer on SDL2's audio output: a fixed set of channels, each
// playing a sound (the cues), and one stream decoded from an Ogg Vorbis file
// as it plays (the rendered music). A cue file of 16-bit samples at the
// mixer's rate is read as it plays too; any other is converted into memory.
// It mixes 44100 Hz, signed 16-bit, two interleaved channels; SDL converts
// that to whatever the device wants.
//
// Everything but the callbacks runs on the players' thread; a change of what
// plays takes SDL's lock of the device, under which the mixing runs. The
// callbacks run on SDL's audio thread, after the buffer in which a sound ended
// (or the stream played) was mixed, with that lock held: they must be quick
// and must not call back into the mixer.

inline constexpr int Frequency = 44100;
inline constexpr int FrameBytes = 4; // two 16-bit samples
inline constexpr int Channels = 32;

// A sound converted to the mixer's format.
struct Sound;
// A music file opened for streaming.
struct Stream;

// Opens the audio device of the SDL audio driver already initialised, with a
// buffer of `bufferFrames`, and starts mixing. Returns SDL's device id, 0 when
// no device opened.
std::uint32_t openDevice(int bufferFrames);
// Stops everything and closes the device; the callbacks are cleared.
void closeDevice();
// The open device's SDL id, 0 while it is closed.
std::uint32_t device();

// A WAV file's bytes as a sound; null when they are not a WAV file SDL reads.
Sound* loadWav(const QByteArray& bytes);
// The same from a file open on `fd` (from its start; `size` bytes long when
// opened), never past `maxBytes` bytes however much the file grows meanwhile.
// The descriptor stays the caller's. A file the mixer plays as it is stays
// where it is, read through a descriptor of the sound's own as it plays: it
// then ends early if the file is cut short meanwhile.
Sound* loadWavFile(int fd, qint64 size, qint64 maxBytes);
void freeSound(Sound* sound);
// The sound's length in the mixer's format, in bytes.
qint64 soundBytes(const Sound* sound);
// Up to `bytes` of the sound's samples in the mixer's format from byte `from`
// on, into `out`; returns how many bytes that was.
qint64 readSound(const Sound* sound, qint64 from, std::uint8_t* out, qint64 bytes);

// Plays `sound` on `channel` from byte `from` on (clamped to its length),
// replacing what the channel played. False when the channel or sound is not
// valid or the device is closed.
bool play(int channel, const Sound* sound, qint64 from = 0);
// Stops `channel` at once, without a report; -1 stops every channel.
void halt(int channel);
// Whether `channel` plays; -1: whether any channel does.
bool playing(int channel);

// An Ogg Vorbis file of two channels at the mixer's rate, opened for
// streaming; null when it is anything else or cannot be read.
Stream* openStream(const QString& path);
void freeStream(Stream* stream);
// The stream's length in seconds.
double streamSeconds(const Stream* stream);
// Plays `stream` from its beginning, replacing the stream playing.
bool playStream(Stream* stream);
// Stops the stream playing, without a report.
void haltStream();
bool streamPlaying();

// A channel's sound has played to its end.
void setChannelFinished(void (*callback)(int channel));
// The stream has played to the end of its file.
void setStreamFinished(void (*callback)());
// After each buffer mixed while the stream played: the buffer's bytes.
void setStreamMixed(void (*callback)(int bytes));
// After each buffer: the whole mix (for measurements).
void setPostMix(void (*callback)(const std::uint8_t* mix, int bytes));

} // namespace pelgor::mixer
