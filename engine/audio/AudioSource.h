#pragma once
// A sound source on a scene object: a clip by name, its volume, looping, and whether it plays when it
// becomes active. One-shot sounds play beside the main clip; `stop` ends the main clip only.

#include "audio/AudioDevice.h"
#include "core/Component.h"

#include <string>
#include <vector>

namespace qs {

class AudioSource : public Component {
public:
    /// The clip's name in the sound folder, without ".wav".
    std::string clip;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    /// Distance within which the sound is at full volume (kept for the scene data; the mix is not spatial).
    float minDistance = 1;

    /// Plays the clip from its start (stopping what this source was playing).
    void play();
    /// Stops the clip.
    void stop();
    /// Plays `clipName` once beside whatever plays, at `volumeScale` × `volume`.
    void playOneShot(const std::string& clipName, float volumeScale = 1);
    /// True while the clip started by `play` is playing.
    bool isPlaying() const;
    /// The clip's length in seconds, 0 if it cannot be loaded.
    float clipLength() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    static void describe(TypeBuilder<AudioSource>& t);

private:
    void playOneShotOperation(std::string clipName) { playOneShot(clipName); }
    float effectiveVolume(float scale) const { return mute ? 0 : volume * scale; }
    VoiceId voice_ = 0;
    std::vector<VoiceId> oneShots_;
};

namespace audio {
/// Registers the audio component types by name (repeated calls do nothing).
void registerTypes();
} // namespace audio

} // namespace qs
