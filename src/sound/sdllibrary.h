#pragma once

// SDL2 and libvorbisfile, loaded when the audio output first opens rather than
// with the program: with the libraries they bring (the sound servers' clients
// among them) their loading would otherwise come before the first window, and
// a game with sound off never needs them.
//
// The sound layer calls them only through the pointers below, and only once
// `load()` has succeeded (on the output's opening thread, before the players'
// thread takes over the open output).

#include <SDL.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

namespace pelgor::sdl {

#define PELGOR_SDL_FUNCTIONS(X)                                                                    \
    X(SDL_SetHint)                                                                                 \
    X(SDL_SetHintWithPriority)                                                                     \
    X(SDL_ResetHint)                                                                               \
    X(SDL_GetError)                                                                                \
    X(SDL_LogGetOutputFunction)                                                                    \
    X(SDL_LogSetOutputFunction)                                                                    \
    X(SDL_InitSubSystem)                                                                           \
    X(SDL_QuitSubSystem)                                                                           \
    X(SDL_TLSCleanup)                                                                              \
    X(SDL_GetNumAudioDrivers)                                                                      \
    X(SDL_GetAudioDriver)                                                                          \
    X(SDL_GetCurrentAudioDriver)                                                                   \
    X(SDL_GetNumAudioDevices)                                                                      \
    X(SDL_OpenAudioDevice)                                                                         \
    X(SDL_CloseAudioDevice)                                                                        \
    X(SDL_PauseAudioDevice)                                                                        \
    X(SDL_GetAudioDeviceStatus)                                                                    \
    X(SDL_BuildAudioCVT)                                                                           \
    X(SDL_ConvertAudio)                                                                            \
    X(SDL_LoadWAV_RW)                                                                              \
    X(SDL_realloc)                                                                                 \
    X(SDL_free)

#define PELGOR_VORBISFILE_FUNCTIONS(X)                                                             \
    X(ov_fopen)                                                                                    \
    X(ov_clear)                                                                                    \
    X(ov_info)                                                                                     \
    X(ov_comment)                                                                                  \
    X(ov_read)                                                                                     \
    X(ov_pcm_seek)                                                                                 \
    X(ov_pcm_total)

#define PELGOR_SDL_DECLARE(name) extern decltype(&::name) name;
PELGOR_SDL_FUNCTIONS(PELGOR_SDL_DECLARE)
PELGOR_VORBISFILE_FUNCTIONS(PELGOR_SDL_DECLARE)
#undef PELGOR_SDL_DECLARE

// Loads the libraries and finds every function; true when all are there.
// Safe to call again; not from two threads at once.
bool load();

} // namespace pelgor::sdl
