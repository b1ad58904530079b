#pragma once
// What the clip player and the animation controller share: a table of clips, the mixer that plays them, and
// the skinned mesh they pose. The animation system ticks every running one in the animation part of the
// frame, before physics.

#include "anim/ClipMixer.h"
#include "core/Component.h"
#include "core/Handle.h"

#include <string>
#include <vector>

namespace qs {

class SkinnedMeshRenderer;
namespace anim {
class AnimationSystem;
}

class Animated : public Component {
public:
    ~Animated() override;
    void onEnable() override;
    void onDisable() override;

    /// Moves time on by `dt` seconds of frame time and poses the skinned mesh. Called by the animation
    /// system; tests may call it directly.
    void tick(float dt);
    /// The skinned mesh it poses (on its object or below it), or nullptr.
    SkinnedMeshRenderer* skin();
    const anim::ClipMixer& mixer() const { return mixer_; }
    const std::vector<anim::ClipSlot>& slots() const { return slots_; }

protected:
    /// Builds the clip table from data and the model; called once, before the first use.
    virtual void buildSlots() = 0;
    /// True when the data the table was built from changed.
    virtual bool slotsStale() const { return false; }
    /// This type's own step: transitions, queues, and `mixer_.advance`.
    virtual void advance(float dt) = 0;
    void ensureSlots();
    int slotIndex(std::string_view name) const;
    /// The model of the skinned mesh, or nullptr.
    const anim::SkinnedModel* model();
    /// Logs `text` once per `key` for this component.
    void warnOnce(const std::string& key, const std::string& text) const;

    std::vector<anim::ClipSlot> slots_;
    anim::ClipMixer mixer_;
    bool slotsBuilt_ = false;

private:
    Ref<SkinnedMeshRenderer> skin_;
    bool skinSearched_ = false;
    anim::AnimationSystem* system_ = nullptr;
    std::vector<anim::JointPose> pose_, scratch_;
    mutable std::vector<std::string> warned_;
};

} // namespace qs
