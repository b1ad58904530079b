#include "anim/FollowJoint.h"

#include "anim/AnimationSystem.h"
#include "anim/SkinnedMeshRenderer.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Transform.h"

#include <algorithm>
#include <cmath>

namespace qs {

namespace {

Mat4 worldMatrix(const Transform& t) {
    return Mat4::trs(t.position(), t.rotation(), t.lossyScale());
}

// The inverse of a transform made of rotation, uniform-or-not scale and translation.
Mat4 inverseTrs(const Mat4& m) {
    // Columns are rotation times scale: divide each by its squared length, transpose, move back.
    Mat4 out;
    for (int c = 0; c < 3; ++c) {
        float len2 = m.at(0, c) * m.at(0, c) + m.at(1, c) * m.at(1, c) + m.at(2, c) * m.at(2, c);
        float inv = len2 > 1e-12f ? 1.0f / len2 : 0.0f;
        for (int r = 0; r < 3; ++r)
            out.at(c, r) = m.at(r, c) * inv;
    }
    Vec3 t{m.at(0, 3), m.at(1, 3), m.at(2, 3)};
    Vec3 it = out.transformDirection(t);
    out.at(0, 3) = -it.x;
    out.at(1, 3) = -it.y;
    out.at(2, 3) = -it.z;
    return out;
}

// The rotation of a matrix's upper 3 × 3 part once its columns are normalised.
Quat rotationOf(const Mat4& m) {
    auto unit = [](Vec3 v) {
        float len2 = v.sqrLength();
        return len2 > 1e-20f ? v * (1.0f / std::sqrt(len2)) : Vec3{};
    };
    Vec3 x = unit({m.at(0, 0), m.at(1, 0), m.at(2, 0)});
    Vec3 y = unit({m.at(0, 1), m.at(1, 1), m.at(2, 1)});
    Vec3 z = unit(cross(x, y));
    y = cross(z, x);
    // The engine's frame is left-handed but the algebra is the same: z = x × y for a proper rotation.
    float tr = x.x + y.y + z.z;
    Quat q;
    if (tr > 0) {
        float s = std::sqrt(tr + 1) * 2;
        q = {(y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, 0.25f * s};
    } else if (x.x > y.y && x.x > z.z) {
        float s = std::sqrt(1 + x.x - y.y - z.z) * 2;
        q = {0.25f * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s};
    } else if (y.y > z.z) {
        float s = std::sqrt(1 + y.y - x.x - z.z) * 2;
        q = {(y.x + x.y) / s, 0.25f * s, (z.y + y.z) / s, (z.x - x.z) / s};
    } else {
        float s = std::sqrt(1 + z.z - x.x - y.y) * 2;
        q = {(z.x + x.z) / s, (z.y + y.z) / s, 0.25f * s, (x.y - y.x) / s};
    }
    return q.normalized();
}

} // namespace

void FollowJoint::describe(TypeBuilder<FollowJoint>& t) {
    t.field("joint", &FollowJoint::joint).field("skin", &FollowJoint::skin);
}

FollowJoint::~FollowJoint() {
    if (system_) system_->remove(*this);
}

void FollowJoint::onEnable() {
    system_ = &anim::AnimationSystem::of(gameObject().runtime());
    system_->add(*this);
}

void FollowJoint::onDisable() {
    if (system_) system_->remove(*this);
    system_ = nullptr;
}

// The skinned mesh's space in the space of this object's parent: its local transform when it is a sibling
// (the usual character: body parts and the mesh under one root), else through the world.
Mat4 FollowJoint::skinToParent() {
    const Transform& skinT = skin->transform();
    Transform* parent = transform().parent();
    if (skinT.parent() == parent) {
        // Most frames the mesh has not moved against its siblings: keep the matrix.
        Vec3 p = skinT.localPosition(), sc = skinT.localScale();
        Quat q = skinT.localRotation();
        if (!siblingKnown_ || !(p == siblingPosition_ && q == siblingRotation_ && sc == siblingScale_)) {
            siblingPosition_ = p, siblingRotation_ = q, siblingScale_ = sc;
            siblingKnown_ = true;
            siblingMatrix_ = Mat4::trs(p, q, sc);
        }
        return siblingMatrix_;
    }
    Mat4 skinWorld = worldMatrix(skinT);
    return parent ? inverseTrs(worldMatrix(*parent)) * skinWorld : skinWorld;
}

bool FollowJoint::bind() {
    if (jointIndex_ >= 0) return true;
    if (failed_) return false;
    if (!skin) {
        for (Transform* t = transform().parent(); t && !skin; t = t->parent())
            skin = Ref<SkinnedMeshRenderer>(
                system_ ? system_->skinBelow(*t)
                        : t->gameObject().getComponentInChildren<SkinnedMeshRenderer>(true));
    }
    SkinnedMeshRenderer* s = skin.get();
    const anim::SkinnedModel* m = s ? s->model() : nullptr;
    if (!m) {
        failed_ = true;
        log::warning(gameObject().name() + ": no skinned model to follow joint '" + joint +
                     "'; it stays put");
        return false;
    }
    jointIndex_ = m->jointIndex(joint);
    if (jointIndex_ < 0) {
        failed_ = true;
        log::warning(gameObject().name() + ": the model '" + s->mesh + "' has no joint '" + joint +
                     "'; it stays put");
        return false;
    }
    // Where the object stands now against the joint in the rest pose is where it stays on the joint.
    std::vector<Mat4> model;
    if (system_) {
        model = system_->restModelSpace(*m);
    } else {
        model.resize(m->joints.size());
        anim::modelSpace(*m, m->restPose(), model);
    }
    const Transform& t = transform();
    Mat4 local = Mat4::trs(t.localPosition(), t.localRotation(), t.localScale());
    offset_ = inverseTrs(skinToParent() * model[static_cast<std::size_t>(jointIndex_)]) * local;
    return true;
}

void FollowJoint::follow() {
    if (!bind()) return;
    SkinnedMeshRenderer* s = skin.get();
    if (!s) return;
    const std::vector<Mat4>& joints = s->jointTransforms();
    if (static_cast<std::size_t>(jointIndex_) >= joints.size()) return;
    // Placed in its parent's space, so a body that walks moves its hit boxes through the parent alone; one
    // that neither changed its pose nor moved its mesh leaves them (and the physics world) alone.
    Mat4 toParent = skinToParent();
    if (s->poseCount() == lastPose_ && std::equal(std::begin(toParent.m), std::end(toParent.m), lastSkin_.m))
        return;
    lastPose_ = s->poseCount();
    lastSkin_ = toParent;
    Mat4 local = toParent * joints[static_cast<std::size_t>(jointIndex_)] * offset_;
    transform().setLocalPosition({local.at(0, 3), local.at(1, 3), local.at(2, 3)});
    transform().setLocalRotation(rotationOf(local));
}

} // namespace qs
