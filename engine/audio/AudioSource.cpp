/*
 * Lets a scene object start clips by name on the current device, keeping just the voice ids. The
 * main clip has one voice, replaced on each play, while one-shots gather in their own list;
 * disabling or destroying ends both.
 */
#include "audio/AudioSource.h"

#include "core/TypeRegistry.h"

namespace qs {

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("mute", &AudioSource::mute)
        .field("minDistance", &AudioSource::minDistance)
        .operation("play", &AudioSource::play)
        .operation("stop", &AudioSource::stop)
        .operation("playOneShot", &AudioSource::playOneShotOperation);
}

void AudioSource::play() {
    stop();
    if (clip.empty()) return;
    // Volume, mute and loop are read at this moment; changing the fields later does not reach the
    // running voice.
    voice_ = audio::device().play(audio::clip(clip), effectiveVolume(1), loop);
}

void AudioSource::stop() {
    if (voice_) audio::device().stop(voice_);
    voice_ = 0;
}

void AudioSource::playOneShot(const std::string& clipName, float volumeScale) {
    // Finished voices are dropped first, so the list does not grow with every shot.
    std::erase_if(oneShots_, [](VoiceId v) { return !audio::device().isPlaying(v); });
    if (VoiceId v = audio::device().play(audio::clip(clipName), effectiveVolume(volumeScale), false))
        oneShots_.push_back(v);
}

bool AudioSource::isPlaying() const {
    return voice_ && audio::device().isPlaying(voice_);
}

float AudioSource::clipLength() const {
    auto c = clip.empty() ? nullptr : audio::clip(clip);
    return c ? c->length : 0;
}

void AudioSource::onEnable() {
    if (playOnAwake && !clip.empty()) play();
}

void AudioSource::onDisable() {
    stop();
    for (VoiceId v : oneShots_)
        audio::device().stop(v);
    oneShots_.clear();
}

void AudioSource::onDestroy() {
    // Harmless after an earlier disable, when the voice is 0 and the list empty.
    onDisable();
}

namespace audio {

void registerTypes() {
    TypeRegistry::global().add<AudioSource>();
}

} // namespace audio

} // namespace qs
