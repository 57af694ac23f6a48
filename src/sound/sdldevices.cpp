// The audio output's devices through SDL's drivers.

#include "sound/audiooutput.h"
#include "sound/mixer.h"
#include "sound/sdllibrary.h"

#include <QList>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <dlfcn.h>

namespace pelgor {

namespace {

// The name sound mixers show for the program and for its one output stream.
constexpr char AudioName[] = "Pelgor with Lumo!";

// SDL's audio thread: one buffer of the mix.
void SDLCALL mixInto(void* mixer, Uint8* out, int bytes) {
    static_cast<mixer::Mixer*>(mixer)->mix(reinterpret_cast<std::int16_t*>(out),
                                           bytes / mixer::FrameBytes);
}

// SDL's driver for PipeWire's own protocol. Where PipeWire plays the desktop's
// sound, a cue starts through it about 12 ms sooner than through PipeWire's
// PulseAudio front, which SDL would pick (BENCHMARKS.md, "Sound servers").
constexpr char PipeWireDriver[] = "pipewire";

// The drivers to try, best first. An SDL_AUDIODRIVER from the environment is
// tried as SDL reads it (the empty entry); otherwise PipeWire's own driver,
// then every other real driver SDL has, in SDL's order. "disk" is never chosen
// here: it writes a raw file into the current folder. "dummy" is the last
// resort, silent but in real time.
QList<QByteArray> candidateDrivers() {
    QList<QByteArray> drivers;
    if (!qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) {
        drivers.append(QByteArray());
    } else {
        const int count = sdl::SDL_GetNumAudioDrivers();
        for (int i = 0; i < count; ++i) {
            const QByteArray name = sdl::SDL_GetAudioDriver(i);
            if (!name.isEmpty() && name != "disk" && name != "dummy" && !drivers.contains(name))
                drivers.append(name);
        }
        if (drivers.removeOne(PipeWireDriver))
            drivers.prepend(PipeWireDriver);
    }
    drivers.append(QByteArrayLiteral("dummy"));
    return drivers;
}

// Whether the environment asks for SDL's silent driver itself.
bool silenceAsked() {
    return qgetenv("SDL_AUDIODRIVER") == "dummy";
}

// What the drivers' libraries say while they are tried: without a sound
// device ALSA prints several lines (also under sndio, over ALSA), which are
// expected there and tell the player nothing. They are held through ALSA's
// own error handler and SDL's log, never by taking over the process's
// standard error, which Qt's other threads write to meanwhile.
class HeldMessages {
  public:
    HeldMessages() {
        holding_ = this;
        sdl::SDL_LogGetOutputFunction(&sdlBefore_, &sdlBeforeData_);
        sdl::SDL_LogSetOutputFunction(&heldSdl, nullptr);
        if (alsaHandler() != nullptr)
            alsaHandler()(&heldAlsa);
    }
    ~HeldMessages() {
        if (alsaHandler() != nullptr)
            alsaHandler()(nullptr);
        sdl::SDL_LogSetOutputFunction(sdlBefore_, sdlBeforeData_);
        holding_ = nullptr;
    }
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    QByteArray text() const {
        const std::lock_guard guard(lock_);
        return text_;
    }

  private:
    using AlsaHandler = void (*)(const char* file, int line, const char* function, int error,
                                 const char* format, ...);
    using SetAlsaHandler = int (*)(AlsaHandler);

    // ALSA's snd_lib_error_set_handler, from the library SDL loads for its
    // ALSA driver (and sndio for its own); null where there is none.
    static SetAlsaHandler alsaHandler() {
        static const SetAlsaHandler set = [] {
            void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
            return alsa != nullptr
                       ? reinterpret_cast<SetAlsaHandler>(dlsym(alsa, "snd_lib_error_set_handler"))
                       : nullptr;
        }();
        return set;
    }

    void hold(const QByteArray& line) {
        const std::lock_guard guard(lock_);
        text_ += line;
        if (!text_.endsWith('\n'))
            text_ += '\n';
    }

    // As ALSA writes its messages itself.
    static void heldAlsa(const char* file, int line, const char* function, int error,
                         const char* format, ...) {
        char message[1024];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(message, sizeof message, format, arguments);
        va_end(arguments);
        QByteArray text = QByteArray("ALSA lib ") + file + ':' + QByteArray::number(line) + ":(" +
                          function + ") " + message;
        if (error != 0)
            text += QByteArray(": ") + std::strerror(error < 0 ? -error : error);
        if (HeldMessages* held = holding_)
            held->hold(text);
    }

    static void SDLCALL heldSdl(void*, int, SDL_LogPriority, const char* message) {
        if (HeldMessages* held = holding_)
            held->hold(message);
    }

