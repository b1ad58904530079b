/*
 * Keeps a list of playing clips with times and weights, the current one last, and blends them into
 * a pose. Playing or fading only rearranges the list; advance then moves times and weights, and
 * sample reads them without changing them. Layers refer to clips by slot index, so callers must
 * pass the same slot order to every call.
 */
#include "anim/ClipMixer.h"

#include <algorithm>
#include <cmath>

namespace qs::anim {

float clipTime(const ClipSlot& slot, float time) {
    if (slot.length <= 0) return 0;
    if (!slot.loop) return std::clamp(time, 0.0f, slot.length);
    // fmod keeps the sign of the time: -0.25 in a clip of length 1 gives -0.25, which becomes
    // 0.75.
    float t = std::fmod(time, slot.length);
    return t < 0 ? t + slot.length : t;
}

void ClipMixer::play(int slot, float startTime) {
    layers_.clear();
    layers_.push_back({slot, startTime, 1, 1});
    fadeLength_ = fadeElapsed_ = 0;
}

void ClipMixer::stop() {
    layers_.clear();
    fadeLength_ = fadeElapsed_ = 0;
}

void ClipMixer::crossFade(int slot, float seconds, bool keepTime) {
    // With nothing to fade from, or no time to fade in, this is a plain play.
    if (layers_.empty() || seconds <= 0) {
        float time = 0;
        for (const Layer& l : layers_)
            if (l.slot == slot && keepTime) time = l.time;
        play(slot, time);
        return;
    }
    if (layers_.back().slot == slot) return; // already the clip faded to: the running fade goes on
    auto it = std::find_if(layers_.begin(), layers_.end(), [slot](const Layer& l) { return l.slot == slot; });
    Layer target{slot, 0, 0, 0};
    if (it != layers_.end()) {
        target = *it;
        if (!keepTime) target.time = 0;
        layers_.erase(it);
    }
    // Weights are frozen as the new fade's starting points, so interrupting a fade causes no jump.
    // With A at 0.4 and B at 0.6, halfway to C they are 0.2, 0.3 and 0.5.
    for (Layer& l : layers_)
        l.fadeFrom = l.weight;
    target.fadeFrom = target.weight;
    layers_.push_back(target);
    fadeLength_ = seconds;
    fadeElapsed_ = 0;
}

bool ClipMixer::advance(float dt, std::span<const ClipSlot> slots) {
    if (layers_.empty()) return false;
    bool passEnded = false;
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        Layer& l = layers_[i];
        const ClipSlot& s = slots[static_cast<std::size_t>(l.slot)];
        float before = l.time;
        l.time += dt * s.speed;
        if (!s.loop && s.length > 0) l.time = std::min(l.time, s.length);
        if (i + 1 == layers_.size() && dt > 0) {
            if (s.length <= 0)
                passEnded = true;
            else if (!s.loop)
                passEnded = before < s.length && l.time >= s.length;
            else
                passEnded = std::floor(before / s.length) != std::floor(l.time / s.length);
        }
    }
    if (fadeLength_ > 0) {
        fadeElapsed_ += dt;
        float f = std::clamp(fadeElapsed_ / fadeLength_, 0.0f, 1.0f);
        Layer& target = layers_.back();
        target.weight = target.fadeFrom + (1 - target.fadeFrom) * f;
        for (std::size_t i = 0; i + 1 < layers_.size(); ++i)
            layers_[i].weight = layers_[i].fadeFrom * (1 - f);
        if (f >= 1) {
            layers_.erase(layers_.begin(), layers_.end() - 1);
            layers_.back().weight = 1;
            fadeLength_ = fadeElapsed_ = 0;
        }
    }
    return passEnded;
}

float ClipMixer::normalizedTime(std::span<const ClipSlot> slots) const {
    if (layers_.empty()) return 0;
    const Layer& l = layers_.back();
    const ClipSlot& s = slots[static_cast<std::size_t>(l.slot)];
    // A clip without length counts as finished, which also avoids dividing by zero.
    if (s.length <= 0) return 1;
    float n = l.time / s.length;
    return s.loop ? n : std::min(n, 1.0f);
}

float ClipMixer::weightOf(int slot) const {
    for (const Layer& l : layers_)
        if (l.slot == slot) return l.weight;
    return 0;
}

void ClipMixer::sample(const SkinnedModel& model, std::span<const ClipSlot> slots,
                       std::span<JointPose> outPose, std::vector<JointPose>& scratch) const {
    for (std::size_t j = 0; j < outPose.size(); ++j)
        outPose[j] = model.joints[j].rest;
    float total = 0;
    for (const Layer& l : layers_) {
        if (l.weight <= 0) continue;
        const ClipSlot& s = slots[static_cast<std::size_t>(l.slot)];
        if (!s.clip) continue;
        float t = clipTime(s, l.time);
        if (total <= 0) {
            sampleClip(*s.clip, t, outPose);
            total = l.weight;
            continue;
        }
        // Reset to rest for each clip, so joints it does not write keep no values from the
        // previous one.
        scratch.resize(outPose.size());
        for (std::size_t j = 0; j < outPose.size(); ++j)
            scratch[j] = model.joints[j].rest;
        sampleClip(*s.clip, t, scratch);
        // Weights 0.5, 0.3 and 0.2 blend in the second clip by 0.3 / 0.8 = 0.375 and the third by
        // 0.2 / 1.0, leaving the first 0.625 * 0.8 = 0.5.
        total += l.weight;
        // A running weighted mean: each clip takes its share of the weight seen so far.
        blendPose(outPose, scratch, l.weight / total);
    }
}

} // namespace qs::anim
