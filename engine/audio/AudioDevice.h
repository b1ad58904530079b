#pragma once
// The device that plays clips. The client opens SDL2_mixer's device; everywhere else (headless runs, tests,
// a machine without sound hardware) a silent device stands in: it plays nothing but keeps each voice
// "playing" for the clip's length, so behaviours that wait for a sound behave the same.

#include "audio/AudioClip.h"

#include <cstdint>
#include <memory>

namespace qs {

/// A voice started on the device; zero is none.
using VoiceId = std::uint64_t;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual const char* name() const = 0;
    /// Starts the clip at `volume` (0 to 1, before the master volume); returns its voice.
    virtual VoiceId play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) = 0;
    virtual void stop(VoiceId voice) = 0;
    virtual bool isPlaying(VoiceId voice) const = 0;
    virtual void setVolume(VoiceId voice, float volume) = 0;
    /// Places the voice around the listener: `bearingDegrees` clockwise from ahead (90 right, 270 left) and
    /// `distance` from 0 (full volume) to 1 (silent), the sound fading in proportion.
    virtual void setPosition(VoiceId voice, float bearingDegrees, float distance) = 0;
    /// The master volume changed (0 to 1).
    virtual void setMasterVolume(float volume) = 0;
};

namespace audio {

/// The device in use (the silent one unless `openDevice` succeeded).
AudioDevice& device();
/// Opens SDL2_mixer's output. False, logged, and the silent device stays if there is no audio device.
bool openDevice();
/// Closes the mixer (if open) and goes back to the silent device.
void closeDevice();
/// True while SDL2_mixer's device is open.
bool deviceIsOpen();

} // namespace audio

/// The listener's volume: the master volume of every sound (0 to 1).
class AudioListener {
public:
    static float volume();
    static void setVolume(float volume);
};

} // namespace qs
