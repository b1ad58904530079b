#pragma once
// The clips of one body playing at once: each with its own time and a weight, the weights summing to one,
// and one cross-fade at a time from whatever plays toward a new clip. The clip player and the animation
// controller both play through it.

#include "anim/Skeleton.h"

#include <span>
#include <string>
#include <vector>

namespace qs::anim {

/// A clip as a player knows it. `clip` is null when the body has no model (headless state machines, clips
/// given only by length).
struct ClipSlot {
    std::string name;
    const Clip* clip = nullptr;
    float length = 1;
    bool loop = true;
    float speed = 1;
};

class ClipMixer {
public:
    struct Layer {
        int slot = -1;
        /// Seconds played, not wrapped: a looping clip's passes add up.
        float time = 0;
        float weight = 0;
        /// The weight it had when the running fade began.
        float fadeFrom = 0;
    };

    /// Only this clip, from `startTime`, at full weight.
    void play(int slot, float startTime = 0);
    /// Fades the clip in over `seconds` and every other clip out, the weights summing to one all along. A
    /// clip that already plays keeps its time (unless not `keepTime`); one that does not starts from the
    /// beginning.
    void crossFade(int slot, float seconds, bool keepTime = true);
    void stop();
    /// Moves the clips on by `dt` seconds (each at its slot's speed) and the fade with them. True when the
    /// current clip finished a pass: a once clip reached its end, a looping clip wrapped.
    bool advance(float dt, std::span<const ClipSlot> slots);

    /// The clip played or faded to last, or -1.
    int current() const { return layers_.empty() ? -1 : layers_.back().slot; }
    /// The current clip's time over its length (passes of a looping clip add up; a once clip stops at 1).
    float normalizedTime(std::span<const ClipSlot> slots) const;
    float weightOf(int slot) const;
    bool fading() const { return fadeLength_ > 0; }
    const std::vector<Layer>& layers() const { return layers_; }

    /// The blended local pose of `model` (starting from its rest pose in `scratch`).
    void sample(const SkinnedModel& model, std::span<const ClipSlot> slots, std::span<JointPose> outPose,
                std::vector<JointPose>& scratch) const;

private:
    std::vector<Layer> layers_; // the current clip last
    float fadeLength_ = 0;
    float fadeElapsed_ = 0;
};

/// Seconds into the clip's keys for a layer's unwrapped time.
float clipTime(const ClipSlot& slot, float time);

} // namespace qs::anim
