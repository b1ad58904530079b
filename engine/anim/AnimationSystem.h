#pragma once
// The animation part of the frame: every running clip player and animation controller is moved on by the
// frame time and poses its skinned mesh, then every joint follower moves onto its joint. It runs after
// input and before physics, so the colliders on bones are where the body is when the physics step and the
// frame's rays (bullets) look at them. One per runtime, made when the first animated component runs.

#include "anim/Skeleton.h"
#include "core/Runtime.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace qs {
class Animated;
class FollowJoint;
class SkinnedMeshRenderer;
class Transform;
} // namespace qs

namespace qs::anim {

/// A list with constant-time adding and removal (a scene load adds, and its unload removes, thousands of
/// followers); removal moves the last entry into the gap.
template <class T>
class MemberList {
public:
    void add(T* p) {
        if (index_.emplace(p, list_.size()).second) list_.push_back(p);
    }
    void remove(T* p) {
        auto it = index_.find(p);
        if (it == index_.end()) return;
        const std::size_t i = it->second;
        index_.erase(it);
        if (i + 1 != list_.size()) {
            list_[i] = list_.back();
            index_[list_[i]] = i;
        }
        list_.pop_back();
    }
    const std::vector<T*>& items() const { return list_; }

private:
    std::vector<T*> list_;
    std::unordered_map<T*, std::size_t> index_;
};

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
    std::size_t animatedCount() const { return animated_.items().size(); }

    /// The first skinned mesh renderer at or below `t` (inactive ones too). During the followers' pass the
    /// answer is kept for the rest of the pass: a scene load binds thousands of hit boxes, seven to a body,
    /// and the hierarchy holds still while they follow.
    SkinnedMeshRenderer* skinBelow(Transform& t);
    /// Each joint of `model` in model space in the rest pose; kept for the rest of the followers' pass too.
    std::vector<Mat4> restModelSpace(const SkinnedModel& model);

private:
    Runtime& runtime_;
    MemberList<Animated> animated_;
    MemberList<FollowJoint> followers_;
    bool following_ = false;
    std::unordered_map<const Transform*, SkinnedMeshRenderer*> skins_; // kept during the followers' pass
    std::unordered_map<const SkinnedModel*, std::vector<Mat4>> rests_; // likewise
};

} // namespace qs::anim
