/*
 * Keeps joint and skinning matrices for one model in step with the pose last written. Accessors
 * and setPose go through ensureModel first, so a changed mesh name takes effect at the next call
 * and puts the matrices back to the rest pose. Without a model both vectors are empty.
 */
#include "anim/SkinnedMeshRenderer.h"

#include "anim/AnimAssets.h"

namespace qs {

void SkinnedMeshRenderer::describe(TypeBuilder<SkinnedMeshRenderer>& t) {
    t.field("mesh", &SkinnedMeshRenderer::mesh).field("color", &SkinnedMeshRenderer::color);
}

void SkinnedMeshRenderer::ensureModel() {
    // A failed load counts as tried too, so a bad name is not looked up again until mesh changes.
    if (tried_ && loadedName_ == mesh) return;
    tried_ = true;
    loadedName_ = mesh;
    model_ = mesh.empty() ? nullptr : anim::model(mesh);
    joints_.clear();
    skin_.clear();
    if (!model_) return;
    std::vector<anim::JointPose> rest = model_->restPose();
    joints_.resize(model_->joints.size());
    skin_.resize(model_->joints.size());
    anim::modelSpace(*model_, rest, joints_);
    anim::skinMatrices(*model_, joints_, skin_);
}

const anim::SkinnedModel* SkinnedMeshRenderer::model() {
    ensureModel();
    return model_.get();
}

std::shared_ptr<const anim::SkinnedModel> SkinnedMeshRenderer::sharedModel() {
    ensureModel();
    return model_;
}

const std::vector<Mat4>& SkinnedMeshRenderer::jointTransforms() {
    ensureModel();
    return joints_;
}

const std::vector<Mat4>& SkinnedMeshRenderer::skinMatrices() {
    ensureModel();
    return skin_;
}

void SkinnedMeshRenderer::setPose(std::span<const anim::JointPose> pose) {
    ensureModel();
    // A pose of another size, such as one made for a previous model, is dropped and poseCount_
    // stays, so followers see no new pose.
    if (!model_ || pose.size() != model_->joints.size()) return;
    anim::modelSpace(*model_, pose, joints_);
    anim::skinMatrices(*model_, joints_, skin_);
    ++poseCount_;
}

} // namespace qs
