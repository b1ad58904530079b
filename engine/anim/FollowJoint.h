#pragma once
// Pins its object (a body-part collider) to a named joint of a skinned mesh, so hit boxes move with the
// animated bones. The object keeps where it was placed relative to the joint's rest pose; the animation
// system moves it right after posing, before physics. Objects without one stay where the scene put them.

#include "core/Component.h"
#include "core/Handle.h"
#include "mesh/Mat4.h"

#include <string>

namespace qs {

class SkinnedMeshRenderer;
namespace anim {
class AnimationSystem;
}

class FollowJoint : public Component {
public:
    /// The joint's name in the skinned mesh's model.
    std::string joint;
    /// The skinned mesh; if empty, the first one found below the nearest parent that has one.
    Ref<SkinnedMeshRenderer> skin;
    static void describe(TypeBuilder<FollowJoint>& t);

    ~FollowJoint() override;
    void onEnable() override;
    void onDisable() override;

    /// Moves the object onto the joint's current pose (if the pose changed). Called by the animation system.
    void follow();
    /// True once the joint was found in the model.
    bool bound() const { return jointIndex_ >= 0; }

private:
    bool bind();
    Mat4 skinToParent();
    anim::AnimationSystem* system_ = nullptr;
    int jointIndex_ = -1;
    bool failed_ = false;
    Mat4 offset_; // this object in joint space, from where it stood against the rest pose
    std::uint64_t lastPose_ = ~0ull;
    Mat4 lastSkin_;
    bool siblingKnown_ = false;
    Vec3 siblingPosition_, siblingScale_;
    Quat siblingRotation_;
    Mat4 siblingMatrix_;
};

} // namespace qs
