// The PC speaker's beep: an 800 Hz square wave for a quarter of a second, queued to SDL's audio
// device, which is opened at the first beep. Where there is no sound the beep is silent, said
// once on standard error.
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/window/window_state.h"

namespace window {

// The audio device, opened at the first beep.
struct Speaker {
    SDL_AudioDeviceID device = 0;
    bool tried = false;
    std::vector<std::int16_t> tone;
    Speaker() = default;
    ~Speaker() {
        if (device != 0) SDL_CloseAudioDevice(device);
        if (tried) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;
};

void SpeakerCloser::operator()(Speaker* speaker) const { delete speaker; }

namespace {

constexpr int kBeepHertz = 800;
constexpr int kBeepMilliseconds = 250;
constexpr int kAudioRate = 48000;
constexpr int kBeepsQueued = 4;  // beeps beyond these, while they still sound, are dropped

// Standard error sent to /dev/null while it lives: the sound libraries print their own
// complaints there (ALSA eight lines where there is no sound card), which are not the player's.
struct QuietStandardError {
    int saved = -1;
    QuietStandardError() {
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved >= 0 && nothing >= 0) ::dup2(nothing, STDERR_FILENO);
        if (nothing >= 0) ::close(nothing);
    }
    ~QuietStandardError() {
        if (saved < 0) return;
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;
};

// The speaker, its device opened and its tone made; a speaker without a device where there is
// no sound.
std::unique_ptr<Speaker, SpeakerCloser> openSpeaker() {
    std::unique_ptr<Speaker, SpeakerCloser> speaker(new Speaker);
    speaker->tried = true;
    std::string problem;
    {
        const QuietStandardError quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            problem = SDL_GetError();
        } else {
            SDL_AudioSpec want{};
            want.freq = kAudioRate;
            want.format = AUDIO_S16SYS;
            want.channels = 1;
            want.samples = 1024;
            speaker->device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
            if (speaker->device == 0) problem = SDL_GetError();
        }
    }
    if (speaker->device == 0) {
        std::fprintf(stderr, "%s: no sound, the beep is silent (%s)\n",
                     program_invocation_short_name, problem.c_str());
        return speaker;
    }
    const int samples = kAudioRate * kBeepMilliseconds / 1000;
    const int halfPeriod = kAudioRate / kBeepHertz / 2;
    speaker->tone.resize(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        speaker->tone[static_cast<std::size_t>(i)] = (i / halfPeriod) % 2 == 0 ? 6000 : -6000;
    }
    SDL_PauseAudioDevice(speaker->device, 0);
    return speaker;
}

}  // namespace
}  // namespace window

namespace platform {

using window::windowState;

void beep() {
    if (!windowState.window) return;
    if (!windowState.speaker) windowState.speaker = window::openSpeaker();
    window::Speaker& speaker = *windowState.speaker;
    if (speaker.device == 0) return;
    const auto toneBytes = static_cast<Uint32>(speaker.tone.size() * sizeof(std::int16_t));
    if (SDL_GetQueuedAudioSize(speaker.device) >= toneBytes * window::kBeepsQueued) return;
    SDL_QueueAudio(speaker.device, speaker.tone.data(), toneBytes);
}

}  // namespace platform
