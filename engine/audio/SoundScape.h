#pragma once
// Sounds made at points of the world. Each starts at the listener (the main camera) once it has travelled
// there at 343 m/s of game time, fainter with distance and panned by its bearing; both go through the
// device (SDL2_mixer's distance and panning effects), under the master volume. While a sound plays its
// bearing follows the listener's turns. A bounded record of the sounds that started serves scenarios.
//
// The sound scape is a system of the runtime; its place in the frame is the systems' render, last: a sound
// starts at the end of the frame nearest its arrival, so its delay is right within half a frame.

#include "audio/AudioDevice.h"
#include "core/Math.h"
#include "core/Runtime.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace qs {

/// A sound made at a point, and when it reached the listener.
struct PlacedSound {
    std::string clip;
    Vec3 point{};
    float volume = 1;
    /// Within this distance it plays at full volume; beyond, at volume × refDistance ÷ distance.
    float refDistance = 2;
    /// Game time at which it was made, and at which it started at the listener.
    double made = 0;
    double started = -1;
    /// Metres from the listener when it was made; the delay is this ÷ 343 m/s.
    float distance = 0;
    /// The gain it started at (0 to 1, before the master volume), and its bearing in degrees (0 ahead, 90
    /// right).
    float gain = 0;
    float bearing = 0;
};

class SoundScape final : public System {
public:
    static constexpr float kSpeedOfSound = 343;
    /// Sounds fainter than this at the listener are not started.
    static constexpr float kAudibleGain = 1.0f / 255;
    /// At most this many sounds wait on their way; the oldest goes first.
    static constexpr std::size_t kMaxWaiting = 256;
    static constexpr std::size_t kMaxRecord = 64;

    explicit SoundScape(Runtime& runtime) : runtime_(runtime) {}
    /// The sound scape of `runtime`, made on first use.
    static SoundScape& of(Runtime& runtime) { return runtime.ownedSystem<SoundScape>(); }

    /// Makes a sound of `clip` at `point`: it starts when it reaches the listener.
    void play(std::string clip, Vec3 point, float volume = 1, float refDistance = 2);
    /// Seconds a sound made at `point` now takes to reach the listener.
    float delayTo(Vec3 point) const;

    /// Starts the sounds that have arrived and turns the playing ones with the listener.
    void render() override;
    /// Sounds on their way are dropped with the scene that made them.
    void sceneUnloading() override { waiting_.clear(); }

    /// The sounds started lately, oldest first (bounded).
    const std::deque<PlacedSound>& startedSounds() const { return started_; }
    void clearRecord() { started_.clear(); }
    /// How many sounds have started since the scape was made (the record forgets; this does not): a
    /// reader that keeps the count it saw finds the new ones at the end of `startedSounds`.
    std::uint64_t startedCount() const { return startedCount_; }
    std::size_t waiting() const { return waiting_.size(); }
    std::size_t playing() const { return voices_.size(); }

    /// Where the listener is: the main camera's object (the origin, looking along +Z, without one).
    Vec3 listenerPosition() const;
    /// The bearing of `point` from a listener at `position` looking along `forward` (degrees clockwise
    /// from ahead, 0 to 360), and the gain of a sound there.
    static float bearing(Vec3 position, Vec3 forward, Vec3 point);
    static float gainAt(float distance, float volume, float refDistance);

private:
    struct Voice {
        VoiceId id;
        Vec3 point;
        /// The device's distance, 0 (at the listener) to 1 (as far as can be).
        float far;
    };
    void listener(Vec3& outPosition, Vec3& outForward) const;
    void start(PlacedSound& sound, Vec3 position, Vec3 forward);
    Runtime& runtime_;
    std::vector<PlacedSound> waiting_;
    std::vector<Voice> voices_;
    std::deque<PlacedSound> started_;
    std::uint64_t startedCount_ = 0;
};

} // namespace qs
