#pragma once

// SDL2_mixer and SDL2, loaded when the audio output first opens rather than
// with the program: they bring some forty more shared libraries (FluidSynth,
// GLib, PulseAudio, JACK, the codecs), whose loading would otherwise come
// before the first window, and which a game with sound off never needs.
//
// The sound layer calls them only through the pointers below, and only once
// `load()` has succeeded (on the output's opening thread, before the players'
// thread takes over the open output).

#include <SDL.h>
#include <SDL_mixer.h>

namespace pelgor::sdl {

#define PELGOR_SDL_FUNCTIONS(X)                                                                    \
    X(SDL_SetHint)                                                                                 \
    X(SDL_SetHintWithPriority)                                                                     \
    X(SDL_ResetHint)                                                                               \
    X(SDL_InitSubSystem)                                                                           \
    X(SDL_QuitSubSystem)                                                                           \
    X(SDL_TLSCleanup)                                                                              \
    X(SDL_GetNumAudioDrivers)                                                                      \
    X(SDL_GetAudioDriver)                                                                          \
    X(SDL_GetCurrentAudioDriver)                                                                   \
    X(SDL_GetAudioDeviceStatus)                                                                    \
    X(SDL_LockAudioDevice)                                                                         \
    X(SDL_UnlockAudioDevice)                                                                       \
    X(SDL_RWFromConstMem)                                                                          \
    X(SDL_RWFromFile)                                                                              \
    X(Mix_OpenAudioDevice)                                                                         \
    X(Mix_CloseAudio)                                                                              \
    X(Mix_Quit)                                                                                    \
    X(Mix_QuerySpec)                                                                               \
    X(Mix_AllocateChannels)                                                                        \
    X(Mix_ChannelFinished)                                                                         \
    X(Mix_HookMusicFinished)                                                                       \
    X(Mix_RegisterEffect)                                                                          \
    X(Mix_UnregisterEffect)                                                                        \
    X(Mix_LoadWAV_RW)                                                                              \
    X(Mix_LoadMUS_RW)                                                                              \
    X(Mix_FreeChunk)                                                                               \
    X(Mix_FreeMusic)                                                                               \
    X(Mix_MusicDuration)                                                                           \
    X(Mix_VolumeChunk)                                                                             \
    X(Mix_VolumeMusic)                                                                             \
    X(Mix_PlayChannelTimed)                                                                        \
    X(Mix_PlayMusic)                                                                               \
    X(Mix_HaltChannel)                                                                             \
    X(Mix_HaltMusic)                                                                               \
    X(Mix_Playing)                                                                                 \
    X(Mix_PlayingMusic)

#define PELGOR_SDL_DECLARE(name) extern decltype(&::name) name;
PELGOR_SDL_FUNCTIONS(PELGOR_SDL_DECLARE)
#undef PELGOR_SDL_DECLARE

// Loads the libraries and finds every function; true when all are there.
// Safe to call again; not from two threads at once.
bool load();

} // namespace pelgor::sdl
