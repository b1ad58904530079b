/*
 * Walks two lists once per animate call: first the bodies, which are ticked by the frame time,
 * then the followers, so that a follower moves after every body has its pose for this frame. The
 * lists hold plain pointers and own nothing, so an object must be removed before it is destroyed.
 */
#include "anim/AnimationSystem.h"

#include "anim/Animated.h"
#include "anim/FollowJoint.h"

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
    // Adding twice keeps one entry; a second would tick the body twice per frame.
    if (std::find(animated_.begin(), animated_.end(), &a) == animated_.end()) animated_.push_back(&a);
}

void AnimationSystem::remove(Animated& a) {
    animated_.erase(std::remove(animated_.begin(), animated_.end(), &a), animated_.end());
}

void AnimationSystem::add(FollowJoint& f) {
    if (std::find(followers_.begin(), followers_.end(), &f) == followers_.end()) followers_.push_back(&f);
}

void AnimationSystem::remove(FollowJoint& f) {
    followers_.erase(std::remove(followers_.begin(), followers_.end(), &f), followers_.end());
}

void AnimationSystem::animate(float dt) {
    // Ticking never enables or disables components, so the lists hold still during the loops.
    for (Animated* a : animated_)
        a->tick(dt);
    for (FollowJoint* f : followers_)
        f->follow();
}

} // namespace qs::anim
