#include "anim/Animated.h"

#include "anim/AnimationSystem.h"
#include "anim/SkinnedMeshRenderer.h"
#include "core/GameObject.h"
#include "core/Log.h"

#include <algorithm>

namespace qs {

Animated::~Animated() {
    // A runtime that goes removes its objects without calls: leave the system here.
    if (system_) system_->remove(*this);
}

void Animated::onEnable() {
    system_ = &anim::AnimationSystem::of(gameObject().runtime());
    system_->add(*this);
}

void Animated::onDisable() {
    if (system_) system_->remove(*this);
    system_ = nullptr;
}

SkinnedMeshRenderer* Animated::skin() {
    if (!skinSearched_) {
        skinSearched_ = true;
        skin_ = Ref<SkinnedMeshRenderer>(gameObject().getComponentInChildren<SkinnedMeshRenderer>(true));
    }
    return skin_.get();
}

const anim::SkinnedModel* Animated::model() {
    SkinnedMeshRenderer* s = skin();
    return s ? s->model() : nullptr;
}

void Animated::ensureSlots() {
    if (slotsBuilt_ && !slotsStale()) return;
    // Data changed after the first use (fields set by code after the component was added): start over.
    slots_.clear();
    mixer_.stop();
    slotsBuilt_ = true;
    buildSlots();
}

void Animated::warnOnce(const std::string& key, const std::string& text) const {
    // Game code may ask for a missing clip or parameter every frame: one line per name is enough.
    if (warned_.size() >= 32 || std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
    warned_.push_back(key);
    log::warning(gameObject().name() + ": " + text);
}

int Animated::slotIndex(std::string_view name) const {
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].name == name) return static_cast<int>(i);
    return -1;
}

void Animated::tick(float dt) {
    ensureSlots();
    if (dt > 0) advance(dt);
    SkinnedMeshRenderer* s = skin();
    const anim::SkinnedModel* m = s ? s->model() : nullptr;
    if (!m || mixer_.layers().empty()) return;
    // A frozen body (time scale 0, speed 0) keeps its pose without sampling again.
    if (dt <= 0 && s->poseCount() > 0) return;
    pose_.resize(m->joints.size());
    mixer_.sample(*m, slots_, pose_, scratch_);
    s->setPose(pose_);
}

} // namespace qs