    static inline HeldMessages* holding_ = nullptr;
    SDL_LogOutputFunction sdlBefore_ = nullptr;
    void* sdlBeforeData_ = nullptr;
    mutable std::mutex lock_;
    QByteArray text_;
};

// Opens the device of the SDL audio driver initialised, mixing `mixer`, and
// starts it; 0 when none opened.
SDL_AudioDeviceID openMixingDevice(mixer::Mixer* mixer) {
    SDL_AudioSpec want{};
    want.freq = mixer::Frequency;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = AudioOutput::bufferFramesFor(sdl::SDL_GetCurrentAudioDriver());
    want.callback = &mixInto;
    want.userdata = mixer;
    SDL_AudioSpec have{};
    // No format changes allowed: SDL converts to whatever the device wants.
    const SDL_AudioDeviceID device = sdl::SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device != 0)
        sdl::SDL_PauseAudioDevice(device, 0);
    return device;
}

class SdlDevices final : public AudioOutput::Devices {
  public:
    SdlDevices() {
        // sndio, tried after SDL's own ALSA driver, goes to its server only:
        // its way to the card is ALSA's, which has been tried by then, and it
        // prints its failure there itself.
        if (!qEnvironmentVariableIsSet("AUDIODEVICE"))
            qputenv("AUDIODEVICE", "snd/default");
    }

    // Opens SDL's audio and a device mixing `mixer`, trying the drivers in
    // turn; with `again`, first on the driver already initialised. Runs on
    // any thread; touches none of the players' state.
    Opened open(mixer::Mixer& mixer, bool again) override {
        Opened opened;
        opened.loaded = sdl::load();
        if (!opened.loaded)
            return opened;
        // Again on the driver initialised, unless that is the silent one the
        // drivers fell back to: a sound server may be there by now.
        const char* current = sdl::SDL_GetCurrentAudioDriver();
        const bool fellBack =
            current != nullptr && QByteArray(current) == "dummy" && !silenceAsked();
        if (again && fellBack)
            sdl::SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (again && !fellBack) {
            opened.device = openMixingDevice(&mixer);
            if (opened.device != 0) {
                opened.driver = sdl::SDL_GetCurrentAudioDriver();
                return opened;
            }
            // The driver has lost its server since: all drivers afresh.
            sdl::SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        // Qt handles the signals; SDL must not install its own.
        sdl::SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        sdl::SDL_SetHint(SDL_HINT_APP_NAME, AudioName);
        sdl::SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, AudioName);
        sdl::SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, AudioName);

        QByteArrayList said;
        {
            const HeldMessages held;
            for (const QByteArray& driver : candidateDrivers()) {
                if (driver.isEmpty())
                    sdl::SDL_ResetHint(SDL_HINT_AUDIODRIVER);
                else
                    sdl::SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver.constData(),
                                                 SDL_HINT_OVERRIDE);
                if (sdl::SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
                    // A PipeWire server with no output of its own does not play
                    // the desktop's sound (PulseAudio does, beside a PipeWire
                    // kept for sharing the screen): the next driver then.
                    if (driver == PipeWireDriver && sdl::SDL_GetNumAudioDevices(0) <= 0) {
                        sdl::SDL_QuitSubSystem(SDL_INIT_AUDIO);
                        said.append(driver + ": no output device");
                        continue;
                    }
                    opened.device = openMixingDevice(&mixer);
                    if (opened.device != 0) {
                        opened.driver = sdl::SDL_GetCurrentAudioDriver();
                        break;
                    }
                    sdl::SDL_QuitSubSystem(SDL_INIT_AUDIO);
                }
                said.append((driver.isEmpty() ? qgetenv("SDL_AUDIODRIVER") : driver) + ": " +
                            sdl::SDL_GetError());
            }
            if (opened.device == 0)
                opened.heldBack = held.text();
        }
        if (opened.device != 0 && opened.driver == "dummy" && !silenceAsked())
            opened.silentBecause = said.join("; ");
        // SDL keeps data of its own (its error text) for each thread that calls
        // it, and frees it only for threads it made itself.
        if (sdl::SDL_TLSCleanup)
            sdl::SDL_TLSCleanup();
        return opened;
    }

    bool playing(quint32 device) override {
        return sdl::SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_PLAYING;
    }

    void close(quint32 device) override { sdl::SDL_CloseAudioDevice(device); }

    void reset() override {
        if (sdl::SDL_QuitSubSystem != nullptr)
            sdl::SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

} // namespace

std::unique_ptr<AudioOutput::Devices> AudioOutput::sdlDevices() {
    return std::make_unique<SdlDevices>();
}

} // namespace pelgor
