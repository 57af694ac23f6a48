#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

namespace pelgor {

// The music as the game plays it: the MIDI tune rendered once per soundfont by
// the program pelgor-music (a process of its own, so the synthesiser and its
// soundfont never take memory in the game) into an Ogg Vorbis file in the
// user's cache, which the player then streams.

// The General MIDI soundfonts the music may be rendered with, best first: the
// system's switchable default (which a player can point at a richer soundfont),
// in its compressed sf3 form where present, then TimGM6mb, which the game's
// package brings along.
inline constexpr std::array<const char*, 3> GeneralMidiSoundFonts{
    "/usr/share/sounds/sf3/default-GM.sf3",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

// The first of GeneralMidiSoundFonts that `exists`; empty when none does.
QString generalMidiSoundFont(const std::function<bool(const QString&)>& exists);

// The soundfont the music is rendered with: the file the environment variable
// PELGOR_SOUNDFONT names when it is set (benchmarks and tests try soundfonts
// with it, leaving the system's choice alone), else the system's General MIDI
// soundfont (generalMidiSoundFont). Empty when there is none.
QString musicSoundFont();

// The folder the rendered music is kept in: Pelgor in $XDG_CACHE_HOME, or in
// ~/.cache when that is unset or not an absolute path.
QString musicCacheFolder();

// The rendered file's name for the tune `midi` with `soundFont`. It changes
// with the tune's bytes, with the soundfont's file (its path with links
// resolved, so a switched system default counts, its size and its time of
// change) and with the renderer's output format; empty when the soundfont
// cannot be read.
QString musicCacheName(const QByteArray& midi, const QString& soundFont);

// The renderer program: pelgor-music beside the executable, or the program the
// environment variable PELGOR_MUSIC_RENDERER names (tests, whose executables
// live elsewhere).
QString musicRenderer();

// Whether music can be rendered here: a soundfont and the renderer are there.
bool musicCanBeRendered();

// Removes from `folder` every render (a file named like musicCacheName's)
// other than `keep`: after a new render, those of another soundfont or an
// older tune would otherwise stay for good. Temporary files of a render still
// running and anything else in the folder are left alone.
void removeOtherRenders(const QString& folder, const QString& keep);

// Renders `midi` with `soundFont` into `file` (whose folder is made when
// missing) unless a render of that file runs already, and calls `done` with
// whether the file is now there, from this thread's event loop once the
// renderer has ended, unless `context` is gone by then. A successful render
// removes the folder's other renders. Returns at once.
//
// Renders in one folder run one at a time, whichever copy of the game started
// them: each takes the folder's RenderLockName file's lock first, and its
// renderer holds it to its end, even when the game that started it has ended
// (as renders outlive the game, to fill the cache). A render that finds
// `file` there once it has the lock is done without rendering again.
void renderMusic(const QByteArray& midi, const QString& soundFont, const QString& file,
                 QObject* context, std::function<void(bool rendered)> done);
inline constexpr char RenderLockName[] = "render.lock";

} // namespace pelgor
