/*
 * Turns sounds made at world points into delayed, faded and panned voices on the audio device.
 * `play` only queues a sound, with its distance to the listener at that moment. Once a frame
 * `render` prunes ended voices, turns the remaining ones to the listener's new heading, then
 * passes each arrived sound to `start`, which fixes its gain and asks the device for a voice.
 */
#include "audio/SoundScape.h"

#include "audio/AudioClip.h"
#include "core/GameObject.h"
#include "graphics/Graphics.h"

#include <algorithm>
#include <cmath>

namespace qs {

void SoundScape::listener(Vec3& outPosition, Vec3& outForward) const {
    outPosition = {};
    outForward = Vec3::forward();
    if (Camera* cam = Camera::main()) {
        outPosition = cam->transform().position();
        outForward = cam->transform().forward();
    }
}

Vec3 SoundScape::listenerPosition() const {
    Vec3 p, f;
    listener(p, f);
    return p;
}

float SoundScape::delayTo(Vec3 point) const {
    return distance(listenerPosition(), point) / kSpeedOfSound;
}

float SoundScape::bearing(Vec3 position, Vec3 forward, Vec3 point) {
    Vec3 to = point - position;
    Vec3 ahead{forward.x, 0, forward.z};
    // Looking straight up or down leaves no horizontal heading to normalize, so +Z stands in.
    if (ahead.sqrLength() < 1e-8f) ahead = Vec3::forward();
    ahead = ahead.normalized();
    const Vec3 right{ahead.z, 0, -ahead.x}; // left-handed, Y up: right of +Z is +X
    const float x = to.x * right.x + to.z * right.z, z = to.x * ahead.x + to.z * ahead.z;
    if (x * x + z * z < 1e-8f) return 0;
    // With the listener facing +Z, a point towards +X gives atan2(1, 0) = 90; one towards -X gives
    // -90, wrapped to 270.
    float deg = std::atan2(x, z) * 57.2957795f;
    if (deg < 0) deg += 360;
    return deg >= 360 ? 0 : deg; // a hair left of ahead rounds up to 360
}

float SoundScape::gainAt(float dist, float volume, float refDistance) {
    const float v = std::clamp(volume, 0.0f, 1.0f);
    if (dist <= refDistance || dist <= 0) return v;
    return v * refDistance / dist;
}

void SoundScape::play(std::string clip, Vec3 point, float volume, float refDistance) {
    if (clip.empty()) return;
    if (waiting_.size() >= kMaxWaiting) waiting_.erase(waiting_.begin());
    PlacedSound s;
    s.clip = std::move(clip);
    s.point = point;
    s.volume = volume;
    s.refDistance = std::max(refDistance, 0.01f);
    s.made = runtime_.time().time;
    // Distance is measured once: if the listener moves later, neither the delay nor the gain
    // changes, only the bearing.
    s.distance = distance(listenerPosition(), point);
    waiting_.push_back(std::move(s));
}

void SoundScape::start(PlacedSound& s, Vec3 position, Vec3 forward) {
    s.started = runtime_.time().time;
    s.gain = gainAt(s.distance, s.volume, s.refDistance);
    s.bearing = bearing(position, forward, s.point);
    // Too faint: it leaves the queue without a voice or an entry in the record.
    if (s.gain < kAudibleGain) return;
    AudioDevice& dev = audio::device();
    // The clip plays at its own volume; the device's distance effect takes it down to the gain.
    const VoiceId id = dev.play(audio::clip(s.clip), std::clamp(s.volume, 0.0f, 1.0f), false);
    if (!id) return;
    // For volume 0.5, reference 2 and distance 8, the gain is 0.125, so `far` is 1 - 0.125 / 0.5 =
    // 0.75; the device then keeps a quarter of 0.5, which is 0.125 again.
    const float far = 1.0f - s.gain / std::clamp(s.volume, kAudibleGain, 1.0f);
    dev.setPosition(id, s.bearing, far);
    voices_.push_back({id, s.point, far});
    if (started_.size() >= kMaxRecord) started_.pop_front();
    started_.push_back(s);
    ++startedCount_;
}

void SoundScape::render() {
    Vec3 position, forward;
    listener(position, forward);
    const double now = runtime_.time().time;
    AudioDevice& dev = audio::device();
    std::erase_if(voices_, [&dev](const Voice& v) { return !dev.isPlaying(v.id); });
    for (const Voice& v : voices_) {
        const float b = bearing(position, forward, v.point);
        dev.setPosition(v.id, b, v.far);
    }
    // Sounds on their way: each starts in the frame nearest its arrival (so one made beside the listener
    // starts in the frame that made it).
    const double halfFrame = 0.5 * runtime_.time().deltaTime + 1e-9;
    for (std::size_t i = 0; i < waiting_.size();) {
        PlacedSound& s = waiting_[i];
        if (now + halfFrame >= s.made + s.distance / kSpeedOfSound) {
            // Moved out first, because erasing shifts later sounds into the slot `s` refers to;
            // `i` stays put to visit the next one.
            PlacedSound arrived = std::move(s);
            waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
            start(arrived, position, forward);
        } else {
            ++i;
        }
    }
}

} // namespace qs
