#include "audio/AudioDevice.h"

#include "core/Log.h"
#include "core/Runtime.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>

namespace qs {

namespace {

float clampVolume(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Unscaled seconds: sounds play on while the game is paused, as on the real device.
double now() {
    if (Runtime* rt = Runtime::currentOrNull()) return rt->time().realtimeSinceStartup;
    using namespace std::chrono;
    // Without a runtime the steady clock stands in, so voices still run out.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

class SilentDevice final : public AudioDevice {
public:
    const char* name() const override { return "silent"; }
    VoiceId play(const std::shared_ptr<const AudioClip>& clip, float, bool loop) override {
        if (!clip) return 0;
        // Forget voices that ended so that a long run does not grow the table.
        double t = now();
        std::erase_if(voices_, [t](const auto& v) { return !v.second.loop && v.second.end <= t; });
        VoiceId id = next_++;
        voices_[id] = {t + clip->length, loop};
        return id;
    }
    void stop(VoiceId voice) override { voices_.erase(voice); }
    bool isPlaying(VoiceId voice) const override {
        auto it = voices_.find(voice);
        return it != voices_.end() && (it->second.loop || it->second.end > now());
    }
    void setVolume(VoiceId, float) override {}
    void setPosition(VoiceId, float, float) override {}
    void setMasterVolume(float) override {}

private:
    struct Voice {
        double end;
        bool loop;
    };
    std::unordered_map<VoiceId, Voice> voices_;
    VoiceId next_ = 1;
};

class MixerDevice final : public AudioDevice {
public:
    // Runs opposite to opening: channels halt, chunks are freed while the mixer is still open,
    // then the mixer closes. The last call balances the `SDL_InitSubSystem` in `openDevice`.
    ~MixerDevice() override {
        Mix_HaltChannel(-1);
        for (auto& [clip, chunk] : chunks_)
            Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    const char* name() const override { return "SDL2_mixer"; }

    VoiceId play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) override {
        if (!clip) return 0;
        Mix_Chunk* chunk = chunkOf(clip);
        if (!chunk) return 0;
        int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0) {
            // Every channel busy: add some rather than drop the sound.
            Mix_AllocateChannels(std::min(Mix_AllocateChannels(-1) * 2, 256));
            channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
            if (channel < 0) return 0;
        }
        Mix_Volume(channel, static_cast<int>(clampVolume(volume) * MIX_MAX_VOLUME));
        // A reused channel keeps the placement of its last sound until told otherwise.
        Mix_SetPosition(channel, 0, 0);
        VoiceId id = next_++;
        voices_[id] = {channel, chunk};
        return id;
    }
    void stop(VoiceId voice) override {
        auto it = voices_.find(voice);
        if (it == voices_.end()) return;
        if (owns(it->second)) Mix_HaltChannel(it->second.channel);
        voices_.erase(it);
    }
    bool isPlaying(VoiceId voice) const override {
        auto it = voices_.find(voice);
        return it != voices_.end() && owns(it->second);
    }
    void setVolume(VoiceId voice, float volume) override {
        auto it = voices_.find(voice);
        if (it != voices_.end() && owns(it->second))
            Mix_Volume(it->second.channel, static_cast<int>(clampVolume(volume) * MIX_MAX_VOLUME));
    }
    void setPosition(VoiceId voice, float bearingDegrees, float distance) override {
        auto it = voices_.find(voice);
        if (it == voices_.end() || !owns(it->second)) return;
        float b = std::fmod(bearingDegrees, 360.0f);
        if (b < 0) b += 360;
        Mix_SetPosition(it->second.channel, static_cast<Sint16>(b),
                        static_cast<Uint8>(clampVolume(distance) * 255.0f + 0.5f));
    }
    void setMasterVolume(float volume) override {
        Mix_MasterVolume(static_cast<int>(clampVolume(volume) * MIX_MAX_VOLUME));
    }

private:
    struct Voice {
        int channel;
        Mix_Chunk* chunk;
    };
    // A channel is reused once its sound ends; the voice still owns it only while it plays the same chunk.
    static bool owns(const Voice& v) { return Mix_Playing(v.channel) && Mix_GetChunk(v.channel) == v.chunk; }

    // Decodes a clip on its first play and reuses the chunk afterwards, keyed by the clip's
    // address. The stream reads `fileBytes` in place, and the 1 passed to the loader makes it
    // close the stream.
    Mix_Chunk* chunkOf(const std::shared_ptr<const AudioClip>& clip) {
        auto it = chunks_.find(clip.get());
        if (it != chunks_.end()) return it->second;
        SDL_RWops* rw = SDL_RWFromConstMem(clip->fileBytes.data(), static_cast<int>(clip->fileBytes.size()));
        Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!chunk) log::error("audio: cannot decode clip '" + clip->name + "': " + Mix_GetError());
        held_.push_back(clip); // the chunk's key must outlive it
        // A null chunk is stored as well, so a clip that cannot be decoded is reported once and
        // later plays return 0.
        chunks_[clip.get()] = chunk;
        return chunk;
    }

    std::unordered_map<const AudioClip*, Mix_Chunk*> chunks_;
    // Grows until the device closes. Without it a freed clip's address could be reused by a new
    // clip, which would then play the old chunk.
    std::vector<std::shared_ptr<const AudioClip>> held_;
    std::unordered_map<VoiceId, Voice> voices_;
    VoiceId next_ = 1;
};

struct DeviceState {
    SilentDevice silent;
    std::unique_ptr<MixerDevice> mixer;
    float masterVolume = 1;
};

DeviceState& state() {
    static DeviceState s;
    return s;
}

} // namespace

namespace audio {

// The reference must not be kept across `closeDevice`, which destroys the mixer it may refer to.
AudioDevice& device() {
    DeviceState& s = state();
    if (s.mixer) return *s.mixer;
    return s.silent;
}

namespace {

/// True if some sound output can exist here: a sound server's socket or an ALSA playback device. Without
/// one, SDL would end up in its ALSA back end, whose library prints its own errors to standard error.
bool soundOutputPossible() {
#ifdef __EMSCRIPTEN__
    return true; // the browser's Web Audio (the page's file system has no sound devices to look for)
#endif
    namespace fs = std::filesystem;
    if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return true; // chosen by the user
    std::error_code ec;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        for (const char* socket : {"pulse/native", "pipewire-0"})
            if (fs::exists(fs::path(runtime) / socket, ec)) return true;
    for (auto it = fs::directory_iterator("/dev/snd", ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("pcmC") && name.ends_with("p")) return true;
    }
    return false;
}

} // namespace

bool openDevice() {
    DeviceState& s = state();
    if (s.mixer) return true;
    if (!soundOutputPossible()) {
        log::info("audio: no sound card or sound server; sound is silent");
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log::warning(std::string("audio: no audio device (") + SDL_GetError() + "); sound is silent");
        return false;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        log::warning(std::string("audio: cannot open the audio device (") + Mix_GetError() +
                     "); sound is silent");
        // No `MixerDevice` exists yet to do this in its destructor, so the subsystem is released
        // by hand.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(32);
    s.mixer = std::make_unique<MixerDevice>();
    // A volume set while sound was silent was only stored, so it takes effect here.
    s.mixer->setMasterVolume(s.masterVolume);
    log::info(std::string("audio: playing through ") + SDL_GetCurrentAudioDriver());
    return true;
}

void closeDevice() {
    state().mixer.reset();
}

bool deviceIsOpen() {
    return state().mixer != nullptr;
}

} // namespace audio

float AudioListener::volume() {
    return state().masterVolume;
}

void AudioListener::setVolume(float volume) {
    // Clamped before it is stored, so 1.5 reads back as 1.
    state().masterVolume = clampVolume(volume);
    audio::device().setMasterVolume(state().masterVolume);
}

} // namespace qs
