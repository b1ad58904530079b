// Mixing one frame of sound with 32 voices placed in the world: each voice goes through SDL2_mixer's
// distance and panning effect and is turned with the listener every game frame by the sound scape. The raw
// baseline is SDL2_mixer mixing the same 32 voices at the same volumes, unplaced, in the same run.
//
// SDL's dummy driver runs the mixer on its own thread, as a sound card would. A batch lets the voices play
// for a while and measures that thread's CPU time from one mixed buffer to the next (a post-mix hook reads
// the thread's clock), scaled to one 60 Hz frame of audio. Run: taskset -c 14
// build/RelWithDebInfo/bench/audio/bench_audio

#include "support/OursAgainstRaw.h"

#include "audio/AudioClip.h"
#include "audio/AudioDevice.h"
#include "audio/SoundScape.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "graphics/Graphics.h"

#include <SDL2/SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

constexpr int kVoices = 32;
constexpr int kFramesPerBatch = 24;       // 0.4 s of game frames
constexpr const char* kClip = "amb_wind"; // six seconds long: every voice plays through a batch

// The mixing thread's CPU time between consecutive mixed buffers, summed over a batch.
struct MixClock {
    std::atomic<long long> cpuNanos{0};
    std::atomic<long long> buffers{0};
    std::atomic<long long> last{-1};
    std::atomic<bool> counting{false};
};
MixClock g_clock;

long long threadCpuNanos() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void afterMix(void*, Uint8*, int) {
    const long long now = threadCpuNanos();
    if (g_clock.counting && g_clock.last >= 0) {
        g_clock.cpuNanos += now - g_clock.last;
        ++g_clock.buffers;
    }
    g_clock.last = now;
}

/// Starts counting (from the next buffer on), lets `frames` game frames pass running `frame` each, and
/// returns the mixing thread's CPU seconds per 60 Hz frame of audio; negative when no buffer was mixed.
template <class Frame>
double measure(Frame&& frame) {
    g_clock.counting = false;
    g_clock.cpuNanos = 0;
    g_clock.buffers = 0;
    g_clock.last = -1;
    g_clock.counting = true;
    for (int i = 0; i < kFramesPerBatch; ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
    g_clock.counting = false;
    const long long buffers = g_clock.buffers, nanos = g_clock.cpuNanos;
    Mix_HaltChannel(-1);
    if (buffers == 0) return -1;
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    // Each buffer holds `chunk` sample frames; a 60 Hz frame of audio is rate / 60 of them.
    const double perBuffer = static_cast<double>(nanos) / static_cast<double>(buffers) * 1e-9;
    const double bufferSeconds = 1024.0 / rate;
    return perBuffer * (1.0 / 60) / bufferSeconds;
}

void BM_MixPlacedVoices(benchmark::State& state) {
    qs::log::setQuiet(true);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    qs::audio::setSoundFolder(std::string(QS_SOURCE_DIR) + "/data/sounds");
    if (!qs::audio::openDevice()) {
        state.SkipWithError("SDL2_mixer's dummy output did not open: nothing to measure");
        return;
    }
    auto clip = qs::audio::clip(kClip);
    if (!clip) {
        state.SkipWithError("the clip data/sounds/amb_wind.wav is missing (tools/make_sounds.py)");
        return;
    }
    // The baseline plays the same file straight through SDL2_mixer.
    Mix_Chunk* chunk = Mix_LoadWAV((std::string(QS_SOURCE_DIR) + "/data/sounds/" + kClip + ".wav").c_str());
    if (!chunk) {
        state.SkipWithError("SDL2_mixer cannot read data/sounds/amb_wind.wav");
        return;
    }
    Mix_AllocateChannels(64);
    Mix_SetPostMix(afterMix, nullptr);
    qs::Runtime rt;
    qs::GameObject* listener = rt.createObject("Listener");
    listener->addComponent<qs::Camera>();
    qs::SoundScape& scape = qs::SoundScape::of(rt);
    // Voices on a spiral around the listener, 2 to 33 m away (near enough to start within a frame or six).
    auto place = [](int i) {
        const float a = static_cast<float>(i) * 0.7f, r = 2.0f + static_cast<float>(i);
        return qs::Vec3{r * std::sin(a), 0, r * std::cos(a)};
    };
    double worst = 0;
    bool missing = false;
    qs::bench::oursAgainstRaw(
        state, 1,
        [&] {
            for (int i = 0; i < kVoices; ++i)
                scape.play(kClip, place(i), 1, 2);
            // Every voice has arrived and plays before the count starts.
            for (int i = 0; i < 60 && scape.waiting() > 0; ++i)
                rt.step(1.0f / 60);
            if (scape.playing() != kVoices) missing = true;
            const double s = measure([&] {
                // The listener turns, as a player looking about: every voice's bearing follows.
                listener->transform().rotate({0, 3, 0});
                rt.step(1.0f / 60);
            });
            if (s < 0) missing = true;
            worst = std::max(worst, s);
            return s;
        },
        [&] {
            qs::Vec3 at{};
            for (int i = 0; i < kVoices; ++i) {
                const float gain = qs::SoundScape::gainAt(qs::distance(at, place(i)), 1, 2);
                const int channel = Mix_PlayChannel(-1, chunk, 0);
                if (channel >= 0) Mix_Volume(channel, static_cast<int>(gain * MIX_MAX_VOLUME));
            }
            const double s = measure([] {});
            if (s < 0) missing = true;
            return s;
        },
        "frame");
    if (missing) state.SkipWithError("a batch mixed no buffer or not all 32 voices: no figure");
    state.counters["ours_worst_ms_per_frame"] = worst * 1e3;
    state.counters["voices"] = kVoices;
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    Mix_FreeChunk(chunk);
    qs::audio::closeDevice();
}

} // namespace

BENCHMARK(BM_MixPlacedVoices)->Iterations(6)->UseManualTime()->Unit(benchmark::kMicrosecond);
