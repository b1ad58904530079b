#pragma once
// The animation part of the frame: every running clip player and animation controller is moved on by the
// frame time and poses its skinned mesh, then every joint follower moves onto its joint. It runs after
// input and before physics, so the colliders on bones are where the body is when the physics step and the
// frame's rays (bullets) look at them. One per runtime, made when the first animated component runs.

#include "core/Runtime.h"

#include <vector>

namespace qs {
class Animated;
class FollowJoint;
} // namespace qs

namespace qs::anim {

class AnimationSystem final : public System {
public:
    explicit AnimationSystem(Runtime& runtime);
    ~AnimationSystem() override;
    /// The runtime's animation system, made on first use.
    static AnimationSystem& of(Runtime& runtime);

    void animate(float dt) override;

    void add(Animated& a);
    void remove(Animated& a);
    void add(FollowJoint& f);
    void remove(FollowJoint& f);
    std::size_t animatedCount() const { return animated_.size(); }

private:
    Runtime& runtime_;
    std::vector<Animated*> animated_;
    std::vector<FollowJoint*> followers_;
};

} // namespace qs::anim
