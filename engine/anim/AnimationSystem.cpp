/*
 * Steps animation for one runtime in two passes over registered components: bodies tick first, so
 * followers then see this frame's poses. While the second pass runs, skin and rest-pose lookups
 * are remembered in two maps. Outside it, each lookup is computed afresh.
 */
#include "anim/AnimationSystem.h"

#include "anim/Animated.h"
#include "anim/FollowJoint.h"
#include "anim/SkinnedMeshRenderer.h"
#include "core/GameObject.h"

#include <algorithm>

namespace qs::anim {

AnimationSystem::AnimationSystem(Runtime& runtime) : runtime_(runtime) {}

AnimationSystem::~AnimationSystem() {
    runtime_.removeSystem(this);
}

AnimationSystem& AnimationSystem::of(Runtime& runtime) {
    return runtime.ownedSystem<AnimationSystem>();
}

void AnimationSystem::add(Animated& a) {
    animated_.add(&a);
}

void AnimationSystem::remove(Animated& a) {
    animated_.remove(&a);
}

void AnimationSystem::add(FollowJoint& f) {
    followers_.add(&f);
}

void AnimationSystem::remove(FollowJoint& f) {
    followers_.remove(&f);
}

SkinnedMeshRenderer* AnimationSystem::skinBelow(Transform& t) {
    if (!following_) return t.gameObject().getComponentInChildren<SkinnedMeshRenderer>(true);
    // A null result is stored too, so `added`, not the pointer, tells whether the search was
    // already made: a transform with no skin below it is searched once per pass.
    auto [it, added] = skins_.try_emplace(&t, nullptr);
    if (added) it->second = t.gameObject().getComponentInChildren<SkinnedMeshRenderer>(true);
    return it->second;
}

std::vector<Mat4> AnimationSystem::restModelSpace(const SkinnedModel& model) {
    auto compute = [&model] {
        std::vector<Mat4> out(model.joints.size());
        modelSpace(model, model.restPose(), out);
        return out;
    };
    if (!following_) return compute();
    auto [it, added] = rests_.try_emplace(&model);
    if (added) it->second = compute();
    return it->second;
}

void AnimationSystem::animate(float dt) {
    // Ticking never enables or disables components, so the lists hold still during the loops.
    for (Animated* a : animated_.items())
        a->tick(dt);
    following_ = true;
    for (FollowJoint* f : followers_.items())
        f->follow();
    following_ = false;
    // Both maps are keyed by address: entries kept past the pass could answer for a destroyed
    // object or a changed hierarchy.
    skins_.clear();
    rests_.clear();
}

} // namespace qs::anim
