#pragma once
// A skinned mesh drawn at its object's transform, posed by the clip player or animation controller on the
// same object or above it. Headless runs keep the pose too: hit boxes pinned to its joints read it.

#include "anim/Skeleton.h"
#include "core/Color.h"
#include "core/Component.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qs {

class SkinnedMeshRenderer : public Component {
public:
    /// The model's asset name: `<application data>/meshes/<mesh>.glb` (or `.gltf`).
    std::string mesh;
    /// Multiplies the model's own vertex colours.
    Color color{1, 1, 1, 1};
    static void describe(TypeBuilder<SkinnedMeshRenderer>& t);

    /// The model, read on first use; nullptr if the name is empty, missing or bad (logged once).
    const anim::SkinnedModel* model();
    std::shared_ptr<const anim::SkinnedModel> sharedModel();

    /// Each joint's transform in the model's space, as last posed (the rest pose until something poses it).
    const std::vector<Mat4>& jointTransforms();
    /// The skinning matrices for the shader: joint transforms times the inverse bind matrices.
    const std::vector<Mat4>& skinMatrices();
    /// Counts poses written, so followers and the renderer can tell a new pose.
    std::uint64_t poseCount() const { return poseCount_; }

    /// Writes a new local pose (one entry per joint).
    void setPose(std::span<const anim::JointPose> pose);

private:
    void ensureModel();
    std::shared_ptr<const anim::SkinnedModel> model_;
    std::string loadedName_;
    bool tried_ = false;
    std::vector<Mat4> joints_;
    std::vector<Mat4> skin_;
    std::uint64_t poseCount_ = 0;
};

} // namespace qs
